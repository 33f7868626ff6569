// Fuzzes the queue's answer handler: requests of any purpose, device, Pdu and Value are queued,
// sent and answered with arbitrary frames on TCP and on the three serial framings, with send steps
// and clock jumps in between. The configurator's consumer may call back into the queue, as it
// does when its message box runs the event loop: send steps, answers, polls and a cleared queue
// then happen inside the handling of an answer. An observer checks that every request leaves the
// queue with exactly one end.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/unit_frame.h"
#include "engine/unit_messages.h"
#include "engine/unit_que.h"
#include "engine/unit_utils.h"
#include "fuzz_check.h"
#include "support/fake_que_ports.h"

namespace {

using namespace vorbel;

constexpr TReqPurpose kPurposes[] = {TReqPurpose::rpConsole,    TReqPurpose::rpRegisters,
                                     TReqPurpose::rpSearch,     TReqPurpose::rpPing,
                                     TReqPurpose::rpConfigRead, TReqPurpose::rpConfigWrite};

// Deep enough for an answer handled inside the message box of an answer handled inside another.
constexpr int kMaxNesting = 2;

std::uint16_t Word(std::uint8_t high, std::uint8_t low) {
  return static_cast<std::uint16_t>((high << 8) | low);
}

// A request to device 0 of a serial line: the first byte that goes on the line is 0.
bool IsBroadcast(const TPack& pack, const TFraming& framing) {
  const TBytes& first = pack.Addr.empty() ? pack.Pdu : pack.Addr;
  return framing.Serial && !first.empty() && first[0] == 0;
}

// Every request that leaves the queue is told once, and is no longer in it.
class TEndObserver final : public IRequestObserver {
 public:
  explicit TEndObserver(const TQue& que) : FQue(que) {}

  void RequestEnded(const TPack& request, TRequestEnd end) override {
    VORBEL_FUZZ_CHECK(request.Key != 0);
    VORBEL_FUZZ_CHECK(Ended.insert(request.Key).second);
    VORBEL_FUZZ_CHECK(std::none_of(FQue.Requests().begin(), FQue.Requests().end(),
                                   [&](const TPack& r) { return r.Key == request.Key; }));
    if (end == TRequestEnd::reBroadcast) VORBEL_FUZZ_CHECK(IsBroadcast(request, FQue.Framing));
    if (end == TRequestEnd::reGivenUp) ++GivenUp;
  }

  std::set<std::uint64_t> Ended;
  std::int64_t GivenUp = 0;  // since the counters were reset

 private:
  const TQue& FQue;
};

bool SameRequest(const TPack& a, const TPack& b) {
  return a.Addr == b.Addr && a.Pdu == b.Pdu && a.Value == b.Value && a.Purpose == b.Purpose &&
         a.TransId == b.TransId && a.Attempts == b.Attempts && a.State == b.State;
}

// An answer being handled: its body as the handler sees it, and the request that the matching
// rules give it (TCP: the first request in flight with its transaction id; a serial line: the
// oldest request).
struct TAnswer {
  TBytes Body;
  std::optional<TPack> Request;
};

class TQueFuzz {
 public:
  explicit TQueFuzz(FuzzedDataProvider& input) : FInput(input) {
    FRig.Que.Observer = &FEnds;
    FRig.Registers.OnStore = [this](const TRegArray& values) { CheckStored(values); };
    FRig.Configurator.OnAccept = [this](const TRegArray& values, std::uint8_t function) {
      CheckAccepted(values, function);
    };
    FRig.Timing.TimeOut = FInput.ConsumeIntegralInRange<std::int32_t>(-5, 2000);
    FRig.Timing.MaxAttempts = FInput.ConsumeBool()
                                  ? FInput.ConsumeIntegral<std::int32_t>()
                                  : FInput.ConsumeIntegralInRange<std::int32_t>(0, 6);
    FRig.Window.PingTicked = FInput.ConsumeBool();
    FRig.Window.PingFunction = FInput.ConsumeIntegralInRange<int>(-1, 5);
    FRig.Window.Device = TakeAddr();
    FRig.Clock.Now = FInput.ConsumeIntegral<std::uint32_t>();
    ChooseFraming();
  }

  void Run() {
    for (int op = 0; op < 400 && FInput.remaining_bytes() > 0; ++op) {
      Step(0);
      CheckQueue(0);
    }
    // No request left the queue without its end.
    for (const std::uint64_t key : FQueued) {
      const bool queued = std::any_of(FRig.Que.Requests().begin(), FRig.Que.Requests().end(),
                                      [&](const TPack& r) { return r.Key == key; });
      VORBEL_FUZZ_CHECK(queued != (FEnds.Ended.count(key) == 1));
    }
  }

 private:
  void ChooseFraming() {
    FRig.Que.Framing.Serial = FInput.ConsumeBool();
    FRig.Que.Framing.Ascii = FInput.ConsumeBool();
    FRig.Que.Framing.NoCRC = FInput.ConsumeBool();
  }

  TBytes TakeAddr() {
    // Mostly one byte, as every request but the console's has; the others test the address check.
    switch (FInput.ConsumeIntegralInRange<int>(0, 7)) {
      case 0:
        return {};
      case 1:
        return fuzz::TakeBytes(FInput, 3);
      default:
        return {FInput.ConsumeIntegral<std::uint8_t>()};
    }
  }

  void Step(int depth) {
    const int kind = FInput.ConsumeIntegralInRange<int>(0, 13);
    switch (kind) {
      case 0: {
        TBytes pdu = fuzz::TakeBytes(FInput, 260);
        TBytes addr = TakeAddr();
        const auto value = FInput.ConsumeIntegral<std::int32_t>();
        const TReqPurpose purpose = FInput.PickValueInArray(kPurposes);
        FRig.Que.Enqueue(std::move(pdu), std::move(addr), value, purpose);
        break;
      }
      case 1:
      case 2: {
        // Read one by one: C++ leaves open the order in which a call's arguments are evaluated.
        const auto start = FInput.ConsumeIntegral<std::uint16_t>();
        const auto count = FInput.ConsumeIntegralInRange<std::uint16_t>(0, 130);
        const auto function = FInput.ConsumeIntegralInRange<std::uint8_t>(0, 5);
        if (kind == 1) {
          FRig.Que.EnqueueRead(start, count, function);
        } else {
          FRig.Que.EnqueueConfigRead(start, count, function);
        }
        break;
      }
      case 3:
      case 4:
        Send();
        break;
      case 5:
        // Past the time-out now and then, and once in a while across the wrap of the 32-bit tick.
        FRig.Clock.Advance(FInput.ConsumeBool()
                               ? FInput.ConsumeIntegralInRange<std::uint64_t>(0, 700)
                               : FInput.ConsumeIntegral<std::uint32_t>());
        break;
      case 6:
        Answer(fuzz::TakeBytes(FInput, 300), depth);
        break;
      case 7:
      case 8:
        AnswerQueued(depth);
        break;
      case 9:
        if (depth == 0) {
          FRig.Que.Ping();
        } else {
          // A poll of the register page while the message box is open.
          FRig.Que.EnqueueRead(FInput.ConsumeIntegral<std::uint16_t>(), 1, 3);
        }
        break;
      case 10:
        if (depth == 0) {
          const auto from = FInput.ConsumeIntegral<std::uint8_t>();
          const auto to = FInput.ConsumeIntegral<std::uint8_t>();
          FRig.Que.StartSearch(from, to);
        }
        break;
      case 11:
        if (depth == 0) FRig.Que.StopSearch();
        break;
      case 12:
        // A link closed and opened again: the framing changes only together with a cleared queue.
        if (depth == 0 && FInput.ConsumeBool()) ChooseFraming();
        FRig.Que.Clear();
        break;
      case 13:
        if (depth == 0) {
          FRig.Que.ResetCounters();
          FEnds.GivenUp = 0;
          FFirsts = 0;
          FFrames = 0;
          FTimeOutBase = TimeOutLines();
        }
        break;
    }
  }

  void Send() {
    const std::optional<TBytes> frame = FRig.Que.SendTick();
    if (!frame) return;
    ++FFrames;
    const std::uint16_t id = static_cast<std::uint16_t>(FRig.Que.NextTransId() - 1);
    const auto now = static_cast<std::int64_t>(FRig.Clock.Now);
    const auto& requests = FRig.Que.Requests();
    const auto sent = std::find_if(requests.begin(), requests.end(), [&](const TPack& r) {
      return r.State == TPackState::psSent && r.TransId == id && r.SendTime == now;
    });
    VORBEL_FUZZ_CHECK(sent != requests.end());
    TPack copy = *sent;
    VORBEL_FUZZ_CHECK(BuildFrame(copy, FRig.Que.Framing) == *frame);
    if (sent->Attempts == 1) {
      ++FFirsts;
    } else {
      // Repeated after a time-out, or asked for again by another device: never a broadcast.
      VORBEL_FUZZ_CHECK(sent->Attempts >= 2 && sent->Attempts <= FRig.Timing.MaxAttempts);
      VORBEL_FUZZ_CHECK(sent->Purpose != TReqPurpose::rpConsole);
      VORBEL_FUZZ_CHECK(!IsBroadcast(*sent, FRig.Que.Framing));
    }
  }

  // An answer shaped for a queued request: its device (or another), its transaction id on TCP,
  // and the rest from the input, so that every purpose meets every kind of answer.
  void AnswerQueued(int depth) {
    const auto& requests = FRig.Que.Requests();
    if (requests.empty()) return;
    const TPack& pack =
        requests[FInput.ConsumeIntegralInRange<std::size_t>(0, requests.size() - 1)];
    const std::uint16_t transId = pack.TransId;
    TBytes body;
    if (!pack.Addr.empty() && FInput.ConsumeBool()) {
      body.push_back(pack.Addr[0]);
    } else {
      body.push_back(FInput.ConsumeIntegral<std::uint8_t>());
    }
    const TBytes rest = fuzz::TakeBytes(FInput, 270);
    body.insert(body.end(), rest.begin(), rest.end());
    Answer(FRig.Que.Framing.Serial ? body : testing::TcpFrame(transId, body), depth);
  }

  std::optional<TPack> MatchedRequest(const TBytes& frame) const {
    const auto& requests = FRig.Que.Requests();
    if (FRig.Que.Framing.Serial) {
      // The oldest request that has been sent: not one still waiting to go out, nor one whose
      // answer a handler further out holds, which is no longer in flight. A broadcast has none.
      const auto oldest = std::find_if(requests.begin(), requests.end(), [](const TPack& r) {
        return r.State == TPackState::psSent;
      });
      if (oldest == requests.end() || IsBroadcast(*oldest, FRig.Que.Framing)) return std::nullopt;
      return *oldest;
    }
    const std::uint16_t transId = Word(frame[0], frame[1]);
    const auto found = std::find_if(requests.begin(), requests.end(), [&](const TPack& r) {
      return r.State == TPackState::psSent && r.TransId == transId;
    });
    if (found == requests.end()) return std::nullopt;
    return *found;
  }

  std::vector<TPack> Answered() const {
    std::vector<TPack> answered;
    for (const TPack& r : FRig.Que.Requests()) {
      if (r.State == TPackState::psAnswered) answered.push_back(r);
    }
    return answered;
  }

  void Answer(const TBytes& frame, int depth) {
    if (!FRig.Que.Framing.Serial && frame.size() < kTcpHeaderSize) {
      const std::size_t panelWrites = static_cast<std::size_t>(FRig.Window.PanelWrites);
      FRig.Que.HandleAnswer(frame);
      // Too short for a header: nothing at all happens.
      VORBEL_FUZZ_CHECK(static_cast<std::size_t>(FRig.Window.PanelWrites) == panelWrites);
      return;
    }
    TAnswer answer;
    answer.Request = MatchedRequest(frame);
    if (FRig.Que.Framing.Serial) {
      answer.Body = frame;
    } else {
      const std::size_t announced = Word(frame[4], frame[5]);
      const std::size_t length = std::min(announced, frame.size() - kTcpHeaderSize);
      answer.Body.assign(frame.begin() + kTcpHeaderSize,
                         frame.begin() + static_cast<std::ptrdiff_t>(kTcpHeaderSize + length));
    }
    const std::size_t consoleLines = FRig.Console.Lines.size();
    const std::size_t echoes = FRig.Registers.Echoes.size();
    const int clears = FRig.Window.CaptionRestores;
    const std::vector<TPack> held = Answered();
    FAnswers.push_back(answer);
    FRig.Que.HandleAnswer(frame);
    FAnswers.pop_back();
    // The answers that handlers further out are handling stay theirs, unless the queue was
    // cleared meanwhile.
    if (FRig.Window.CaptionRestores == clears) {
      const std::vector<TPack> still = Answered();
      VORBEL_FUZZ_CHECK(
          std::equal(still.begin(), still.end(), held.begin(), held.end(), SameRequest));
    }
    if (answer.Request && answer.Request->Purpose == TReqPurpose::rpConsole) {
      VORBEL_FUZZ_CHECK(FRig.Console.Lines.size() > consoleLines);
      VORBEL_FUZZ_CHECK(FRig.Console.Lines[consoleLines].Text.starts_with("<- "));
    }
    CheckEcho(answer, echoes);
    CheckQueue(depth);
  }

  // Only a read answer can lead to answers handled inside it, so any echo shown during the
  // handling of another answer is its own.
  void CheckEcho(const TAnswer& answer, std::size_t echoesBefore) const {
    const auto& echoes = FRig.Registers.Echoes;
    const TBytes& body = answer.Body;
    const bool read = body.size() >= 2 && body[1] >= 1 && body[1] <= 4;
    if (read) return;
    if (echoes.size() == echoesBefore) return;
    VORBEL_FUZZ_CHECK(echoes.size() == echoesBefore + 1);
    VORBEL_FUZZ_CHECK(answer.Request && answer.Request->Purpose != TReqPurpose::rpConsole);
    VORBEL_FUZZ_CHECK(body.size() >= 6 && body[1] == 0x06);
    VORBEL_FUZZ_CHECK(answer.Request->Addr.size() == 1 && body[0] == answer.Request->Addr[0]);
    // The echo of the request's own register.
    const TBytes& pdu = answer.Request->Pdu;
    VORBEL_FUZZ_CHECK(!pdu.empty() && pdu[0] == 0x06);
    for (std::size_t i = 1; i < 3 && i < pdu.size(); ++i)
      VORBEL_FUZZ_CHECK(body[1 + i] == pdu[i]);
    const testing::FakeRegisterMonitor::TEcho expected{
        Word(body[2], body[3]), std::int32_t{Word(body[4], body[5])} == answer.Request->Value};
    VORBEL_FUZZ_CHECK(echoes.back() == expected);
  }

  // The entries of a complete read answer of the request's function, whose byte count is the one
  // the request's count gives: the byte count's whole words (and a last odd byte of coils or
  // inputs), at consecutive addresses from the request's Value.
  void CheckReadEntries(const TRegArray& values, const TAnswer& answer) const {
    VORBEL_FUZZ_CHECK(answer.Request.has_value());
    VORBEL_FUZZ_CHECK(answer.Body.size() >= 3);
    const TBytes& body = answer.Body;
    const std::uint8_t function = body[1];
    const std::size_t count = body[2];
    const TBytes& pdu = answer.Request->Pdu;
    VORBEL_FUZZ_CHECK(!pdu.empty() && pdu[0] == function);
    if (pdu.size() >= 5) {
      const std::size_t asked = Word(pdu[3], pdu[4]);
      VORBEL_FUZZ_CHECK(count == (function <= 2 ? (asked + 7) / 8 : 2 * asked));
    }
    const bool oddBits = (function == 1 || function == 2) && count % 2 == 1;
    VORBEL_FUZZ_CHECK(values.size() == count / 2 + (oddBits ? 1 : 0));
    const auto start = static_cast<std::uint32_t>(answer.Request->Value);
    for (std::size_t i = 0; i < values.size(); ++i) {
      VORBEL_FUZZ_CHECK(values[i].Addr == static_cast<std::uint16_t>(start + i));
      VORBEL_FUZZ_CHECK(3 + 2 * i < body.size());
      const bool lowPresent = 2 * i + 1 < count;
      if (lowPresent) VORBEL_FUZZ_CHECK(4 + 2 * i < body.size());
      const std::uint8_t low = lowPresent ? body[4 + 2 * i] : 0;
      VORBEL_FUZZ_CHECK(values[i].Value == Word(body[3 + 2 * i], low));
    }
  }

  void CheckStored(const TRegArray& values) {
    VORBEL_FUZZ_CHECK(!FAnswers.empty());
    const TAnswer& answer = FAnswers.back();
    VORBEL_FUZZ_CHECK(answer.Request && answer.Request->Purpose == TReqPurpose::rpRegisters);
    CheckReadEntries(values, answer);
    VORBEL_FUZZ_CHECK(values == FRig.Que.LastResult());
  }

  void CheckAccepted(const TRegArray& values, std::uint8_t function) {
    VORBEL_FUZZ_CHECK(!FAnswers.empty());
    const TAnswer& answer = FAnswers.back();
    VORBEL_FUZZ_CHECK(answer.Request && answer.Request->Purpose == TReqPurpose::rpConfigRead);
    CheckReadEntries(values, answer);
    VORBEL_FUZZ_CHECK(function == answer.Body[1]);
    // The configurator's message box: the event loop runs on while it is open.
    const int depth = static_cast<int>(FAnswers.size());
    if (depth > kMaxNesting) return;
    const int steps = FInput.ConsumeIntegralInRange<int>(0, 3);
    for (int i = 0; i < steps && FInput.remaining_bytes() > 0; ++i)
      Step(depth);
  }

  std::int64_t TimeOutLines() const {
    return std::count_if(FRig.Errors.Lines.begin(), FRig.Errors.Lines.end(),
                         [&](const std::string& line) {
                           return line.starts_with("[" + FRig.Clock.DateTime + "] Time out ");
                         });
  }

  // After every step, and after every answer (where the handlers further out still hold theirs
  // as answered).
  void CheckQueue(int depth) {
    const TQue& que = FRig.Que;
    for (const TPack& r : que.Requests())
      FQueued.insert(r.Key);
    VORBEL_FUZZ_CHECK(que.Sent() >= 0 && que.TimeOuts() >= 0 && que.Repeats() >= 0 &&
                      que.UnDef() >= 0);
    VORBEL_FUZZ_CHECK(que.Sent() == FFirsts + que.Repeats());
    VORBEL_FUZZ_CHECK(que.Sent() == FFrames);
    VORBEL_FUZZ_CHECK(que.TimeOuts() == TimeOutLines() - FTimeOutBase);
    const auto answered =
        std::count_if(que.Requests().begin(), que.Requests().end(),
                      [](const TPack& r) { return r.State == TPackState::psAnswered; });
    VORBEL_FUZZ_CHECK(answered <= depth);
    VORBEL_FUZZ_CHECK(que.TimeOuts() == FEnds.GivenUp);
    for (const TPack& r : que.Requests()) {
      // A request asked for again keeps its attempts, which leave room for one more.
      if (r.State == TPackState::psNew)
        VORBEL_FUZZ_CHECK(r.Attempts == 0 || r.Attempts < FRig.Timing.MaxAttempts);
      if (r.State == TPackState::psSent) VORBEL_FUZZ_CHECK(r.Attempts >= 1);
      VORBEL_FUZZ_CHECK(FEnds.Ended.count(r.Key) == 0);
    }
    for (const TColor& colour : FRig.Window.Indicators)
      VORBEL_FUZZ_CHECK(colour == colors::Green || colour == colors::Red);
    // The status bar shows the counters as they are.
    const auto panel = [](int message, std::int64_t number) {
      return MessageText(message) + " " + std::to_string(number);
    };
    const std::array<std::string, 5> panels = {
        panel(msg::Queued, static_cast<std::int64_t>(que.QueuedCount())),
        panel(msg::Sent, que.Sent()), panel(msg::TimeOuts, que.TimeOuts()),
        panel(msg::Repeats, que.Repeats()), panel(msg::UnDef, que.UnDef())};
    VORBEL_FUZZ_CHECK(FRig.Window.Panels == panels);
  }

  FuzzedDataProvider& FInput;
  testing::FakeQueRig FRig;
  std::int64_t FFirsts = 0;  // first transmissions since the counters were reset
  std::int64_t FFrames = 0;  // frames the send step returned since then
  std::int64_t FTimeOutBase = 0;
  std::vector<TAnswer> FAnswers;  // innermost last
  TEndObserver FEnds{FRig.Que};
  std::set<std::uint64_t> FQueued;  // every request seen in the queue
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  TQueFuzz(input).Run();
  return 0;
}
