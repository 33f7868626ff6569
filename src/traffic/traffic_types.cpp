/*
 * Reads the steady clock in microseconds and pairs one such reading with the system clock.
 */
#include "traffic/traffic_types.h"

#include <chrono>

namespace vorbel {

std::int64_t TTimeOrigin::SteadyNowUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

TTimeOrigin TTimeOrigin::Now() {
  using namespace std::chrono;
  // Both clocks are read back to back, since a delay between them would shift the dates.
  const std::int64_t steady = SteadyNowUs();
  const std::int64_t wall =
      duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  return TTimeOrigin{steady, wall};
}

}  // namespace vorbel
