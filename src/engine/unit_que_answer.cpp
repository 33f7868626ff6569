// The answer side of the queue: a received frame is matched with its request, checked for the
// device that sent it and for fitting the request, decoded and routed by the request's purpose.
#include <algorithm>

#include "engine/more_functions.h"
#include "engine/unit_que.h"
#include "engine/unit_utils.h"

namespace vorbel {

namespace {

constexpr std::uint8_t kPingFunction = 0x00;
constexpr std::uint8_t kEchoFunction = 0x06;
constexpr std::uint8_t kExceptionFlag = 0x80;
// A device that answers for another address with 05h or 83h in place of the function code.
constexpr std::uint8_t kAskAgain = 0x05;
constexpr std::uint8_t kRefused = 0x83;
// Exception codes of a gateway: no path to the device (0Ah), or the device behind it did not
// answer (0Bh). Every other exception reply comes from a device that is there.
constexpr std::uint8_t kGatewayPathUnavailable = 0x0A;
constexpr std::uint8_t kGatewayTargetFailed = 0x0B;
// A write echo: the function code and two words.
constexpr std::size_t kEchoLength = 5;

bool IsReadFunction(std::uint8_t fc) {
  return fc >= 0x01 && fc <= 0x04;
}
bool IsBitRead(std::uint8_t fc) {
  return fc == 0x01 || fc == 0x02;
}

std::uint16_t Word(std::uint8_t high, std::uint8_t low) {
  return static_cast<std::uint16_t>((high << 8) | low);
}

// The byte count a read answer carries for the request's count: two bytes per register, one per
// eight coils or inputs begun.
std::size_t ReadAnswerBytes(std::uint8_t fc, std::size_t count) {
  return IsBitRead(fc) ? (count + 7) / 8 : 2 * count;
}

// The items of a whole 01h or 02h answer one by one, as many as the request read: item i is bit
// i % 8 of data byte i / 8.
std::vector<bool> BitsOf(std::span<const std::uint8_t> rest, const TPack& pack) {
  const std::size_t carried = 8 * (rest.size() - 2);
  const std::size_t quantity = pack.Pdu.size() >= 5 ? Word(pack.Pdu[3], pack.Pdu[4]) : carried;
  std::vector<bool> bits(std::min(quantity, carried));
  for (std::size_t i = 0; i < bits.size(); ++i)
    bits[i] = ((rest[2 + i / 8] >> (i % 8)) & 1U) != 0;
  return bits;
}

// How many bytes after the function code a write echo repeats of its request: 05h the request
// whole (address and value), 0Fh and 10h the address and quantity, 06h the address; its value
// may differ, which the echo reports. None for other functions.
std::size_t EchoedRequestBytes(std::uint8_t fc) {
  switch (fc) {
    case 0x05:
    case 0x0F:
    case 0x10:
      return 4;
    case kEchoFunction:
      return 2;
    default:
      return 0;
  }
}

// Whether an answer from the right device (rest: function code and data) fits the request it is
// taken for, by the rules of HandleAnswer. The transaction id on TCP and the order on a serial
// line only say which request an answer is meant for: a device that answers under the next id,
// a late answer to a request already given up, or a stray frame would otherwise be stored at the
// addresses of another request.
// The function code and data of an answer: an ASCII frame is handed over with its LRC byte
// last, which the rules of the functions that check an answer's length must not count.
std::span<const std::uint8_t> PduOf(std::span<const std::uint8_t> rest, const TFraming& framing) {
  return framing.Serial && framing.Ascii && !rest.empty() ? rest.first(rest.size() - 1) : rest;
}

bool AnswersRequest(std::span<const std::uint8_t> rest, const TPack& pack,
                    const TFraming& framing) {
  if (rest.empty() || pack.Pdu.empty()) return false;
  const std::uint8_t fc = rest[0];
  if (static_cast<std::uint8_t>(fc & ~kExceptionFlag) != pack.Pdu[0]) return false;
  if (fc >= kExceptionFlag) return true;
  if (const std::optional<bool> fits = FitsMoreFunctionAnswer(PduOf(rest, framing), pack.Pdu))
    return *fits;
  if (IsReadFunction(fc)) {
    if (rest.size() < 2) return false;
    // A request too short to carry a count (none the program makes) cannot tell more.
    if (pack.Pdu.size() < 5) return true;
    return rest[1] == ReadAnswerBytes(fc, Word(pack.Pdu[3], pack.Pdu[4]));
  }
  const std::size_t echoed = EchoedRequestBytes(fc);
  if (echoed == 0) return true;
  if (rest.size() < kEchoLength) return false;
  const std::size_t compared = std::min(echoed, pack.Pdu.size() - 1);
  return std::equal(pack.Pdu.begin() + 1,
                    pack.Pdu.begin() + 1 + static_cast<std::ptrdiff_t>(compared), rest.begin() + 1);
}

// The bytes of an answer as they stood on the line, for the console log: the RTU link hands the
// frame over without its CRC, which is put back; an ASCII frame keeps its LRC byte.
TBytes AsOnTheLine(std::span<const std::uint8_t> body, const TFraming& framing) {
  TBytes line(body.begin(), body.end());
  if (!framing.Serial || framing.NoCRC || framing.Ascii) return line;
  const std::uint16_t crc = Crc16(body);
  line.push_back(static_cast<std::uint8_t>(crc & 0xFFU));
  line.push_back(static_cast<std::uint8_t>(crc >> 8));
  return line;
}

}  // namespace

void TQue::HandleAnswer(std::span<const std::uint8_t> frame) {
  std::size_t index = FRequests.size();
  std::span<const std::uint8_t> body;
  if (Framing.Serial) {
    // One request at a time is on a serial line: the one sent and not yet answered. A request not
    // sent yet cannot be answered (a frame that comes before it went out is a stray copy), and
    // one whose answer is being handled is no longer in flight: a consumer's message box runs the
    // event loop, and a frame that comes in meanwhile answers the request sent after it, or none.
    // No device answers a broadcast.
    const auto oldest = std::find_if(FRequests.begin(), FRequests.end(),
                                     [](const TPack& r) { return r.State == TPackState::psSent; });
    if (oldest != FRequests.end() && !IsBroadcast(*oldest))
      index = static_cast<std::size_t>(oldest - FRequests.begin());
    body = frame;
  } else {
    auto answer = UnwrapTcpAnswer(frame);
    if (!answer) {
      if (Frames != nullptr) Frames->FrameReceived(frame, nullptr, TFrameFate::ffUnmatched);
      return;
    }
    const auto found = std::find_if(FRequests.begin(), FRequests.end(), [&](const TPack& r) {
      return r.State == TPackState::psSent && r.TransId == answer->TransId;
    });
    index = static_cast<std::size_t>(found - FRequests.begin());
    body = answer->Body;
  }
  if (index >= FRequests.size()) {
    if (Frames != nullptr) Frames->FrameReceived(frame, nullptr, TFrameFate::ffUnmatched);
    // Late answers to requests already given up, and answers that arrive after Clear. No count
    // changed: the panels are drawn as they are, without reading their texts again, which a
    // device that floods the link with such frames would otherwise make the dearest step.
    FWindow.WriteCounterPanels(FPanels);
    return;
  }

  TPack& pack = FRequests[index];
  const TPackState stateBefore = pack.State;
  SetState(pack, TPackState::psAnswered);
  FLastAnswer.assign(body.begin(), body.end());

  if (pack.Purpose == TReqPurpose::rpConsole) {
    if (Frames != nullptr) Frames->FrameReceived(frame, &pack, TFrameFate::ffAnswer);
    FWindow.SetIndicator(colors::Green);
    if (ConsoleLog != nullptr)
      ConsoleLog->AddLogLine("<- " + HexDump(AsOnTheLine(body, Framing)), colors::Green);
    const TEnded ended = TakeOut(index, TRequestEnd::reAnswered);
    ShowCounters();
    Notify(ended);
    return;
  }

  const bool rightDevice = !body.empty() && pack.Addr.size() == 1 && body[0] == pack.Addr[0];
  const bool fits = rightDevice && AnswersRequest(body.subspan(1), pack, Framing);
  if (Frames != nullptr) {
    Frames->FrameReceived(frame, &pack,
                          fits          ? TFrameFate::ffAnswer
                          : rightDevice ? TFrameFate::ffRefused
                                        : TFrameFate::ffWrongDevice);
  }
  std::optional<TEnded> ended;
  if (rightDevice && !fits)
    RefuseAnswer(index, body, stateBefore);
  else if (rightDevice)
    ended = HandleRightDevice(index, body);
  else
    ended = HandleWrongDevice(index, body);
  ShowCounters();
  if (ended) Notify(*ended);
}

void TQue::RefuseAnswer(std::size_t index, std::span<const std::uint8_t> body,
                        TPackState stateBefore) {
  // Not this request's answer: the request goes on waiting for its own answer or its time-out,
  // with the transaction id and send time of its latest transmission.
  TPack& pack = FRequests[index];
  SetState(pack, stateBefore);
  ++FUnDef;
  ShowCounters();
  LogError(HexDump(body) + " on fnc=" + FunctionCodeText(pack.Pdu));
}

std::optional<TQue::TEnded> TQue::HandleRightDevice(std::size_t index,
                                                    std::span<const std::uint8_t> body) {
  const std::uint64_t key = FRequests[index].Key;
  FWindow.SetIndicator(colors::Green);
  // The answer fits the request (AnswersRequest): its function is there, and an echo is whole.
  const std::span<const std::uint8_t> rest = body.subspan(1);
  const TPack& pack = FRequests[index];
  const TReqPurpose purpose = pack.Purpose;
  const std::uint8_t fc = rest[0];
  TRequestEnd end = TRequestEnd::reAnswered;
  if (purpose == TReqPurpose::rpFunction) {
    if (Functions != nullptr) Functions->AcceptFunctionAnswer(pack, PduOf(rest, Framing));
    if (fc >= kExceptionFlag) {
      end = TRequestEnd::reException;
      ++FUnDef;
      LogError(HexDump(rest));
      FWindow.SetIndicator(colors::Red);
    }
  } else if (fc == kPingFunction || fc == kDiagnostics) {
    if (purpose == TReqPurpose::rpSearch) FWindow.AddSearchResult(HexDump(pack.Addr));
    MoveOn(purpose);
  } else if (IsReadFunction(fc)) {
    if (!HandleReadAnswer(index, rest)) end = TRequestEnd::reShortAnswer;
  } else if (fc == kEchoFunction) {
    const std::uint16_t value = Word(rest[3], rest[4]);
    // The echo's match compares with Value, which a configurator write leaves 0; whether the
    // device took the value is told by the value the request carried.
    if (pack.Pdu.size() >= 5 && value != Word(pack.Pdu[3], pack.Pdu[4]))
      end = TRequestEnd::reEchoDiffers;
    if (Registers != nullptr)
      Registers->ShowEcho(Word(rest[1], rest[2]), std::int32_t{value} == pack.Value);
  } else if (fc >= kExceptionFlag) {
    end = TRequestEnd::reException;
    FLastExceptionCode = rest.size() > 1 ? rest[1] : 0;
    ++FUnDef;
    ShowCounters();
    LogError(HexDump(rest));
    FWindow.SetIndicator(colors::Red);
    const bool fromGateway =
        rest.size() > 1 && (rest[1] == kGatewayPathUnavailable || rest[1] == kGatewayTargetFailed);
    if (purpose == TReqPurpose::rpSearch && !fromGateway)
      FWindow.AddSearchResult(HexDump(pack.Addr));
    MoveOn(purpose);
  }
  // The ping and the search have queued their next request while this one was still listed as
  // answered; only now does it leave the queue.
  return RemoveAnswered(key, end);
}

bool TQue::HandleReadAnswer(std::size_t index, std::span<const std::uint8_t> rest) {
  const TPack& pack = FRequests[index];
  const TReqPurpose purpose = pack.Purpose;
  const std::uint8_t fc = rest[0];
  // The byte count is there and is the one the request's count gives (AnswersRequest).
  const std::size_t count = rest[1];
  const std::size_t present = rest.size() - 2;
  // Coils and inputs come eight to a byte, so an odd byte count is normal there: its last byte
  // makes a last entry of its own (high byte, low byte 0). A register answer is whole words.
  const bool oddBits = IsBitRead(fc) && count % 2 == 1;
  const std::size_t needed = oddBits ? count : count / 2 * 2;
  const bool complete = present >= needed;

  if (!complete) {
    // The earlier result is kept; the consumers get nothing rather than values that were never
    // read.
    LogError(HexDump(rest));
  } else {
    FLatestIsRegisters = purpose == TReqPurpose::rpRegisters;
    TRegArray& result = FLatestIsRegisters ? FLastResult : FReadResult;
    result.clear();
    const std::size_t entries = count / 2 + (oddBits ? 1 : 0);
    result.reserve(entries);
    const auto start = static_cast<std::uint32_t>(pack.Value);
    for (std::size_t i = 0; i < entries; ++i) {
      const std::uint8_t high = rest[2 + 2 * i];
      const std::uint8_t low = 2 * i + 1 < count ? rest[3 + 2 * i] : 0;
      result.push_back({static_cast<std::uint16_t>(start + i), Word(high, low)});
    }
  }

  switch (purpose) {
    case TReqPurpose::rpRegisters:
      if (complete) {
        if (Registers != nullptr) Registers->StoreAnswer(FLastResult, fc);
        if (Registers != nullptr && IsBitRead(fc))
          Registers->StoreBits(static_cast<std::uint16_t>(pack.Value), BitsOf(rest, pack), fc);
      }
      break;
    case TReqPurpose::rpSearch:
      FWindow.AddSearchResult(HexDump(pack.Addr));
      MoveOn(purpose);
      break;
    case TReqPurpose::rpPing:
      MoveOn(purpose);
      break;
    case TReqPurpose::rpConfigRead:
      if (complete && Configurator != nullptr) {
        if (IsBitRead(fc))
          Configurator->AcceptBits(static_cast<std::uint16_t>(pack.Value), BitsOf(rest, pack), fc);
        Configurator->AcceptAnswer(ReadResult(), fc);
      }
      break;
    case TReqPurpose::rpConsole:
    case TReqPurpose::rpConfigWrite:
    case TReqPurpose::rpFunction:
      break;
  }
  return complete;
}

std::optional<TQue::TEnded> TQue::HandleWrongDevice(std::size_t index,
                                                    std::span<const std::uint8_t> body) {
  TPack& pack = FRequests[index];
  const std::uint8_t second = body.size() > 1 ? body[1] : 0;
  if (second == kAskAgain) {
    // Asked for again: sent again within its attempts like any repeat, and when they are used up
    // ended as an answer from another device. A device that always answers so would otherwise
    // keep the request going out for ever.
    if (pack.Attempts >= FTiming.MaxAttempts.load()) return EndByOtherDevice(index, body);
    // Back to new in its place: a later send step transmits it again.
    pack.TransId = NewTransId();
    pack.SendTime = static_cast<std::int64_t>(FClock.NowMs());
    SetState(pack, TPackState::psNew);
    return std::nullopt;
  }
  if (second != kRefused) return EndByOtherDevice(index, body);
  FWindow.SetIndicator(colors::Red);
  TEnded ended = TakeOut(index, TRequestEnd::reOtherDeviceDeclined);
  if (ended.Request.Purpose == TReqPurpose::rpPing && FWindow.IsPingTicked()) PingAgain();
  return ended;
}

TQue::TEnded TQue::EndByOtherDevice(std::size_t index, std::span<const std::uint8_t> body) {
  FWindow.SetIndicator(colors::Red);
  ++FUnDef;
  ShowCounters();
  LogError(HexDump(body) + " on fnc=" + FunctionCodeText(FRequests[index].Pdu));
  TEnded ended = TakeOut(index, TRequestEnd::reOtherDevice);
  MoveOn(ended.Request.Purpose);
  return ended;
}

std::optional<TQue::TEnded> TQue::RemoveAnswered(std::uint64_t key, TRequestEnd end) {
  const auto answered = std::find_if(FRequests.begin(), FRequests.end(), [&](const TPack& r) {
    return r.Key == key && r.State == TPackState::psAnswered;
  });
  if (answered == FRequests.end()) return std::nullopt;
  return TakeOut(static_cast<std::size_t>(answered - FRequests.begin()), end);
}

}  // namespace vorbel
