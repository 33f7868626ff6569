#include "engine/clock.h"

#include <chrono>
#include <ctime>

namespace vorbel {

std::uint64_t TSystemClock::NowMs() const {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string TSystemClock::LocalDateTimeText() const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  // The short date and the long time of the user's locale; "%x %X" follows LC_TIME.
  const std::size_t n = std::strftime(text, sizeof text, "%x %X", &local);
  return std::string(text, n);
}

}  // namespace vorbel
