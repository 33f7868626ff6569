// The program-wide answer time-out and number of transmissions per request. The queue reads
// both on the main thread; the serial I/O thread reads TimeOut on its own thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace vorbel {

struct TTiming {
  std::atomic<std::int32_t> TimeOut{300};   // milliseconds a request may stay unanswered
  std::atomic<std::int32_t> MaxAttempts{5};  // greatest number of transmissions of one request
};

// On a serial line device 0 addresses every device at once (a broadcast), and none answers: the
// request is sent once, and the line is left to the devices for the turnaround delay, which the
// serial line's rules put at 100 to 200 ms, before the next request goes out.
inline constexpr std::uint8_t kBroadcastAddress = 0;
inline constexpr std::int32_t kBroadcastTurnaroundMs = 200;

}  // namespace vorbel
