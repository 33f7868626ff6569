#include "engine/wall_time.h"

namespace vorbel {
namespace {

// Floor division, so that a time before 1970 still has its fraction from 0 up.
std::time_t WholeSeconds(std::int64_t wallUs, std::int64_t& micros) {
  std::int64_t seconds = wallUs / kMicrosPerSecond;
  micros = wallUs % kMicrosPerSecond;
  if (micros < 0) {
    --seconds;
    micros += kMicrosPerSecond;
  }
  return static_cast<std::time_t>(seconds);
}

}  // namespace

TWallTime UtcWallTime(std::int64_t wallUs) {
  TWallTime time;
  const std::time_t whole = WholeSeconds(wallUs, time.Micros);
  ::gmtime_r(&whole, &time.Fields);
  return time;
}

TWallTime LocalWallTime(std::int64_t wallUs) {
  TWallTime time;
  const std::time_t whole = WholeSeconds(wallUs, time.Micros);
  ::localtime_r(&whole, &time.Fields);
  return time;
}

}  // namespace vorbel
