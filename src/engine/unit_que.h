// The transaction queue: every Modbus request of the program waits here, is framed and sent by
// the send step, repeated or given up on time-out, and matched with its answer, which is routed
// to whoever asked for it. The queue also keeps the exchange counters and the device search.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>

#include "engine/clock.h"
#include "engine/frame_observer.h"
#include "engine/pending_index.h"
#include "engine/que_ports.h"
#include "engine/timing.h"
#include "engine/unit_frame.h"
#include "engine/unit_types.h"

namespace vorbel {

// Registers (or coils and inputs) per read request that the program sends, by the register page
// and the configurator alike: fewer than the protocol's 125, so that every device keeps up.
inline constexpr std::uint16_t kMaxReadCount = 112;

// The ping request for the item of the ping function list: "00h" is the single byte 00, "01h" to
// "04h" read one item at address 0 with that function, "08h" (index 5) is diagnostics 00h,
// return query data 0000h. An index outside the list (nothing selected) gives the 00h ping, the
// list's designed item.
TBytes PingRequest(int functionIndex);
// The pause between the end of one ping and the next: a time-out, at least a second. Back to
// back, a device that answers in 0.7 ms would get some 1,400 pings a second.
constexpr std::int32_t PingPauseMs(std::int32_t timeOut) {
  return timeOut > 1000 ? timeOut : 1000;
}

// The function code of a request as the error lines show it: two upper-case hexadecimal digits,
// or "--" for a request without any byte (a console line without a hexadecimal digit).
std::string FunctionCodeText(const TBytes& pdu);

class TQue {
 public:
  TQue(IQueWindow& window, const IClock& clock, const TTiming& timing);
  TQue(const TQue&) = delete;
  TQue& operator=(const TQue&) = delete;

  IErrorLog* ErrorLog = nullptr;  // the error page; without it error lines are lost
  IConsoleLog* ConsoleLog = nullptr;
  IRegisterMonitor* Registers = nullptr;
  IConfigReader* Configurator = nullptr;
  IFunctionAnswers* Functions = nullptr;  // the answers of rpFunction requests
  IRequestObserver* Observer = nullptr;   // told how each request ended; none in the window
  IFrameObserver* Frames = nullptr;       // the traffic monitor: every frame sent and received
  TFraming Framing;                       // set by link management when a link is chosen and opened

  // Appends a request unless an identical one is waiting or in flight (one whose answer is being
  // handled does not count, so a handler may queue the same request again).
  void Enqueue(TBytes pdu, TBytes addr, std::int32_t value, TReqPurpose purpose);
  void EnqueueRead(std::uint16_t start, std::uint16_t count, std::uint8_t function);
  void EnqueueConfigRead(std::uint16_t start, std::uint16_t count, std::uint8_t function);

  // One send step: gives up the requests whose last attempt has timed out, completes the
  // broadcasts whose turnaround delay has passed, and returns the frame of the first request due
  // for a transmission, or nothing. On a serial line nothing goes out while a request sent
  // earlier still waits for its answer or its turnaround.
  //
  // A broadcast is a request to device 0 (kBroadcastAddress) on a serial line, where no device
  // answers: it is sent once, never repeated, and after kBroadcastTurnaroundMs it completes as
  // sent, without a time-out, a line or an undefined answer; the ping or the search moves on.
  // On TCP unit 0 is the server itself and is answered like any other; the serial framings
  // carried over TCP reach a serial line behind a gateway, and keep the serial line's rule.
  //
  // No more requests are out at a time than Framing.InFlight allows: a request due for its
  // first transmission waits while the others are awaited.
  std::optional<TBytes> SendTick();
  // Milliseconds until SendTick has something to do at the earliest, by its rules: 0 when a
  // request may go out, or a give-up, repeat or broadcast completion is due now; otherwise the
  // time until the earliest time-out, broadcast turnaround or end of a ping's pause; nothing
  // when the queue is empty. Unless a request is queued or answered meanwhile, a send step
  // before then does nothing, and one then does something: an event loop that steps at this
  // moment, and after every answer, misses no step that a 1 ms timer would have made count, and
  // a timer armed for 0 cannot spin.
  std::optional<std::int64_t> MsUntilSendTick() const;

  // Matches a received frame with its request (TCP: the request in flight with its transaction
  // id; a serial line: the one in flight, never a broadcast) and routes the answer by the
  // request's purpose. An answer from the right device is the request's only when it fits the
  // request, on every link:
  //   - its function is the request's, or the request's with the exception flag 80h;
  //   - a read (01h to 04h) has its byte count, and the count is what the request's count needs:
  //     two bytes per register, one per eight coils or inputs begun;
  //   - a write echo carries the request's address and is long enough: 05h echoes the request
  //     whole, 0Fh and 10h its address and quantity, 06h its address and a value, which may
  //     differ (the echo then reports no match);
  //   - 08h, 11h, 16h, 17h and 2Bh/0Eh keep the rules of FitsMoreFunctionAnswer.
  // The search counts an answer of the device as a device found, an exception reply too, except
  // the gateway's 0Ah and 0Bh, which say that no device answered behind it.
  // An answer that does not fit is counted as undefined and logged with the request's function,
  // the indicator is left alone, and the request goes on waiting for its own answer or its
  // time-out. Console answers are shown and never examined. Another device that answers with 05h
  // in place of the function asks for the request again: it goes out again as a repeat while it
  // has attempts left, and ends as an answer from another device when they are used up.
  void HandleAnswer(std::span<const std::uint8_t> frame);

  void Ping();
  void StartSearch(std::uint8_t from, std::uint8_t to);
  void NextSearch();
  void StopSearch();
  // A search whose probe went with the queue (cleared as the link opened, or started offline
  // and cleared then) probes its current identifier again; it would otherwise stay "running"
  // with nothing sent.
  void ResumeSearch();

  std::uint16_t NewTransId();
  void Remove(std::size_t index);  // an index outside the list does nothing
  void Clear();
  std::size_t QueuedCount() const { return FRequests.size(); }

  void ResetCounters();
  // An undefined answer that no request was handed: bytes a serial link discarded while it
  // awaited no answer. Raises UnDef and shows the counters.
  void CountUndefined();
  // Writes the five counter panels. A call that finds every number as shown is a request to draw
  // the panels again (after the translation step, for one): their texts are read again.
  void ShowCounters();
  void LogError(const std::string& text);

  const std::deque<TPack>& Requests() const { return FRequests; }
  std::uint16_t NextTransId() const { return FNextTransId; }
  std::int64_t Sent() const { return FSent; }
  std::int64_t TimeOuts() const { return FTimeOuts; }
  std::int64_t Repeats() const { return FRepeats; }
  std::int64_t UnDef() const { return FUnDef; }
  // The latest complete read answer of any purpose; LastResult the latest of the register tabs.
  // A register answer is decoded into LastResult alone rather than copied there at every answer.
  const TRegArray& ReadResult() const { return FLatestIsRegisters ? FLastResult : FReadResult; }
  const TRegArray& LastResult() const { return FLastResult; }
  // The body (device address, function, data) of the latest answer matched with a request:
  // what an observer told of that request's end examines beyond the end itself.
  const TBytes& LastAnswer() const { return FLastAnswer; }
  // The code of the latest exception reply, for an observer told of a reException end.
  std::uint8_t LastExceptionCode() const { return FLastExceptionCode; }
  const std::string& SearchFormat() const { return FSearchFormat; }
  std::uint8_t SearchFrom() const { return FSearchFrom; }
  std::uint8_t SearchTo() const { return FSearchTo; }
  std::uint16_t SearchCurrent() const { return FSearchCurrent; }
  bool SearchActive() const { return FSearchActive; }

 private:
  // A request that leaves the queue, for the observer.
  struct TEnded {
    TPack Request;
    TRequestEnd End;
  };

  static std::int64_t Elapsed(const TPack& pack, std::uint64_t now);
  // Requests that may be out at a time on the current framing (Framing.InFlight).
  std::size_t InFlightLimit() const;
  bool IsBroadcast(const TPack& pack) const;
  TBytes Transmit(TPack& pack);
  void GiveUp(std::size_t index, bool attemptsUsedUp);
  void CompleteBroadcast(std::size_t index);
  // The ping or the search goes on after the end of one of its requests.
  void MoveOn(TReqPurpose purpose);
  // The next ping, queued at once and held for PingPauseMs.
  void PingAgain();
  static bool Held(const TPack& pack, std::uint64_t now);
  // An answer from the right device that cannot be the request's: counted and logged, and the
  // request is left as it was.
  void RefuseAnswer(std::size_t index, std::span<const std::uint8_t> body, TPackState stateBefore);
  std::optional<TEnded> HandleRightDevice(std::size_t index, std::span<const std::uint8_t> body);
  // Whether the answer delivered what was asked: read values complete.
  bool HandleReadAnswer(std::size_t index, std::span<const std::uint8_t> rest);
  std::optional<TEnded> HandleWrongDevice(std::size_t index, std::span<const std::uint8_t> body);
  // Counted, logged and removed like any answer from another device.
  TEnded EndByOtherDevice(std::size_t index, std::span<const std::uint8_t> body);
  // Removes the request whose answer was handled, found again by its key: a consumer's callback
  // may have run the event loop meanwhile, and the answers handled in it may have moved the
  // request or removed others that are being answered further out. Nothing when it is gone
  // (Clear has ended it).
  std::optional<TEnded> RemoveAnswered(std::uint64_t key, TRequestEnd end);
  // Takes the request out of the queue.
  TEnded TakeOut(std::size_t index, TRequestEnd end);
  // The request's state changes; the duplicate index follows whether it still counts.
  void SetState(TPack& pack, TPackState state);
  void Notify(const TEnded& ended);
  void EnqueueProbe(TBytes address);
  std::string SearchIdText() const;
  // Takes each panel's text again; a panel whose text changed has its number written anew.
  void ReadCounterTexts();

  IQueWindow& FWindow;
  const IClock& FClock;
  const TTiming& FTiming;

  std::uint16_t FNextTransId = 0;
  std::uint64_t FNextKey = 1;
  TRegArray FReadResult;
  TRegArray FLastResult;
  bool FLatestIsRegisters = false;  // the latest read is in FLastResult, not in FReadResult
  TBytes FLastAnswer;
  std::string FSearchFormat = "%s";
  std::uint8_t FSearchFrom = 0;
  std::uint8_t FSearchTo = 0;
  std::uint16_t FSearchCurrent = 0;
  bool FSearchActive = false;
  // A deque keeps references stable when a consumer queues a request during an answer, and
  // removes the oldest request, the usual one to be answered, without moving the rest.
  std::deque<TPack> FRequests;
  // The requests of FRequests not yet answered, for Enqueue's duplicate check.
  TPendingIndex FPending;
  std::int64_t FSent = 0;
  std::int64_t FTimeOuts = 0;
  std::int64_t FRepeats = 0;
  std::int64_t FUnDef = 0;
  std::uint8_t FLastExceptionCode = 0;
  // The counter panels as the window shows them: each text followed by its number, where the
  // number starts, and the number; -1, never a count, makes a panel's number be written anew.
  // The panels keep their room, so a new number costs no allocation.
  std::array<std::string, 5> FPanels;
  std::array<std::size_t, 5> FPanelNumberAt{};
  std::array<std::int64_t, 5> FPanelNumbers{-1, -1, -1, -1, -1};
};

}  // namespace vorbel
