// A wall-clock time in microseconds since 1970 broken down for printing, in UTC or in the local
// zone: the CSV logs, the traffic monitor and the CLI's JSON lines print times this way.
#pragma once

#include <cstdint>
#include <ctime>

namespace vorbel {

inline constexpr std::int64_t kMicrosPerSecond = 1'000'000;

struct TWallTime {
  std::tm Fields{};         // the whole second
  std::int64_t Micros = 0;  // within it, 0 to 999999 also before 1970
};

TWallTime UtcWallTime(std::int64_t wallUs);
TWallTime LocalWallTime(std::int64_t wallUs);

}  // namespace vorbel
