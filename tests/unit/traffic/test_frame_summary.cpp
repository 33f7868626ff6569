/*
 * Turns Modbus PDUs and lines of the error page into the short texts an operator reads, and
 * compares them with the expected wording. A PDU goes through DecodePdu together with its
 * direction, since the same bytes mean different things in a request and in an answer, and
 * PduSummary then words the result. Exception wording comes from a shared table of message texts,
 * which SetMessageTexts replaces and ResetMessageTexts returns to the built-in ones. The tests
 * therefore reset the table before they depend on it, and the one that replaces it resets it again
 * at its end.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/unit_messages.h"
#include "engine/unit_utils.h"
#include "traffic/exception_text.h"
#include "traffic/frame_summary.h"
#include "traffic/pdu_meaning.h"

namespace vorbel {
namespace {

// The bytes followed by that many zero bytes.
TBytes Padded(TBytes bytes, std::size_t zeros) {
  // The argument is a copy, so the caller's bytes stay as they were. Padding {0x03, 20} with 20
  // zeros gives an answer whose byte count agrees with its data.
  bytes.resize(bytes.size() + zeros, 0);
  return bytes;
}

// The direction selects the wording: 06 00 05 00 2A is "write 06h 0005=002Ah" going out and "echo
// 0005=002Ah" coming in.
constexpr auto kOut = TFrameDirection::fdOut;
constexpr auto kIn = TFrameDirection::fdIn;

struct TSummaryRow {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* Name;
  TFrameDirection Direction;
  TBytes Pdu;  // function code and data
  // Compared whole, so spacing, digit width and the "h" suffix all count.
  std::string Summary;
  // GoogleTest finds this through the argument's type and prints the row's name; without it a
  // failure would show the struct as raw bytes.
  friend void PrintTo(const TSummaryRow& row, std::ostream* os) { *os << row.Name; }
};

class Summaries : public testing::TestWithParam<TSummaryRow> {
 protected:
  // The exception rows expect the built-in texts, which another test in the same process may have
  // replaced.
  void SetUp() override { ResetMessageTexts(); }
};

TEST_P(Summaries, AsTheMonitorShowsThem) {
  const auto& row = GetParam();
  EXPECT_EQ(PduSummary(DecodePdu(row.Pdu, row.Direction)), row.Summary);
}

// Numbers are big-endian, so a count of 07 D0 is 2000. A PDU too short for its fixed fields is
// "incomplete", while a read answer with fewer data bytes than its count says keeps the count and
// adds what is present: 03 04 12 34 announces 4 and carries 2. In an answer the top bit marks an
// exception and is taken off the function, so a lone 83 is reported as function 03h. In an
// identification answer FF after the conformity byte means that more objects follow, and the next
// byte is where to go on.
INSTANTIATE_TEST_SUITE_P(
    Functions, Summaries,
    testing::Values(
        TSummaryRow{"empty", kOut, {}, "empty"}, TSummaryRow{"ping_00", kOut, {0x00}, "ping 00h"},
        TSummaryRow{"ping_answer_00", kIn, {0x00}, "answer 00h"},
        TSummaryRow{"read_03", kOut, {0x03, 0x00, 0x64, 0x00, 0x0A}, "read 03h 0064h×10"},
        TSummaryRow{
            "read_01_high_address", kOut, {0x01, 0xFF, 0xFF, 0x07, 0xD0}, "read 01h FFFFh×2000"},
        TSummaryRow{"read_04_short", kOut, {0x04, 0x00, 0x64, 0x00}, "function 04h, incomplete"},
        TSummaryRow{"answer_03_20_bytes", kIn, Padded({0x03, 20}, 20), "answer 03h 20 bytes"},
        TSummaryRow{"answer_02_1_byte", kIn, {0x02, 0x01, 0x05}, "answer 02h 1 byte"},
        TSummaryRow{"answer_03_shorter_than_count",
                    kIn,
                    {0x03, 0x04, 0x12, 0x34},
                    "answer 03h 4 bytes, only 2 present"},
        TSummaryRow{"answer_03_without_count", kIn, {0x03}, "function 03h, incomplete"},
        TSummaryRow{"write_05", kOut, {0x05, 0x00, 0x05, 0xFF, 0x00}, "write 05h 0005=FF00h"},
        TSummaryRow{"write_06", kOut, {0x06, 0x00, 0x05, 0x00, 0x2A}, "write 06h 0005=002Ah"},
        TSummaryRow{"echo_06", kIn, {0x06, 0x00, 0x05, 0x00, 0x2A}, "echo 0005=002Ah"},
        TSummaryRow{"echo_06_short", kIn, {0x06, 0x00, 0x05, 0x00}, "function 06h, incomplete"},
        TSummaryRow{"write_10",
                    kOut,
                    {0x10, 0x00, 0x64, 0x00, 0x02, 0x04, 0, 1, 0, 2},
                    "write 10h 0064h×2"},
        TSummaryRow{"write_0F",
                    kOut,
                    {0x0F, 0x00, 0x13, 0x00, 0x0A, 0x02, 0xCD, 0x01},
                    "write 0Fh 0013h×10"},
        TSummaryRow{"echo_10", kIn, {0x10, 0x00, 0x64, 0x00, 0x02}, "echo 0064h×2"},
        TSummaryRow{
            "diagnostics_08", kOut, {0x08, 0x00, 0x00, 0x12, 0x34}, "diagnostics 08h 0000h"},
        TSummaryRow{
            "diagnostics_answer_08", kIn, {0x08, 0x00, 0x0B, 0x00, 0x07}, "answer 08h 000Bh"},
        TSummaryRow{"server_id_11", kOut, {0x11}, "server id 11h"},
        TSummaryRow{
            "server_id_answer_11", kIn, {0x11, 0x03, 0x0A, 0xFF, 0x00}, "answer 11h 3 bytes"},
        TSummaryRow{"mask_write_16",
                    kOut,
                    {0x16, 0x00, 0x04, 0x00, 0xF2, 0x00, 0x25},
                    "mask write 16h 0004 and 00F2h or 0025h"},
        TSummaryRow{"mask_echo_16",
                    kIn,
                    {0x16, 0x00, 0x04, 0x00, 0xF2, 0x00, 0x25},
                    "echo 0004 and 00F2h or 0025h"},
        TSummaryRow{"read_write_17",
                    kOut,
                    {0x17, 0x00, 0x03, 0x00, 0x06, 0x00, 0x0E, 0x00, 0x03, 0x06, 0, 1, 0, 2, 0, 3},
                    "read 17h 0003h×6 write 000Eh×3"},
        TSummaryRow{"read_write_answer_17", kIn, {0x17, 0x04, 0, 1, 0, 2}, "answer 17h 4 bytes"},
        TSummaryRow{"identification_2B",
                    kOut,
                    {0x2B, 0x0E, 0x01, 0x00},
                    "identification 2Bh/0Eh basic from 00h"},
        TSummaryRow{"identification_answer_more",
                    kIn,
                    {0x2B, 0x0E, 0x02, 0x82, 0xFF, 0x03, 0x02, 0x01, 0x01, 'A', 0x02, 0x01, 'B'},
                    "answer 2Bh/0Eh 2 objects, more from 03h"},
        TSummaryRow{"identification_answer_last",
                    kIn,
                    {0x2B, 0x0E, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 'V'},
                    "answer 2Bh/0Eh 1 object"},
        TSummaryRow{"encapsulated_other_mei", kOut, {0x2B, 0x0D, 0x00}, "function 2Bh/0Dh"},
        TSummaryRow{"exception_02", kIn, {0x83, 0x02}, "exception 02 недопустимый адрес данных"},
        TSummaryRow{
            "exception_0B", kIn, {0x84, 0x0B}, "exception 0B целевое устройство шлюза не отвечает"},
        TSummaryRow{"exception_without_text", kIn, {0x83, 0x07}, "exception 07"},
        TSummaryRow{"exception_without_code", kIn, {0x83}, "function 03h, incomplete"},
        // A typed console request may hold anything; only answers carry exceptions.
        TSummaryRow{"request_with_exception_flag", kOut, {0x83, 0x02}, "function 83h"},
        TSummaryRow{"unknown_function", kOut, {0x41, 0x01}, "function 41h"}),
    [](const auto& row) { return std::string(row.param.Name); });

// Every code the protocol names has its text, in the operator's language.
TEST(ExceptionTexts, BuiltInAndTranslated) {
  // Used twice: first as texts the built-in ones must differ from, then as the translation loaded
  // into the table. Codes 07 and 09 are not listed.
  const std::vector<std::pair<std::uint8_t, std::string>> english = {
      {0x01, "illegal function"},
      {0x02, "illegal data address"},
      {0x03, "illegal data value"},
      {0x04, "server device failure"},
      {0x05, "acknowledge"},
      {0x06, "server busy"},
      {0x08, "memory parity error"},
      {0x0A, "gateway path unavailable"},
      {0x0B, "gateway target failed to respond"},
  };
  ResetMessageTexts();
  for (const auto& [code, text] : english) {
    SCOPED_TRACE(static_cast<int>(code));
    // An empty text would also differ from the English one, so it needs a check of its own.
    EXPECT_FALSE(ExceptionText(code).empty());
    EXPECT_NE(ExceptionText(code), text);
  }
  // The English lines of the language file, at the message numbers.
  std::vector<std::string> texts(kMessageCount, "-");
  // Pairs with the list above by position, so a code added there needs its message number here at
  // the same place; otherwise the loop below reads past the end of this array.
  const int numbers[] = {msg::IllegalFunction,    msg::IllegalDataAddress,
                         msg::IllegalDataValue,   msg::ServerDeviceFailure,
                         msg::Acknowledge,        msg::ServerBusy,
                         msg::MemoryParityError,  msg::GatewayPathUnavailable,
                         msg::GatewayTargetFailed};
  // The other entries keep "-", so a code looked up under a wrong number fails the comparison.
  for (std::size_t i = 0; i < english.size(); ++i)
    texts[static_cast<std::size_t>(numbers[i])] = english[i].second;
  SetMessageTexts(texts);
  for (const auto& [code, text] : english)
    EXPECT_EQ(ExceptionDescription(code), HexByte(code) + " " + text);
  // A code without a text gives just its two hex digits, with no space after them.
  EXPECT_EQ(ExceptionDescription(0x00), "00");
  EXPECT_EQ(ExceptionDescription(0x07), "07");
  // Later tests in the same process would otherwise see the English texts. A failed EXPECT does
  // not leave the function, so this line still runs.
  ResetMessageTexts();
}

// The error page's exception lines get the monitor's reading as their hint; no other line does.
TEST(ErrorLineHints, ExceptionLinesOnly) {
  // Has to come before the rows are built, because the first one takes its expected hint from the
  // current texts.
  ResetMessageTexts();
  struct TRow {
    const char* Name;
    std::string Line;
    // Empty where the line must get no hint.
    std::string Hint;
  };
  // A hint needs a time stamp followed by exactly two bytes, the first with its top bit set. So 83
  // 02 gets one and 03 02 does not, nor does a lone 83. In 90 07 the code has no text, which
  // leaves only its number in the hint.
  const std::vector<TRow> rows = {
      {"exception", "[20.12.2026 17:30:00] 83 02 ", "exception " + ExceptionDescription(0x02)},
      {"unnamed_code", "[20.12.2026 17:30:00] 90 07 ", "exception 07"},
      {"refused_answer", "[20.12.2026 17:30:00] 01 03 02  on fnc=03", ""},
      {"time_out", "[20.12.2026 17:30:00] Time out 01 on fnc=03 query: 03 00 00 00  01 ", ""},
      {"plain_answer_bytes", "[20.12.2026 17:30:00] 03 02 ", ""},
      {"flag_without_code", "[20.12.2026 17:30:00] 83 ", ""},
      {"no_stamp", "83 02", ""},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(ErrorLineHint(row.Line), row.Hint);
  }
}

}  // namespace
}  // namespace vorbel
