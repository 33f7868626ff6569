// How one poll of a tab went, from the ends of its reads as the queue reports them: the outcome
// and the response time that a CSV log row carries. A tab's poll queues one read per 112
// registers; the poll is "ok" only when every one of them was answered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/que_ports.h"
#include "engine/unit_types.h"

namespace vorbel {

enum class TPollResult : std::uint8_t {
  prOk,         // every read answered with its values
  prTimeOut,    // a read given up after its attempts, none refused with an exception
  prException,  // a read refused with an exception reply (the first one's code is kept)
  // No fresh values: a read still waiting, ended by an answer without its data, from another
  // device, or cleared. The row then holds the values of an earlier poll.
  prStale,
};

struct TPollOutcome {
  TPollResult Result = TPollResult::prStale;
  std::uint8_t ExceptionCode = 0;
  // Milliseconds from the latest transmission to the end, the longest over the poll's reads
  // that were answered or refused; nothing when none was.
  std::optional<std::int64_t> ResponseMs;
  friend bool operator==(const TPollOutcome&, const TPollOutcome&) = default;
};

// The outcome column: "ok", "time-out", "exception 02" (two hexadecimal digits), "stale".
std::string OutcomeText(const TPollOutcome& outcome);

// A read as the queue holds it: function, first address and count.
struct TReadKey {
  std::uint8_t Function = 3;
  std::uint16_t Start = 0;
  std::uint16_t Count = 0;
  friend bool operator==(const TReadKey&, const TReadKey&) = default;
};

// The read of a register request (01h to 04h); nothing for any other request.
std::optional<TReadKey> ReadKeyOf(const TPack& request);

// The reads that a tab of count registers from start queues in one poll, 112 at most each.
std::vector<TReadKey> PollReads(std::uint8_t function, std::uint16_t start, std::uint16_t count);

// The reads of one poll of a tab and how each of them ended.
class TPollReads {
 public:
  // A new poll: its reads, none ended yet.
  void Start(std::vector<TReadKey> reads);
  // The end of a register read; ignored unless it is one of the poll's reads still waiting.
  void Take(const TReadKey& read, TRequestEnd end, std::int64_t responseMs,
            std::uint8_t exceptionCode);
  // An exception before a time-out before anything stale: the worst news first.
  TPollOutcome Outcome() const;
  // Every read of the poll has ended.
  bool AllEnded() const;
  // A read was dropped from the queue unanswered, as when the link goes.
  bool AnyCleared() const;

 private:
  struct TRead {
    TReadKey Key;
    std::optional<TRequestEnd> End;
    std::int64_t ResponseMs = 0;
    std::uint8_t ExceptionCode = 0;
  };
  std::vector<TRead> FReads;
};

}  // namespace vorbel
