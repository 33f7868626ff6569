// Time as the program reads it: a millisecond tick and the local date and time text of the
// error log. Injected everywhere so that time-outs, polls and blinks are tested without waiting.
#pragma once

#include <cstdint>
#include <string>

namespace vorbel {

class IClock {
 public:
  virtual ~IClock() = default;
  // Monotonic milliseconds since an arbitrary start; never goes back.
  virtual std::uint64_t NowMs() const = 0;
  // The current local date and time as the error log prefixes its lines ("20.12.2026 05:30:00").
  virtual std::string LocalDateTimeText() const = 0;
};

// The system's steady clock and local time.
class TSystemClock final : public IClock {
 public:
  std::uint64_t NowMs() const override;
  std::string LocalDateTimeText() const override;
};

}  // namespace vorbel
