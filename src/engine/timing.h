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

}  // namespace vorbel
