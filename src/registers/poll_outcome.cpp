/*
 * Splits a tab's range into the reads of one poll, files the end of each read under its key, and
 * reduces those ends to one result. PollReads and ReadKeyOf both produce TReadKey values, and Take
 * finds its read by comparing them, so the split here has to agree with the requests that are
 * queued. Start replaces the list and must come before Take. Outcome may be asked at any time, and
 * reads still open then keep the result from being "ok".
 */
#include "registers/poll_outcome.h"

#include <algorithm>

#include "engine/unit_numbers.h"
#include "engine/unit_que.h"

namespace vorbel {

std::string OutcomeText(const TPollOutcome& outcome) {
  switch (outcome.Result) {
    case TPollResult::prOk:
      return "ok";
    case TPollResult::prTimeOut:
      return "time-out";
    case TPollResult::prException:
      return "exception " + IntToHex(outcome.ExceptionCode, 2);
    case TPollResult::prStale:
      break;
  }
  return "stale";
}

std::optional<TReadKey> ReadKeyOf(const TPack& request) {
  // Function, start address and count: five bytes of a read's protocol data unit.
  if (request.Purpose != TReqPurpose::rpRegisters || request.Pdu.size() < 5) return std::nullopt;
  const std::uint8_t function = request.Pdu[0];
  if (function < 1 || function > 4) return std::nullopt;
  // High byte first: 03 00 6B 00 03 gives function 3, start 006Bh and count 3.
  return TReadKey{function, static_cast<std::uint16_t>(request.Pdu[1] << 8 | request.Pdu[2]),
                  static_cast<std::uint16_t>(request.Pdu[3] << 8 | request.Pdu[4])};
}

std::vector<TReadKey> PollReads(std::uint8_t function, std::uint16_t start, std::uint16_t count) {
  std::vector<TReadKey> reads;
  // 250 registers from 0 become (0, 112), (112, 112) and (224, 26). A count of 112 or less, even
  // 0, skips the loop and gives one read.
  while (count > kMaxReadCount) {
    reads.push_back({function, start, kMaxReadCount});
    start = static_cast<std::uint16_t>(start + kMaxReadCount);  // wraps past FFFFh, as queued
    count = static_cast<std::uint16_t>(count - kMaxReadCount);
  }
  reads.push_back({function, start, count});
  return reads;
}

void TPollReads::Start(std::vector<TReadKey> reads) {
  FReads.clear();
  for (const TReadKey& key : reads)
    FReads.push_back({key, std::nullopt, 0, 0});
}

void TPollReads::Take(const TReadKey& read, TRequestEnd end, std::int64_t responseMs,
                      std::uint8_t exceptionCode) {
  // Of several reads with the same key, the first one still open takes the end, so duplicates are
  // filled in list order.
  const auto waiting = std::find_if(FReads.begin(), FReads.end(),
                                    [&read](const TRead& r) { return r.Key == read && !r.End; });
  if (waiting == FReads.end()) return;
  waiting->End = end;
  waiting->ResponseMs = responseMs;
  waiting->ExceptionCode = exceptionCode;
}

// True for an empty list too, although Outcome calls that case stale.
bool TPollReads::AllEnded() const {
  return std::all_of(FReads.begin(), FReads.end(),
                     [](const TRead& r) { return r.End.has_value(); });
}

bool TPollReads::AnyCleared() const {
  return std::any_of(FReads.begin(), FReads.end(),
                     [](const TRead& r) { return r.End == TRequestEnd::reCleared; });
}

TPollOutcome TPollReads::Outcome() const {
  TPollOutcome outcome;
  bool timedOut = false;
  bool allAnswered = !FReads.empty();
  for (const TRead& read : FReads) {
    const bool answered = read.End == TRequestEnd::reAnswered;
    const bool refused = read.End == TRequestEnd::reException;
    allAnswered = allAnswered && answered;
    timedOut = timedOut || read.End == TRequestEnd::reGivenUp;
    if (refused && outcome.Result != TPollResult::prException) {
      outcome.Result = TPollResult::prException;
      outcome.ExceptionCode = read.ExceptionCode;
    }
    // Reads of 40 and 65 ms give 65. Given-up and cleared reads add no time.
    if (answered || refused)
      outcome.ResponseMs = std::max(outcome.ResponseMs.value_or(0), read.ResponseMs);
  }
  if (outcome.Result == TPollResult::prException) return outcome;
  if (timedOut)
    outcome.Result = TPollResult::prTimeOut;
  else if (allAnswered)
    outcome.Result = TPollResult::prOk;
  return outcome;
}

}  // namespace vorbel
