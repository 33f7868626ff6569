#include "engine/unit_que.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/unit_messages.h"
#include "engine/unit_numbers.h"
#include "engine/unit_utils.h"

namespace vorbel {

namespace {

TBytes ReadRequest(std::uint16_t start, std::uint16_t count, std::uint8_t function) {
  return {function, static_cast<std::uint8_t>(start >> 8), static_cast<std::uint8_t>(start & 0xFFU),
          static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count & 0xFFU)};
}

}  // namespace

std::string FunctionCodeText(const TBytes& pdu) {
  return pdu.empty() ? "--" : HexByte(pdu[0]);
}

TQue::TQue(IQueWindow& window, const IClock& clock, const TTiming& timing)
    : FWindow(window), FClock(clock), FTiming(timing) {
  ReadCounterTexts();
  ShowCounters();
}

void TQue::Enqueue(TBytes pdu, TBytes addr, std::int32_t value, TReqPurpose purpose) {
  if (FPending.Contains(pdu, addr, value, purpose)) return;
  TPack pack;
  pack.Addr = std::move(addr);
  pack.Pdu = std::move(pdu);
  pack.Value = value;
  pack.Purpose = purpose;
  pack.Key = FNextKey++;
  FPending.Add(pack);
  FRequests.push_back(std::move(pack));
  ShowCounters();  // the "В очереди:" panel follows every change of the queue
}

void TQue::EnqueueRead(std::uint16_t start, std::uint16_t count, std::uint8_t function) {
  Enqueue(ReadRequest(start, count, function), FWindow.DeviceAddr(), start,
          TReqPurpose::rpRegisters);
}

void TQue::EnqueueConfigRead(std::uint16_t start, std::uint16_t count, std::uint8_t function) {
  Enqueue(ReadRequest(start, count, function), FWindow.DeviceAddr(), start,
          TReqPurpose::rpConfigRead);
}

bool TQue::Held(const TPack& pack, std::uint64_t now) {
  return pack.Attempts == 0 && pack.HoldMs > 0 && Elapsed(pack, now) < pack.HoldMs;
}

std::int64_t TQue::Elapsed(const TPack& pack, std::uint64_t now) {
  // The tick is a 32-bit millisecond counter that wraps after about 49.7 days; the difference
  // taken modulo 2^32 stays right across the wrap, whether the clock itself wraps or runs on.
  return static_cast<std::uint32_t>(now - static_cast<std::uint64_t>(pack.SendTime));
}

bool TQue::IsBroadcast(const TPack& pack) const {
  if (!Framing.Serial) return false;
  // The first byte on the line addresses the device: the request's Addr, or for a console
  // request the first byte typed.
  const TBytes& first = pack.Addr.empty() ? pack.Pdu : pack.Addr;
  return !first.empty() && first[0] == kBroadcastAddress;
}

TBytes TQue::Transmit(TPack& pack) {
  TBytes frame = BuildFrame(pack, Framing);
  if (Frames != nullptr) Frames->FrameSent(pack, frame, pack.Attempts > 1);
  if (pack.Purpose == TReqPurpose::rpConsole && ConsoleLog != nullptr)
    ConsoleLog->AddLogLine("-> " + HexDump(frame), colors::Blue);
  ++FSent;
  ShowCounters();
  return frame;
}

std::optional<TBytes> TQue::SendTick() {
  const std::uint64_t now = FClock.NowMs();
  const std::int32_t timeOut = FTiming.TimeOut.load();
  const std::int32_t maxAttempts = FTiming.MaxAttempts.load();
  // A serial line carries one exchange at a time, and its answer is taken for the oldest request:
  // nothing else may go out while a request still waits for its answer. The I/O thread's
  // readiness alone does not hold it back, since an answer that the handler refused makes the
  // thread ready again. A gateway that serves one request at a time needs the same on TCP.
  const std::size_t limit = InFlightLimit();
  std::size_t inFlight = static_cast<std::size_t>(
      std::count_if(FRequests.begin(), FRequests.end(),
                    [](const TPack& r) { return r.State == TPackState::psSent; }));
  std::size_t index = 0;
  while (index < FRequests.size()) {
    TPack& pack = FRequests[index];
    if (pack.State == TPackState::psNew && (inFlight >= limit || Held(pack, now))) {
      ++index;
      continue;
    }
    if (pack.State == TPackState::psNew) {
      // A request that another device asked for again (05h) keeps the attempts it has used, and
      // goes out as a repeat.
      const bool repeat = pack.Attempts > 0;
      pack.TransId = NewTransId();
      pack.SendTime = static_cast<std::int64_t>(now);
      ++pack.Attempts;
      pack.State = TPackState::psSent;
      if (repeat) ++FRepeats;
      return Transmit(pack);
    }
    if (pack.State != TPackState::psSent) {
      ++index;
      continue;
    }
    const std::int64_t elapsed = Elapsed(pack, now);
    if (IsBroadcast(pack)) {
      if (elapsed < kBroadcastTurnaroundMs) return std::nullopt;  // the line is the devices'
      CompleteBroadcast(index);
      --inFlight;
      continue;
    }
    if (elapsed <= std::int64_t{timeOut}) {
      ++index;
      continue;
    }
    // Counted in 64 bits so that a MaxAttempts of INT32_MAX cannot overflow the count.
    const std::int64_t attempts = std::int64_t{pack.Attempts} + 1;
    const bool usedUp = attempts > maxAttempts;
    if (usedUp || pack.Purpose == TReqPurpose::rpConsole) {
      // The next request moves into this index.
      GiveUp(index, usedUp);
      --inFlight;
      continue;
    }
    pack.Attempts = static_cast<std::int32_t>(attempts);
    pack.TransId = NewTransId();
    pack.SendTime = static_cast<std::int64_t>(now);
    ++FRepeats;
    return Transmit(pack);
  }
  return std::nullopt;
}

std::size_t TQue::InFlightLimit() const {
  if (Framing.InFlight > 0) return static_cast<std::size_t>(Framing.InFlight);
  return Framing.Serial ? 1 : SIZE_MAX;
}

void TQue::GiveUp(std::size_t index, bool attemptsUsedUp) {
  const TPack& pack = FRequests[index];
  if (Frames != nullptr) Frames->RequestGivenUp(pack);
  LogError("Time out " + IntToHex(pack.TransId, 2) + " on fnc=" + FunctionCodeText(pack.Pdu) +
           " query: " + HexDump(pack.Pdu));
  const TEnded ended = TakeOut(index, TRequestEnd::reGivenUp);
  // A console request is given up after its first time-out; that alone says nothing about the
  // link, so only used-up attempts turn the indicator red.
  if (attemptsUsedUp) FWindow.SetIndicator(colors::Red);
  MoveOn(ended.Request.Purpose);
  ++FTimeOuts;
  ShowCounters();
  Notify(ended);
}

// Done as sent, as a time-out would end a probe, but nothing failed: no count, no line.
void TQue::CompleteBroadcast(std::size_t index) {
  const TEnded ended = TakeOut(index, TRequestEnd::reBroadcast);
  MoveOn(ended.Request.Purpose);
  ShowCounters();
  Notify(ended);
}

TQue::TEnded TQue::TakeOut(std::size_t index, TRequestEnd end) {
  if (FRequests[index].State != TPackState::psAnswered) FPending.Drop(FRequests[index]);
  TEnded ended{std::move(FRequests[index]), end};
  FRequests.erase(FRequests.begin() + static_cast<std::ptrdiff_t>(index));
  return ended;
}

void TQue::SetState(TPack& pack, TPackState state) {
  const bool counted = pack.State != TPackState::psAnswered;
  if (counted && state == TPackState::psAnswered) FPending.Drop(pack);
  if (!counted && state != TPackState::psAnswered) FPending.Add(pack);
  pack.State = state;
}

void TQue::Notify(const TEnded& ended) {
  if (Observer != nullptr) Observer->RequestEnded(ended.Request, ended.End);
}

void TQue::MoveOn(TReqPurpose purpose) {
  if (purpose == TReqPurpose::rpSearch) NextSearch();
  if (purpose == TReqPurpose::rpPing && FWindow.IsPingTicked()) PingAgain();
}

std::uint16_t TQue::NewTransId() {
  return FNextTransId++;
}

void TQue::Remove(std::size_t index) {
  if (index >= FRequests.size()) return;
  if (FRequests[index].State != TPackState::psAnswered) FPending.Drop(FRequests[index]);
  FRequests.erase(FRequests.begin() + static_cast<std::ptrdiff_t>(index));
}

void TQue::Clear() {
  FNextTransId = 0;
  FWindow.RestoreBaseCaption();
  std::deque<TPack> cleared;
  cleared.swap(FRequests);
  // The latest read outlives the clearing; the register tabs' own does not.
  if (std::exchange(FLatestIsRegisters, false)) FReadResult = FLastResult;
  FPending.Clear();
  FLastResult.clear();
  ShowCounters();
  if (Observer == nullptr) return;
  for (const TPack& pack : cleared)
    Observer->RequestEnded(pack, TRequestEnd::reCleared);
}

void TQue::ResetCounters() {
  FSent = 0;
  FTimeOuts = 0;
  FRepeats = 0;
  FUnDef = 0;
  ShowCounters();
}

void TQue::CountUndefined() {
  ++FUnDef;
  ShowCounters();
}

// The panels follow every send, answer and change of the queue: only the numbers that changed
// since the last write are formatted anew, into panels that keep their room.
void TQue::ShowCounters() {
  const std::array<std::int64_t, 5> numbers{static_cast<std::int64_t>(QueuedCount()), FSent,
                                            FTimeOuts, FRepeats, FUnDef};
  if (numbers == FPanelNumbers) ReadCounterTexts();
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i] == FPanelNumbers[i]) continue;
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), numbers[i]).ptr;
    FPanels[i].resize(FPanelNumberAt[i]);
    FPanels[i].append(digits.data(), end);
    FPanelNumbers[i] = numbers[i];
  }
  FWindow.WriteCounterPanels(FPanels);
}

void TQue::ReadCounterTexts() {
  constexpr std::array<int, 5> kTexts{msg::Queued, msg::Sent, msg::TimeOuts, msg::Repeats,
                                      msg::UnDef};
  for (std::size_t i = 0; i < kTexts.size(); ++i) {
    const std::string text = MessageText(kTexts[i]) + " ";
    if (FPanelNumberAt[i] == text.size() && FPanels[i].compare(0, text.size(), text) == 0) continue;
    FPanels[i] = text;
    FPanelNumberAt[i] = text.size();
    FPanelNumbers[i] = -1;
  }
}

void TQue::LogError(const std::string& text) {
  if (ErrorLog == nullptr) return;
  ErrorLog->AppendErrorLine("[" + FClock.LocalDateTimeText() + "] " + text);
}

}  // namespace vorbel
