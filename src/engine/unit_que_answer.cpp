// The answer side of the queue: a received frame is matched with its request, checked for the
// device that sent it, decoded and routed by the request's purpose.
#include <algorithm>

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

bool IsReadFunction(std::uint8_t fc) {
  return fc >= 0x01 && fc <= 0x04;
}
bool IsBitRead(std::uint8_t fc) {
  return fc == 0x01 || fc == 0x02;
}

std::uint16_t Word(std::uint8_t high, std::uint8_t low) {
  return static_cast<std::uint16_t>((high << 8) | low);
}

// Whether an answer from the right device (rest: function code and data) can be the answer of
// the request it is taken for. On a serial line that is the oldest request, whatever came: a
// late answer to a request already given up, or a stray frame, would otherwise be stored at the
// addresses of the next one. The function must be the request's (an exception reply carries it
// with the exception flag), and on a serial line a read answer must carry the bytes that the
// request's count needs: two per register, one per eight coils or inputs begun. On TCP the
// transaction id has matched already and the function alone is checked.
bool AnswersRequest(std::span<const std::uint8_t> rest, const TPack& pack, bool serial) {
  if (rest.empty() || pack.Pdu.empty()) return false;
  const std::uint8_t fc = rest[0];
  if (static_cast<std::uint8_t>(fc & ~kExceptionFlag) != pack.Pdu[0]) return false;
  if (!serial || fc >= kExceptionFlag || !IsReadFunction(fc) || pack.Pdu.size() < 5) return true;
  const std::size_t count = Word(pack.Pdu[3], pack.Pdu[4]);
  const std::size_t bytes = IsBitRead(fc) ? (count + 7) / 8 : 2 * count;
  return rest.size() > 1 && rest[1] == bytes;
}

// The bytes of an answer as they stood on the line, for the console log: the RTU link hands the
// frame over without its CRC, which is put back; an ASCII frame keeps its LRC byte.
TBytes AsOnTheLine(const TBytes& body, const TFraming& framing) {
  if (!framing.Serial || framing.NoCRC || framing.Ascii) return body;
  TBytes line = body;
  const std::uint16_t crc = Crc16(body);
  line.push_back(static_cast<std::uint8_t>(crc & 0xFFU));
  line.push_back(static_cast<std::uint8_t>(crc >> 8));
  return line;
}

}  // namespace

void TQue::HandleAnswer(const TBytes& frame) {
  std::size_t index = FRequests.size();
  TBytes body;
  if (Framing.Serial) {
    // One request at a time is on a serial line: the one sent and not yet answered. A request not
    // sent yet cannot be answered (a frame that comes before it went out is a stray copy), and
    // one whose answer is being handled is no longer in flight: a consumer's message box runs the
    // event loop, and a frame that comes in meanwhile answers the request sent after it, or none.
    const auto oldest = std::find_if(FRequests.begin(), FRequests.end(),
                                     [](const TPack& r) { return r.State == TPackState::psSent; });
    index = static_cast<std::size_t>(oldest - FRequests.begin());
    body = frame;
  } else {
    auto answer = UnwrapTcpAnswer(frame);
    if (!answer) return;
    const auto found = std::find_if(FRequests.begin(), FRequests.end(), [&](const TPack& r) {
      return r.State == TPackState::psSent && r.TransId == answer->TransId;
    });
    index = static_cast<std::size_t>(found - FRequests.begin());
    body = std::move(answer->Body);
  }
  if (index >= FRequests.size()) {
    // Late answers to requests already given up, and answers that arrive after Clear.
    ShowCounters();
    return;
  }

  TPack& pack = FRequests[index];
  const TPackState stateBefore = pack.State;
  pack.State = TPackState::psAnswered;

  if (pack.Purpose == TReqPurpose::rpConsole) {
    FWindow.SetIndicator(colors::Green);
    if (ConsoleLog != nullptr)
      ConsoleLog->AddLogLine("<- " + HexDump(AsOnTheLine(body, Framing)), colors::Green);
    Remove(index);
    ShowCounters();
    return;
  }

  const bool rightDevice = !body.empty() && pack.Addr.size() == 1 && body[0] == pack.Addr[0];
  if (rightDevice && !AnswersRequest(std::span(body).subspan(1), pack, Framing.Serial))
    RefuseAnswer(index, body, stateBefore);
  else if (rightDevice)
    HandleRightDevice(index, body);
  else
    HandleWrongDevice(index, body);
  ShowCounters();
}

void TQue::RefuseAnswer(std::size_t index, const TBytes& body, TPackState stateBefore) {
  // Not this request's answer: the request goes on waiting for its own answer or its time-out,
  // with the transaction id and send time of its latest transmission.
  TPack& pack = FRequests[index];
  pack.State = stateBefore;
  ++FUnDef;
  ShowCounters();
  LogError(HexDump(body) + " on fnc=" + FunctionCodeText(pack.Pdu));
}

void TQue::HandleRightDevice(std::size_t index, const TBytes& body) {
  const std::uint64_t key = FRequests[index].Key;
  FWindow.SetIndicator(colors::Green);
  const std::span<const std::uint8_t> rest = std::span(body).subspan(1);
  if (!rest.empty()) {
    const TPack& pack = FRequests[index];
    const TReqPurpose purpose = pack.Purpose;
    const std::uint8_t fc = rest[0];
    if (fc == kPingFunction) {
      if (purpose == TReqPurpose::rpSearch) FWindow.AddSearchResult(HexDump(pack.Addr));
      MoveOn(purpose);
    } else if (IsReadFunction(fc)) {
      HandleReadAnswer(index, rest);
    } else if (fc == kEchoFunction) {
      // Without the whole address and value there is nothing sound to report.
      if (rest.size() >= 5 && Registers != nullptr) {
        const std::uint16_t value = Word(rest[3], rest[4]);
        Registers->ShowEcho(Word(rest[1], rest[2]), std::int32_t{value} == pack.Value);
      }
    } else if (fc >= kExceptionFlag) {
      ++FUnDef;
      ShowCounters();
      LogError(HexDump(rest));
      FWindow.SetIndicator(colors::Red);
      MoveOn(purpose);
    }
  }
  // The ping and the search have queued their next request while this one was still listed as
  // answered; only now does it leave the queue.
  RemoveAnswered(key);
}

void TQue::HandleReadAnswer(std::size_t index, std::span<const std::uint8_t> rest) {
  const TPack& pack = FRequests[index];
  const TReqPurpose purpose = pack.Purpose;
  const std::uint8_t fc = rest[0];
  const std::size_t count = rest.size() > 1 ? rest[1] : 0;
  const std::size_t present = rest.size() > 2 ? rest.size() - 2 : 0;
  // Coils and inputs come eight to a byte, so an odd byte count is normal there: its last byte
  // makes a last entry of its own (high byte, low byte 0). A register answer needs whole words.
  // On a serial line the byte count is the one the request's count gives (AnswersRequest); on
  // TCP it is taken as the device sent it.
  const bool oddBits = IsBitRead(fc) && count % 2 == 1;
  const std::size_t needed = oddBits ? count : count / 2 * 2;
  const bool complete = present >= needed;

  if (!complete) {
    // The earlier result is kept; the consumers get nothing rather than values that were never
    // read.
    LogError(HexDump(rest));
  } else {
    FReadResult.clear();
    const std::size_t entries = count / 2 + (oddBits ? 1 : 0);
    FReadResult.reserve(entries);
    const auto start = static_cast<std::uint32_t>(pack.Value);
    for (std::size_t i = 0; i < entries; ++i) {
      const std::uint8_t high = rest[2 + 2 * i];
      const std::uint8_t low = 2 * i + 1 < count ? rest[3 + 2 * i] : 0;
      FReadResult.push_back({static_cast<std::uint16_t>(start + i), Word(high, low)});
    }
  }

  switch (purpose) {
    case TReqPurpose::rpRegisters:
      if (complete) {
        FLastResult = FReadResult;
        if (Registers != nullptr) Registers->StoreAnswer(FLastResult);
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
      if (complete && Configurator != nullptr) Configurator->AcceptAnswer(FReadResult, fc);
      break;
    case TReqPurpose::rpConsole:
    case TReqPurpose::rpConfigWrite:
      break;
  }
}

void TQue::HandleWrongDevice(std::size_t index, const TBytes& body) {
  TPack& pack = FRequests[index];
  const TReqPurpose purpose = pack.Purpose;
  const std::uint8_t second = body.size() > 1 ? body[1] : 0;
  if (second == kAskAgain) {
    // Back to new in its place: a later send step transmits it as a first transmission.
    pack.TransId = NewTransId();
    pack.SendTime = static_cast<std::int64_t>(FClock.NowMs());
    pack.Attempts = 0;
    pack.State = TPackState::psNew;
    return;
  }
  FWindow.SetIndicator(colors::Red);
  if (second == kRefused) {
    Remove(index);
    if (purpose == TReqPurpose::rpPing && FWindow.IsPingTicked()) Ping();
    return;
  }
  ++FUnDef;
  ShowCounters();
  LogError(HexDump(body) + " on fnc=" + FunctionCodeText(pack.Pdu));
  Remove(index);
  MoveOn(purpose);
}

void TQue::RemoveAnswered(std::uint64_t key) {
  const auto answered = std::find_if(FRequests.begin(), FRequests.end(), [&](const TPack& r) {
    return r.Key == key && r.State == TPackState::psAnswered;
  });
  if (answered != FRequests.end()) Remove(static_cast<std::size_t>(answered - FRequests.begin()));
}

}  // namespace vorbel
