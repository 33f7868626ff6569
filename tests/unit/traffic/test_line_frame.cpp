/*
 * Checks how a frame as it stood on the line is taken apart: FrameBody must give the bytes left
 * once framing and check sum are off, PeekFrame the device, function, exception code and
 * transaction id. One table drives the single test, and each row hands the same shape and line to
 * both functions. Cut-off frames stand among the whole ones, as both functions must then give what
 * is there, or nothing.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "line_frames.h"
#include "traffic/line_frame.h"

namespace vorbel {
namespace {

using test::AsciiFrame;
using test::Chars;
using test::RtuFrame;
using test::TcpFrame;

// The middle flag says that the link works without a check sum; where it is false, an RTU body
// loses the last two bytes and an ASCII body the last one.
constexpr TFrameShape kTcpIn{TLinkKind::lkTcp, false, TFrameDirection::fdIn};
constexpr TFrameShape kRtuOut{TLinkKind::lkRtu, false, TFrameDirection::fdOut};
constexpr TFrameShape kRtuNoCrcOut{TLinkKind::lkRtu, true, TFrameDirection::fdOut};
constexpr TFrameShape kRtuNoCrcIn{TLinkKind::lkRtu, true, TFrameDirection::fdIn};
constexpr TFrameShape kAsciiIn{TLinkKind::lkAscii, false, TFrameDirection::fdIn};
// Unlike an RTU answer without its CRC, an ASCII answer without its LRC loses nothing: ":0103"
// gives 01 03 here, but 01 alone under kAsciiIn.
constexpr TFrameShape kAsciiNoLrcIn{TLinkKind::lkAscii, true, TFrameDirection::fdIn};

const TBytes kAnswer{0x01, 0x03, 0x02, 0x12, 0x34};

struct TFrameRow {
  const char* Name;
  TFrameShape Shape;
  TBytes Line;
  TBytes Body;
  // An empty field means that PeekFrame must report nothing, which is not the same as 0. An
  // exception reply keeps its flag 80h in Function, as 0x83, with the code in Exception.
  std::optional<std::uint8_t> Device;
  std::optional<std::uint8_t> Function;
  std::optional<std::uint8_t> Exception;
  std::optional<std::uint16_t> TransId;
  // GoogleTest finds this by argument-dependent lookup; without it a failing row would be printed
  // as raw bytes.
  friend void PrintTo(const TFrameRow& row, std::ostream* os) { *os << row.Name; }
};

class LineFrames : public testing::TestWithParam<TFrameRow> {};

TEST_P(LineFrames, BodyAndKey) {
  const auto& row = GetParam();
  EXPECT_EQ(FrameBody(row.Shape, row.Line), row.Body);
  const TFrameKey key = PeekFrame(row.Shape, row.Line);
  EXPECT_EQ(key.Device, row.Device);
  EXPECT_EQ(key.Function, row.Function);
  EXPECT_EQ(key.Exception, row.Exception);
  EXPECT_EQ(key.TransId, row.TransId);
}

// The last ASCII byte is taken off by its place, whatever its value: ":01zz03F9" gives 01 03,
// though the LRC of those two is FC. Row names become part of the test names, so they must be
// unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Framings, LineFrames,
    testing::Values(
        TFrameRow{"tcp_answer", kTcpIn, TcpFrame(0x1234, kAnswer), kAnswer, 1, 3, {}, 0x1234},
        // The body ends where the length field says, or where the frame does.
        TFrameRow{"tcp_length_shorter_than_frame",
                  kTcpIn,
                  {0, 7, 0, 0, 0, 2, 0x01, 0x03, 0xAA},
                  {0x01, 0x03},
                  1,
                  3,
                  {},
                  7},
        TFrameRow{"tcp_length_beyond_frame",
                  kTcpIn,
                  {0, 7, 0, 0, 0, 9, 0x01, 0x83, 0x02},
                  {0x01, 0x83, 0x02},
                  1,
                  0x83,
                  2,
                  7},
        TFrameRow{"tcp_header_alone", kTcpIn, {0, 7, 0, 0, 0, 0}, {}, {}, {}, {}, 7},
        TFrameRow{"tcp_shorter_than_header", kTcpIn, {0, 7, 0}, {}, {}, {}, {}, 7},
        TFrameRow{"rtu_crc_taken_off", kRtuOut, RtuFrame(kAnswer), kAnswer, 1, 3, {}, {}},
        TFrameRow{"rtu_exception",
                  kRtuOut,
                  RtuFrame({0x11, 0x83, 0x02}),
                  {0x11, 0x83, 0x02},
                  0x11,
                  0x83,
                  2,
                  {}},
        TFrameRow{"rtu_crc_alone", kRtuOut, {0xFF, 0xFF}, {}, {}, {}, {}, {}},
        // Without the check sum a request goes out bare, and the link takes an answer's last two
        // bytes for the place of its check sum.
        TFrameRow{"rtu_no_crc_request", kRtuNoCrcOut, kAnswer, kAnswer, 1, 3, {}, {}},
        TFrameRow{"rtu_no_crc_answer",
                  kRtuNoCrcIn,
                  {0x01, 0x03, 0x02, 0x12, 0x34, 0x00, 0x00},
                  kAnswer,
                  1,
                  3,
                  {},
                  {}},
        TFrameRow{"ascii_lrc_taken_off", kAsciiIn, AsciiFrame(kAnswer), kAnswer, 1, 3, {}, {}},
        TFrameRow{"ascii_lower_case_exception",
                  kAsciiIn,
                  Chars(":0183027a\r\n"),
                  {0x01, 0x83, 0x02},
                  1,
                  0x83,
                  2,
                  {}},
        // A pair that is not hexadecimal is skipped, as the link reads it.
        TFrameRow{
            "ascii_pair_skipped", kAsciiIn, Chars(":01zz03F9\r\n"), {0x01, 0x03}, 1, 3, {}, {}},
        TFrameRow{"ascii_lrc_alone", kAsciiIn, Chars(":01\r\n"), {}, {}, {}, {}, {}},
        TFrameRow{"ascii_unchecked_keeps_last_byte",
                  kAsciiNoLrcIn,
                  Chars(":0103\r\n"),
                  {0x01, 0x03},
                  1,
                  3,
                  {},
                  {}},
        TFrameRow{"ascii_without_colon", kAsciiIn, Chars("0103F9\r\n"), {}, {}, {}, {}, {}},
        TFrameRow{"ascii_without_line_end", kAsciiIn, Chars(":010302"), {0x01, 0x03}, 1, 3, {}, {}},
        TFrameRow{"nothing", kRtuNoCrcOut, {}, {}, {}, {}, {}, {}}),
    [](const auto& row) { return std::string(row.param.Name); });

}  // namespace
}  // namespace vorbel
