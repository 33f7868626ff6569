// The receive step of the serial I/O thread on its buffer, in each serial framing: the answer a
// chunk completes, what leaves the buffer with it and what stays, the bad ASCII packet, the
// caption's silence mark, and the buffer held to the longest frame while nothing is awaited.
#include "links/serial_receive.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/unit_utils.h"

namespace vorbel {
namespace {

// KeepHexDigits runs first, so the rows can write their bytes in groups with spaces between them.
TBytes Hex(const std::string& hex) {
  return HexToBytes(KeepHexDigits(hex));
}

// Takes each character as one byte: Text("0103") gives the four bytes 30 31 30 33, where Hex("01
// 03") gives two. The ASCII rows need this because the receive buffer holds the characters of a
// packet, not the bytes they spell.
TBytes Text(const std::string& text) {
  return TBytes(text.begin(), text.end());
}

// Appends the CRC with its low byte first, the order in which Modbus RTU sends it. The frame is
// taken by value, so the caller's bytes stay without a check sum.
TBytes WithCrc(TBytes frame) {
  const std::uint16_t crc = Crc16(frame);
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  return frame;
}

TBytes Join(const std::vector<TBytes>& parts) {
  TBytes all;
  for (const TBytes& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The range is half-open: Part(kAnswer, 0, 3) is 01 03 02 and Part(kAnswer, 3, 7) the remaining
// four bytes, two of data and two of CRC. Nothing checks the bounds, so from must not exceed to,
// nor to the size.
TBytes Part(const TBytes& bytes, std::size_t from, std::size_t to) {
  return TBytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// Each value stands for one pair of the Ascii and NoCheck options, which the loop at the end of
// the test works out from it.
enum class TLine { RtuCrc, RtuNoCheck, Ascii, AsciiNoCheck };

// How the chunk comes: after a silence longer than an answer's, and while an answer is awaited.
struct TArrival {
  bool Silence = false;
  // With these defaults a row's {} means the usual case, an awaited answer and no silence before
  // the chunk.
  bool Awaiting = true;
};

// One call of ReceiveChunk: Before is the buffer it starts with, After what must be left in it.
// Frame and Invalid are the two ways a packet can leave the buffer with a result.
struct TRow {
  const char* Name;
  TLine Line;
  TBytes Before;
  TBytes Chunk;
  TArrival Arrival;
  std::optional<TBytes> Frame;
  // No value and an empty value differ here: std::nullopt expects no invalid packet, while
  // TBytes{} expects one that holds no bytes, as for a colon followed directly by the line end.
  std::optional<TBytes> Invalid;
  bool Mark;
  TBytes After;
};

// Every row passes this request. It reads one register of device 1, so a matching answer begins 01
// 03 02, the last being the count of data bytes.
const TBytes kRequest = Hex("01 03 00 00 00 01 84 0A");
const TBytes kAnswer = WithCrc(Hex("01 03 02 00 0A"));
// An RTU answer is expected without its two CRC bytes, while the ASCII rows expect the LRC byte
// still at the end.
const TBytes kAnswerData = Hex("01 03 02 00 0A");
// The LRC is the two's complement of the byte sum: 01 + 03 + 02 + 00 + 01 = 07, which gives F9.
// The rows with a wrong LRC end in F8 instead.
const TBytes kGoodPacket = Text(":0103020001F9\r\n");

TEST(SerialReceive, EachFramingEndsItsAnswerAndKeepsWhatMayBeginTheNext) {
  using enum TLine;
  const TArrival silent{.Silence = true};
  const TArrival idle{.Awaiting = false};
  // The noise is 44 bytes longer than the longest RTU frame, and its two byte values show which
  // end is cut: when idle only the later FF bytes may remain, when awaiting the AA bytes must
  // remain too.
  const TBytes noise = Join({TBytes(44, 0xAA), TBytes(kLongestRtuFrame, 0xFF)});
  // In the rows without check, a silence ends what Before holds, less the last two bytes, whatever
  // their value: 01 03 02 00 0A 39 BB gives the five bytes 01 03 02 00 0A. Two bytes leave no
  // answer, so they are dropped and only the chunk stays.
  const std::vector<TRow> rows{
      {"RTU: the chunk that completes the answer delivers it and empties the buffer",
       RtuCrc,
       Part(kAnswer, 0, 3),
       Part(kAnswer, 3, 7),
       {},
       kAnswerData,
       std::nullopt,
       false,
       {}},
      {"RTU: an incomplete answer stays",
       RtuCrc,
       Hex("01 03"),
       Hex("02 00"),
       {},
       std::nullopt,
       std::nullopt,
       false,
       Hex("01 03 02 00")},
      {"RTU: the noise around the answer leaves with it",
       RtuCrc,
       Hex("00 FF"),
       Join({kAnswer, Hex("00")}),
       {},
       kAnswerData,
       std::nullopt,
       false,
       {}},
      {"RTU: a wrong CRC stays for the time-out line",
       RtuCrc,
       {},
       Hex("01 03 02 00 0A 39 BB"),
       {},
       std::nullopt,
       std::nullopt,
       false,
       Hex("01 03 02 00 0A 39 BB")},
      {"RTU: a silence inside the answer marks the caption and ends nothing",
       RtuCrc,
       Part(kAnswer, 0, 3),
       Part(kAnswer, 3, 7),
       silent,
       kAnswerData,
       std::nullopt,
       true,
       {}},
      {"RTU: a frame that completes while none is awaited is taken",
       RtuCrc,
       {},
       kAnswer,
       idle,
       kAnswerData,
       std::nullopt,
       false,
       {}},
      {"RTU, idle: noise keeps the latest bytes of a longest frame",
       RtuCrc,
       {},
       noise,
       idle,
       std::nullopt,
       std::nullopt,
       false,
       TBytes(kLongestRtuFrame, 0xFF)},
      {"RTU, awaiting: noise is kept whole for the time-out line",
       RtuCrc,
       {},
       noise,
       {},
       std::nullopt,
       std::nullopt,
       false,
       noise},

      {"no check: the silence ends the answer before the chunk, which begins the next", RtuNoCheck,
       Hex("01 03 02 00 0A 39 BB"), Hex("01 03"), silent, kAnswerData, std::nullopt, true,
       Hex("01 03")},
      {"no check: a remnant of two bytes is dropped", RtuNoCheck, Hex("FF FF"), Hex("01"), silent,
       std::nullopt, std::nullopt, true, Hex("01")},
      {"no check: after the loop's delivery the silence only marks",
       RtuNoCheck,
       {},
       Hex("01"),
       silent,
       std::nullopt,
       std::nullopt,
       true,
       Hex("01")},
      {"no check: without a silence even a matching CRC ends nothing",
       RtuNoCheck,
       Part(kAnswer, 0, 3),
       Part(kAnswer, 3, 7),
       {},
       std::nullopt,
       std::nullopt,
       false,
       kAnswer},

      {"ASCII: noise before the colon is dropped",
       Ascii,
       Text("\x11z"),
       Text("z:0103"),
       {},
       std::nullopt,
       std::nullopt,
       false,
       Text(":0103")},
      {"ASCII: without a colon every byte stays",
       Ascii,
       {},
       Text("0103\r\n"),
       {},
       std::nullopt,
       std::nullopt,
       false,
       Text("0103\r\n")},
      {"ASCII: a good packet is delivered with its LRC byte",
       Ascii,
       Text(":01030200"),
       Text("01F9\r\n"),
       {},
       Hex("01 03 02 00 01 F9"),
       std::nullopt,
       false,
       {}},
      {"ASCII: a second packet in the chunk waits for the next",
       Ascii,
       {},
       Join({kGoodPacket, kGoodPacket}),
       {},
       Hex("01 03 02 00 01 F9"),
       std::nullopt,
       false,
       kGoodPacket},
      {"ASCII: a wrong LRC is an invalid packet, removed",
       Ascii,
       {},
       Text(":0103020001F8\r\nx"),
       {},
       std::nullopt,
       Hex("01 03 02 00 01 F8"),
       false,
       Text("x")},
      {"ASCII: nothing between colon and line end",
       Ascii,
       {},
       Text(":\r\n"),
       {},
       std::nullopt,
       TBytes{},
       false,
       {}},
      {"ASCII without the check: the bytes unchecked, LRC byte included",
       AsciiNoCheck,
       {},
       Text(":0103020001F8\r\n"),
       {},
       Hex("01 03 02 00 01 F8"),
       std::nullopt,
       false,
       {}},
      {"ASCII: a silence marks nothing",
       Ascii,
       {},
       Text(":01"),
       silent,
       std::nullopt,
       std::nullopt,
       false,
       Text(":01")},
      {"ASCII, idle: noise keeps the latest characters of a longest frame",
       Ascii,
       {},
       Join({Text(std::string(87, 'y')), Text(std::string(kLongestAsciiFrame, 'x'))}),
       idle,
       std::nullopt,
       std::nullopt,
       false,
       Text(std::string(kLongestAsciiFrame, 'x'))},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // ReceiveChunk changes the buffer in place, so each row works on its own copy and no row
    // depends on the one before it.
    TBytes buffer = row.Before;
    const TSerialReceipt receipt =
        ReceiveChunk(buffer, row.Chunk,
                     {.Ascii = row.Line == Ascii || row.Line == AsciiNoCheck,
                      .NoCheck = row.Line == RtuNoCheck || row.Line == AsciiNoCheck,
                      .SilenceBefore = row.Arrival.Silence,
                      .Awaiting = row.Arrival.Awaiting,
                      .Request = kRequest});
    // These are EXPECT checks, so a row that fails still reports all four results and the later
    // rows still run.
    EXPECT_EQ(receipt.Frame, row.Frame);
    EXPECT_EQ(receipt.InvalidPacket, row.Invalid);
    EXPECT_EQ(receipt.SilenceMark, row.Mark);
    EXPECT_EQ(buffer, row.After);
  }
}

}  // namespace
}  // namespace vorbel
