// Fuzzes the serial receive side: the frame rules over arbitrary RTU and ASCII buffers, the
// request frames of both framings, and the serial I/O thread's receive step as chunks, silences
// and requests come in. The thread takes an RTU answer when its buffer ends in a matching CRC, and
// an ASCII packet when only hexadecimal digits in pairs stand between ":" and the line end and
// their last byte is the LRC; both tests must say the same as the rules said plainly and the
// properties of the check sums, and every frame the queue builds must pass them. The search for
// an RTU answer behind noise is fuzzed as the bytes come in, alone and inside the receive step,
// which must leave no complete answer behind and lose no byte that the rules keep.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/unit_frame.h"
#include "engine/unit_utils.h"
#include "fuzz_check.h"
#include "links/ascii_answer.h"
#include "links/rtu_answer.h"
#include "links/serial_receive.h"
#include "links/silent_answer.h"

namespace {

using namespace vorbel;

bool IsUpperHexDigit(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The test of the thread on a whole RTU buffer: its last two bytes, low byte first, are the CRC
// of the bytes before them. A CRC appended that way makes the CRC of the whole buffer 0, and only
// then, so both tests agree on every buffer.
void CheckRtuBuffer(const TBytes& buffer) {
  if (buffer.size() < 2) return;
  const std::size_t n = buffer.size();
  const auto received = static_cast<std::uint16_t>(buffer[n - 1] * 256 + buffer[n - 2]);
  const TBytes frame(buffer.begin(), buffer.end() - 2);
  VORBEL_FUZZ_CHECK((received == Crc16(frame)) == (Crc16(buffer) == 0));
}

bool IsHexDigit(std::uint8_t c) {
  return IsUpperHexDigit(c) || (c >= 'a' && c <= 'f');
}

// The ASCII packet rule on any buffer, against the rule said plainly: the packet begins at a ":"
// with no other ":" behind it before the first line end; it is good when only hexadecimal digits
// in pairs, at least one, stand between ":" and CR LF, and (with the check) the bytes add up to
// 0 modulo 256, the LRC being the last. Its bytes are exactly the valid pairs of the text.
void CheckAsciiBuffer(const TBytes& buffer, bool noCheck) {
  const std::optional<TAsciiPacket> packet = FindAsciiPacket(buffer, noCheck);
  const auto firstColon = std::find(buffer.begin(), buffer.end(), ':');
  VORBEL_FUZZ_CHECK(packet.has_value() == (firstColon != buffer.end()));
  if (!packet) return;
  const std::size_t start = packet->Start;
  VORBEL_FUZZ_CHECK(start < buffer.size() && buffer[start] == ':');
  VORBEL_FUZZ_CHECK(start >= static_cast<std::size_t>(firstColon - buffer.begin()));
  const std::size_t textEnd = packet->End == 0 ? buffer.size() : packet->End - 2;
  VORBEL_FUZZ_CHECK(textEnd >= start + 1 && textEnd <= buffer.size());
  const std::string text(buffer.begin() + static_cast<std::ptrdiff_t>(start) + 1,
                         buffer.begin() + static_cast<std::ptrdiff_t>(textEnd));
  VORBEL_FUZZ_CHECK(text.find(':') == std::string::npos);
  VORBEL_FUZZ_CHECK(text.find("\r\n") == std::string::npos);
  // No line end anywhere behind the first ":" until the packet's own.
  const std::string fromFirst(firstColon, buffer.begin() + static_cast<std::ptrdiff_t>(textEnd));
  VORBEL_FUZZ_CHECK(fromFirst.find("\r\n") == std::string::npos);
  if (packet->End == 0) {
    VORBEL_FUZZ_CHECK(!packet->Valid && packet->Bytes.empty());
    return;
  }
  VORBEL_FUZZ_CHECK(buffer[packet->End - 2] == '\r' && buffer[packet->End - 1] == '\n');
  VORBEL_FUZZ_CHECK(packet->Bytes == HexToBytes(text));
  std::size_t pairs = 0;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    if (HexDigitValue(text[i]) >= 0 && HexDigitValue(text[i + 1]) >= 0) ++pairs;
  }
  VORBEL_FUZZ_CHECK(packet->Bytes.size() == pairs);
  const bool digitsOnly = std::all_of(
      text.begin(), text.end(), [](char c) { return IsHexDigit(static_cast<std::uint8_t>(c)); });
  const bool shape = !text.empty() && text.size() % 2 == 0 && digitsOnly;
  // The LRC test: the last byte is the LRC of the bytes before it; the bytes then add up to 0.
  VORBEL_FUZZ_CHECK(packet->Valid == (shape && (noCheck || Lrc(packet->Bytes) == 0)));
}

void CheckRequestFrames(const TBytes& addr, const TBytes& pdu) {
  TPack pack;
  pack.Addr = addr;
  pack.Pdu = pdu;
  TBytes body = addr;
  body.insert(body.end(), pdu.begin(), pdu.end());

  const TBytes rtu = BuildFrame(pack, {true, false, false});
  VORBEL_FUZZ_CHECK(rtu.size() == body.size() + 2);
  VORBEL_FUZZ_CHECK(Crc16(rtu) == 0);
  VORBEL_FUZZ_CHECK(TBytes(rtu.begin(), rtu.end() - 2) == body);
  CheckRtuBuffer(rtu);
  VORBEL_FUZZ_CHECK(BuildFrame(pack, {true, false, true}) == body);

  for (const bool noCrc : {false, true}) {
    const TBytes ascii = BuildFrame(pack, {true, true, noCrc});
    VORBEL_FUZZ_CHECK(ascii.size() >= 3 && ascii.front() == ':');
    VORBEL_FUZZ_CHECK(ascii[ascii.size() - 2] == '\r' && ascii.back() == '\n');
    const std::string text(ascii.begin() + 1, ascii.end() - 2);
    for (const char c : text)
      VORBEL_FUZZ_CHECK(IsUpperHexDigit(static_cast<std::uint8_t>(c)));
    const TBytes decoded = HexToBytes(text);
    VORBEL_FUZZ_CHECK(HexDump(decoded, THexStyle::Packed) == text);
    if (noCrc) {
      VORBEL_FUZZ_CHECK(decoded == body);
    } else {
      VORBEL_FUZZ_CHECK(decoded.size() == body.size() + 1);
      VORBEL_FUZZ_CHECK(TBytes(decoded.begin(), decoded.end() - 1) == body);
      VORBEL_FUZZ_CHECK(Lrc(decoded) == 0);
    }
    // Without the LRC an empty request (a console line without digits) is ":" CR LF alone, which
    // is no packet to take.
    const std::optional<TAsciiPacket> packet = FindAsciiPacket(ascii, noCrc);
    VORBEL_FUZZ_CHECK(packet && packet->Start == 0 && packet->End == ascii.size() &&
                      packet->Bytes == decoded && packet->Valid == !decoded.empty());
  }
}

// The I/O thread's search for an RTU answer as the bytes come in, chunk by chunk: each search
// skips the answers that ended within the bytes searched before, and must find what a search of
// the whole buffer finds; a span found lies within the buffer and ends in its CRC.
void CheckRtuSearch(FuzzedDataProvider& input) {
  const TBytes request = fuzz::TakeBytes(input, 2);
  TBytes buffer;
  while (input.remaining_bytes() > 0) {
    const std::size_t tested = buffer.size();
    const TBytes chunk =
        input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(1, 16));
    buffer.insert(buffer.end(), chunk.begin(), chunk.end());
    const std::optional<TRtuAnswerSpan> found = FindRtuAnswer(buffer, tested, request);
    VORBEL_FUZZ_CHECK(found == FindRtuAnswer(buffer, 0, request));
    if (!found) continue;
    VORBEL_FUZZ_CHECK(found->Length >= 3 && found->Start + found->Length <= buffer.size());
    VORBEL_FUZZ_CHECK(found->Start == 0 || (buffer[found->Start] == request[0] &&
                                            (buffer[found->Start + 1] & 0x7F) == request[1]));
    const auto start = buffer.begin() + static_cast<std::ptrdiff_t>(found->Start);
    VORBEL_FUZZ_CHECK(Crc16(TBytes(start, start + static_cast<std::ptrdiff_t>(found->Length))) ==
                      0);
    return;
  }
}

// Whether the bytes end in these.
bool EndsWith(const TBytes& bytes, std::span<const std::uint8_t> tail) {
  return tail.size() <= bytes.size() &&
         std::equal(tail.begin(), tail.end(),
                    bytes.end() - static_cast<std::ptrdiff_t>(tail.size()));
}

// The serial I/O thread's receive step as the line runs: a request goes out (the buffer is
// emptied and its answer awaited), the line falls silent for longer than an answer's silence
// (and the thread's loop may look at the buffer then), or a chunk of bytes comes. Checked against
// the rules said plainly:
// - the buffer is always the tail of what it held and the chunk: bytes leave it only at its front;
// - the caption mark comes exactly with a silence before bytes on an RTU line;
// - while an answer is awaited, an RTU line drops no byte but with the answer or at a silence
//   without the check, and leaves no complete answer in the buffer: an answer is found at the
//   chunk that completes it, where a search of the whole buffer finds it;
// - without the check, the answers are exactly the runs of bytes between silences, without their
//   last two, when more than two came;
// - an ASCII answer has its LRC (unless unchecked) and leaves the buffer up to the first line end
//   behind the first ":"; a chunk that ends no packet leaves no complete packet behind;
// - while nothing is awaited, the buffer holds at most the longest frame.
void CheckReceiveSteps(FuzzedDataProvider& input) {
  const int line = input.ConsumeIntegralInRange<int>(0, 3);
  TChunkContext context{.Ascii = line >= 2, .NoCheck = line % 2 == 1};
  const TBytes request = fuzz::TakeBytes(input, 8);
  context.Request = request;
  const std::size_t longest = LongestSerialFrame(context.Ascii);
  TBytes buffer;
  TBytes sinceSilence;  // without the check: the bytes since the latest silence
  bool awaiting = true;
  bool silent = false;
  while (input.remaining_bytes() > 0) {
    const int event = input.ConsumeIntegralInRange<int>(0, 7);
    if (event == 0) {
      buffer.clear();
      sinceSilence.clear();
      awaiting = true;
      silent = false;
      continue;
    }
    if (event == 1) {
      silent = true;
      const bool loopLooks = input.ConsumeBool();
      if (context.Ascii || !context.NoCheck || !loopLooks) continue;
      const std::optional<TBytes> frame = SilentRtuAnswer(buffer);
      VORBEL_FUZZ_CHECK(frame.has_value() == (buffer.size() > 2));
      if (!frame) continue;
      VORBEL_FUZZ_CHECK(TBytes(sinceSilence.begin(), sinceSilence.end() - 2) == *frame);
      buffer.clear();
      sinceSilence.clear();
      awaiting = false;
      continue;
    }
    const TBytes chunk =
        input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(1, 32));
    if (chunk.empty()) break;
    TBytes all = buffer;
    all.insert(all.end(), chunk.begin(), chunk.end());
    context.SilenceBefore = silent;
    context.Awaiting = awaiting;
    const TSerialReceipt receipt = ReceiveChunk(buffer, chunk, context);
    silent = false;

    VORBEL_FUZZ_CHECK(EndsWith(all, buffer));
    VORBEL_FUZZ_CHECK(receipt.SilenceMark == (!context.Ascii && context.SilenceBefore));
    VORBEL_FUZZ_CHECK(!receipt.InvalidPacket || (context.Ascii && !receipt.Frame));
    const bool trimmed = (!awaiting || receipt.Frame) && all.size() > longest;
    if (receipt.Frame) awaiting = false;
    if (!awaiting) VORBEL_FUZZ_CHECK(buffer.size() <= longest);

    if (!context.Ascii && context.NoCheck) {
      std::optional<TBytes> expected;
      if (context.SilenceBefore) {
        if (sinceSilence.size() > 2)
          expected = TBytes(sinceSilence.begin(), sinceSilence.end() - 2);
        sinceSilence.clear();
      }
      sinceSilence.insert(sinceSilence.end(), chunk.begin(), chunk.end());
      if (!awaiting && sinceSilence.size() > longest)
        sinceSilence.erase(sinceSilence.begin(),
                           sinceSilence.end() - static_cast<std::ptrdiff_t>(longest));
      VORBEL_FUZZ_CHECK(receipt.Frame == expected);
      VORBEL_FUZZ_CHECK(buffer == sinceSilence);
    } else if (!context.Ascii) {
      if (receipt.Frame) {
        VORBEL_FUZZ_CHECK(buffer.empty());
        const TBytes answer = [&] {
          TBytes withCrc = *receipt.Frame;
          const std::uint16_t crc = Crc16(withCrc);
          withCrc.push_back(static_cast<std::uint8_t>(crc & 0xFF));
          withCrc.push_back(static_cast<std::uint8_t>(crc >> 8));
          return withCrc;
        }();
        VORBEL_FUZZ_CHECK(std::search(all.begin(), all.end(), answer.begin(), answer.end()) !=
                          all.end());
        if (context.Awaiting) {
          const std::optional<TRtuAnswerSpan> whole = FindRtuAnswer(all, 0, request);
          VORBEL_FUZZ_CHECK(whole && whole->Length == answer.size() &&
                            std::equal(answer.begin(), answer.end(),
                                       all.begin() + static_cast<std::ptrdiff_t>(whole->Start)));
        }
      } else if (context.Awaiting) {
        VORBEL_FUZZ_CHECK(buffer == all);
        VORBEL_FUZZ_CHECK(!FindRtuAnswer(buffer, 0, request));
      }
    } else {
      const auto colon = std::find(all.begin(), all.end(), ':');
      static constexpr std::uint8_t kLineEnd[] = {'\r', '\n'};
      const auto lineEnd = std::search(colon, all.end(), std::begin(kLineEnd), std::end(kLineEnd));
      const bool complete = colon != all.end() && lineEnd != all.end();
      VORBEL_FUZZ_CHECK((receipt.Frame || receipt.InvalidPacket) == complete);
      if (receipt.Frame) {
        VORBEL_FUZZ_CHECK(!receipt.Frame->empty());
        VORBEL_FUZZ_CHECK(context.NoCheck || Lrc(*receipt.Frame) == 0);
      }
      if (!trimmed) {
        if (complete)
          VORBEL_FUZZ_CHECK(buffer == TBytes(lineEnd + 2, all.end()));
        else if (colon == all.end())
          VORBEL_FUZZ_CHECK(buffer == all);
        else
          VORBEL_FUZZ_CHECK(!buffer.empty() && buffer.front() == ':');
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  switch (input.ConsumeIntegralInRange<int>(0, 4)) {
    case 0:
      CheckRtuBuffer(input.ConsumeRemainingBytes<std::uint8_t>());
      break;
    case 1: {
      const bool noCheck = input.ConsumeBool();
      CheckAsciiBuffer(input.ConsumeRemainingBytes<std::uint8_t>(), noCheck);
      break;
    }
    case 2: {
      const TBytes addr = fuzz::TakeBytes(input, 2);
      CheckRequestFrames(addr, input.ConsumeRemainingBytes<std::uint8_t>());
      break;
    }
    case 3:
      CheckRtuSearch(input);
      break;
    case 4:
      CheckReceiveSteps(input);
      break;
  }
  return 0;
}
