/*
 * Checks how a request becomes the bytes on the line and how a TCP answer is taken apart again.
 * BuildFrame joins Addr and Pdu and wraps them by the framing: checksum bytes for RTU, a colon,
 * hexadecimal text and line end for ASCII, a six-byte header for TCP. For TCP it also writes that
 * header back into the request, so a repeat with a new id needs a new call. UnwrapTcpAnswer goes
 * the other way and yields the id and the body, or nothing when the header is incomplete. Two
 * tables drive most of the cases, and the last test joins both directions.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "engine/unit_frame.h"

namespace vorbel {
namespace {

// The length comes from the view, so no closing zero gets into the expected frame.
TBytes Text(std::string_view text) {
  return TBytes(text.begin(), text.end());
}

constexpr TFraming kRtu{.Serial = true, .Ascii = false, .NoCRC = false};
constexpr TFraming kRtuNoCrc{.Serial = true, .Ascii = false, .NoCRC = true};
constexpr TFraming kAscii{.Serial = true, .Ascii = true, .NoCRC = false};
constexpr TFraming kAsciiNoCrc{.Serial = true, .Ascii = true, .NoCRC = true};
// The defaults mean TCP: Serial is off, and the other two flags then have no effect.
constexpr TFraming kTcp{};

// Reads ten registers from address 0. The unit identifier is absent, as it travels in Addr.
const TBytes kRead10{0x03, 0x00, 0x00, 0x00, 0x0A};

// One request and the exact frame expected for it. Name also becomes the test's name, so it must
// be unique and hold only letters, digits and underscores.
struct TFrameRow {
  const char* Name;
  TFraming Framing;
  TBytes Addr;
  TBytes Pdu;
  std::uint16_t TransId;
  TBytes Frame;
  // GoogleTest finds this by the argument's type and prints the name in place of a dump of the
  // fields.
  friend void PrintTo(const TFrameRow& row, std::ostream* os) { *os << row.Name; }
};

class Frames : public testing::TestWithParam<TFrameRow> {};

TEST_P(Frames, BytesOnTheLine) {
  const auto& row = GetParam();
  TPack pack;
  pack.Addr = row.Addr;
  pack.Pdu = row.Pdu;
  pack.TransId = row.TransId;
  EXPECT_EQ(BuildFrame(pack, row.Framing), row.Frame);
}

// The RTU checksum goes out low byte first. The ASCII one is the negated sum: 01 + 03 + 0A = 0E,
// and 100h - 0Eh = F2h. With no bytes at all the CRC keeps its start value FFFF and the sum stays
// 00, so such a request still gives a frame, except in RTU without CRC, where nothing is left to
// send.
INSTANTIATE_TEST_SUITE_P(
    Requests, Frames,
    testing::Values(
        TFrameRow{"rtu_01030000000AC5CD",
                  kRtu,
                  {0x01},
                  kRead10,
                  0,
                  {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD}},
        TFrameRow{"rtu_nocrc_01030000000A",
                  kRtuNoCrc,
                  {0x01},
                  kRead10,
                  0,
                  {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}},
        TFrameRow{"ascii_01030000000AF2", kAscii, {0x01}, kRead10, 0, Text(":01030000000AF2\r\n")},
        TFrameRow{
            "ascii_nocrc_01030000000A", kAsciiNoCrc, {0x01}, kRead10, 0, Text(":01030000000A\r\n")},
        TFrameRow{"tcp_000000000006_01030000000A",
                  kTcp,
                  {0x01},
                  kRead10,
                  0,
                  {0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}},
        // A console request has no Addr: its first typed byte takes the unit identifier's place.
        TFrameRow{"tcp_console_tid5_000500000006_01030000000A",
                  kTcp,
                  {},
                  {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A},
                  5,
                  {0x00, 0x05, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}},
        TFrameRow{"tcp_tid_high_byte_first_1234",
                  kTcp,
                  {0x11},
                  {0x00},
                  0x1234,
                  {0x12, 0x34, 0x00, 0x00, 0x00, 0x02, 0x11, 0x00}},
        TFrameRow{"tcp_ignores_ascii_and_nocrc",
                  {.Serial = false, .Ascii = true, .NoCRC = true},
                  {0x01},
                  kRead10,
                  0,
                  {0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}},
        TFrameRow{"rtu_ping00_11000DE0", kRtu, {0x11}, {0x00}, 0, {0x11, 0x00, 0x0D, 0xE0}},
        TFrameRow{"rtu_ping03_110300000001869A",
                  kRtu,
                  {0x11},
                  {0x03, 0x00, 0x00, 0x00, 0x01},
                  0,
                  {0x11, 0x03, 0x00, 0x00, 0x00, 0x01, 0x86, 0x9A}},
        TFrameRow{"ascii_console_no_addr", kAscii, {}, {0x11, 0x00}, 0, Text(":1100EF\r\n")},
        // A console line without hexadecimal digits leaves both Addr and Pdu empty.
        TFrameRow{"rtu_empty_FFFF", kRtu, {}, {}, 0, {0xFF, 0xFF}},
        TFrameRow{"rtu_nocrc_empty", kRtuNoCrc, {}, {}, 0, {}},
        TFrameRow{"ascii_empty_00", kAscii, {}, {}, 0, Text(":00\r\n")},
        TFrameRow{"ascii_nocrc_empty", kAsciiNoCrc, {}, {}, 0, Text(":\r\n")},
        TFrameRow{"tcp_empty_length_0", kTcp, {}, {}, 7, {0x00, 0x07, 0x00, 0x00, 0x00, 0x00}}),
    [](const auto& row) { return std::string(row.param.Name); });

TEST(BuildFrame, TcpWritesTransIdAndLengthIntoTheHeaderOfEveryTransmission) {
  TPack pack;
  pack.Addr = {0x01};
  pack.Pdu = kRead10;
  pack.Header = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};  // stale bytes of no transmission
  // The id steps from 00FF to 0100 further down, so both of its bytes change and a header left
  // over from the first call would show.
  pack.TransId = 0x00FF;
  const TBytes first = BuildFrame(pack, kTcp);
  // The length counts what follows the header: one byte of Addr and five of Pdu.
  EXPECT_EQ(pack.Header, (std::array<std::uint8_t, 6>{0x00, 0xFF, 0x00, 0x00, 0x00, 0x06}));

  pack.TransId = 0x0100;  // the queue's new id for the repeat
  const TBytes repeat = BuildFrame(pack, kTcp);
  EXPECT_EQ(pack.Header, (std::array<std::uint8_t, 6>{0x01, 0x00, 0x00, 0x00, 0x00, 0x06}));
  EXPECT_EQ(TBytes(repeat.begin(), repeat.begin() + 6),
            TBytes(pack.Header.begin(), pack.Header.end()));
  // Behind the header the repeat is byte for byte the first request.
  EXPECT_EQ(TBytes(first.begin() + 6, first.end()), TBytes(repeat.begin() + 6, repeat.end()));
}

TEST(BuildFrame, SerialLeavesTheRequestAlone) {
  for (const TFraming& framing : {kRtu, kRtuNoCrc, kAscii, kAsciiNoCrc}) {
    TPack pack;
    pack.Addr = {0x01};
    pack.Pdu = kRead10;
    // A nonzero id, so a header written by mistake would differ from the zeros expected below.
    pack.TransId = 0x1234;
    BuildFrame(pack, framing);
    EXPECT_EQ(pack.Header, (std::array<std::uint8_t, 6>{}));
    EXPECT_EQ(pack.Addr, TBytes{0x01});
    EXPECT_EQ(pack.Pdu, kRead10);
  }
}

TEST(BuildFrame, TcpLengthFieldWrapsAtSixteenBitsButEveryByteIsSent) {
  TPack pack;
  pack.Addr = {0x01};
  // The field holds only 16 bits: 65538 - 65536 = 2. The frame itself is not cut to that length.
  pack.Pdu = TBytes(65535 + 2, 0x00);  // Addr + Pdu = 65538 bytes, length field 2
  const TBytes frame = BuildFrame(pack, kTcp);
  EXPECT_EQ(pack.Header[4], 0x00);
  EXPECT_EQ(pack.Header[5], 0x02);
  EXPECT_EQ(frame.size(), kTcpHeaderSize + 65538);
}

// An answer frame with the id and body expected from it. When TransId is empty, Body is not
// compared.
struct TUnwrapRow {
  const char* Name;
  TBytes Frame;
  std::optional<std::uint16_t> TransId;  // nothing: not an answer
  TBytes Body;
  friend void PrintTo(const TUnwrapRow& row, std::ostream* os) { *os << row.Name; }
};

class TcpAnswers : public testing::TestWithParam<TUnwrapRow> {};

TEST_P(TcpAnswers, Unwrap) {
  const auto& row = GetParam();
  const auto answer = UnwrapTcpAnswer(row.Frame);
  // Must stop the test on a mismatch, since the lines below read both optionals once an answer is
  // there.
  ASSERT_EQ(answer.has_value(), row.TransId.has_value());
  if (!answer) return;
  EXPECT_EQ(answer->TransId, *row.TransId);
  EXPECT_EQ(TBytes(answer->Body.begin(), answer->Body.end()), row.Body);
}

// Six bytes are the least that make an answer, even with an empty body. The body is the shorter of
// the announced and the received length: 99 behind an announced 2 is dropped, while an announced
// FFFF yields just the two bytes that came.
INSTANTIATE_TEST_SUITE_P(
    Frames, TcpAnswers,
    testing::Values(TUnwrapRow{"empty", {}, std::nullopt, {}},
                    TUnwrapRow{"five_bytes", {0x00, 0x01, 0x00, 0x00, 0x00}, std::nullopt, {}},
                    TUnwrapRow{"header_only", {0x00, 0x01, 0x00, 0x00, 0x00, 0x00}, 0x0001, {}},
                    TUnwrapRow{"read_answer_ABCD_00000005_0103020102",
                               {0xAB, 0xCD, 0x00, 0x00, 0x00, 0x05, 0x01, 0x03, 0x02, 0x01, 0x02},
                               0xABCD,
                               {0x01, 0x03, 0x02, 0x01, 0x02}},
                    TUnwrapRow{"longer_than_announced",
                               {0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x11, 0x00, 0x99},
                               0x0002,
                               {0x11, 0x00}},
                    TUnwrapRow{"shorter_than_announced",
                               {0x00, 0x03, 0x00, 0x00, 0xFF, 0xFF, 0x11, 0x00},
                               0x0003,
                               {0x11, 0x00}},
                    TUnwrapRow{"protocol_id_not_looked_at",
                               {0x00, 0x04, 0x12, 0x34, 0x00, 0x01, 0x11},
                               0x0004,
                               {0x11}}),
    [](const auto& row) { return std::string(row.param.Name); });

TEST(UnwrapTcpAnswer, GivesBackWhatBuildFrameSent) {
  TPack pack;
  pack.Addr = {0x07};
  pack.Pdu = {0x10, 0x00, 0x01, 0x00, 0x01, 0x02, 0xBE, 0xEF};
  // The highest id, with both bytes set, checks that neither is lost on the way.
  pack.TransId = 0xFFFF;
  const TBytes frame = BuildFrame(pack, kTcp);
  const auto answer = UnwrapTcpAnswer(frame);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->TransId, 0xFFFF);
  // The body comes back with the unit identifier in front, so the expected value is Addr followed
  // by Pdu.
  TBytes body = pack.Addr;
  body.insert(body.end(), pack.Pdu.begin(), pack.Pdu.end());
  EXPECT_EQ(TBytes(answer->Body.begin(), answer->Body.end()), body);
}

}  // namespace
}  // namespace vorbel
