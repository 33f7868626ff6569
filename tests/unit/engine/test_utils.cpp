/*
 * Pins down the byte helpers of the engine: the two checksums, the hex dump, and the way back from
 * typed text to bytes. Most checks run over tables of named rows, and each table feeds one
 * parameterised fixture, so a new row is tried by every test of that fixture. The checksums are
 * also held to their defining properties and to a slow reference CRC, and the hex functions to a
 * full round trip.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>

#include "engine/unit_utils.h"

namespace vorbel {
namespace {

// Going through string_view leaves out the terminating NUL of a literal, so "123456789" gives nine
// bytes.
TBytes Text(std::string_view text) {
  return TBytes(text.begin(), text.end());
}

// The CRC exactly as the line protocol defines it, one bit at a time; the table-driven Crc16
// must agree with it everywhere.
std::uint16_t BitByBitCrc16(const TBytes& bytes) {
  // With no bytes the loop never runs and this start value is the result, as the "empty" row
  // expects.
  std::uint16_t crc = 0xFFFF;
  // The byte is taken by copy because the inner loop shifts it away.
  for (std::uint8_t b : bytes) {
    for (int i = 0; i < 8; ++i) {
      // Compares the lowest bits before either value is shifted; taken after the shift, the
      // decision would belong to the next bit.
      const bool differ = ((b ^ crc) & 1U) != 0;
      crc = static_cast<std::uint16_t>(crc >> 1);
      // A001h is the polynomial 8005h with its bits reversed, which fits a CRC that shifts right.
      if (differ) crc = static_cast<std::uint16_t>(crc ^ 0xA001U);
      b = static_cast<std::uint8_t>(b >> 1);
    }
  }
  return crc;
}

struct TCheckSumRow {
  const char* Name;
  TBytes Bytes;
  std::uint16_t Crc;
  std::uint8_t Lrc;
  // gtest finds this by argument lookup and prints the row's name in place of its raw contents.
  friend void PrintTo(const TCheckSumRow& row, std::ostream* os) { *os << row.Name; }
};

class CheckSums : public testing::TestWithParam<TCheckSumRow> {};

TEST_P(CheckSums, CrcAndLrcOfKnownBytes) {
  const auto& row = GetParam();
  EXPECT_EQ(Crc16(row.Bytes), row.Crc);
  EXPECT_EQ(Lrc(row.Bytes), row.Lrc);
}

// For 01 03 00 00 00 0A the CRC is CDC5h, so C5 goes on first, then CD. With the two bytes swapped
// the remainder would not be zero.
TEST_P(CheckSums, FrameFollowedByItsCrcLowFirstGivesZero) {
  TBytes frame = GetParam().Bytes;
  const std::uint16_t crc = Crc16(frame);
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFFU));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  EXPECT_EQ(Crc16(frame), 0);
}

// The LRC is the two's complement of the byte sum: 01 + 03 + 0A is 0Eh, and 100h - 0Eh is F2h. FF
// + 01 already wraps to zero, so its LRC is 00.
TEST_P(CheckSums, BytesPlusLrcAddUpToZero) {
  TBytes bytes = GetParam().Bytes;
  bytes.push_back(Lrc(bytes));
  unsigned sum = 0;
  for (const std::uint8_t b : bytes)
    sum += b;
  EXPECT_EQ(sum % 256, 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, CheckSums,
    testing::Values(
        TCheckSumRow{"empty", {}, 0xFFFF, 0x00},
        TCheckSumRow{"text_123456789", Text("123456789"), 0x4B37, 0x23},
        TCheckSumRow{"rd10_01030000000A", {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}, 0xCDC5, 0xF2},
        TCheckSumRow{"ping00_1100", {0x11, 0x00}, 0xE00D, 0xEF},
        TCheckSumRow{"ping03_110300000001", {0x11, 0x03, 0x00, 0x00, 0x00, 0x01}, 0x9A86, 0xEB},
        TCheckSumRow{"sum_wraps_FF01", {0xFF, 0x01}, 0x8081, 0x00},
        TCheckSumRow{"single_80", {0x80}, 0xE0BE, 0x80}),
    [](const auto& row) { return std::string(row.param.Name); });

TEST(Crc16, AgreesWithTheBitByBitDefinition) {
  // From the start value FFFFh, the 256 single bytes give 256 different low bytes after the XOR,
  // so every index of a byte-wise table is used once.
  for (unsigned b = 0; b < 256; ++b) {
    const TBytes one{static_cast<std::uint8_t>(b)};
    ASSERT_EQ(Crc16(one), BitByBitCrc16(one)) << "byte " << b;
  }
  // A fixed seed lets a failure come back on the next run.
  std::mt19937 random(20261220);
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::size_t length = 2; length <= 300; length += 7) {
    TBytes bytes(length);
    for (auto& b : bytes)
      b = static_cast<std::uint8_t>(byte(random));
    ASSERT_EQ(Crc16(bytes), BitByBitCrc16(bytes)) << "length " << length;
  }
}

struct THexDumpRow {
  const char* Name;
  TBytes Bytes;
  std::string Spaced;
  std::string Packed;
  friend void PrintTo(const THexDumpRow& row, std::ostream* os) { *os << row.Name; }
};

class HexDumps : public testing::TestWithParam<THexDumpRow> {};

TEST_P(HexDumps, SpacedAndPacked) {
  const auto& row = GetParam();
  EXPECT_EQ(HexDump(row.Bytes), row.Spaced) << "spaced is the default style";
  EXPECT_EQ(HexDump(row.Bytes, THexStyle::Spaced), row.Spaced);
  EXPECT_EQ(HexDump(row.Bytes, THexStyle::Packed), row.Packed);
}

// Each byte is followed by a blank and each fourth by one more, also at the very end, so callers
// must expect trailing blanks.
INSTANTIATE_TEST_SUITE_P(
    Bytes, HexDumps,
    testing::Values(
        THexDumpRow{"empty", {}, "", ""}, THexDumpRow{"one_0A", {0x0A}, "0A ", "0A"},
        THexDumpRow{
            "four_ends_in_two_blanks", {0x00, 0x7F, 0x80, 0xFF}, "00 7F 80 FF  ", "007F80FF"},
        THexDumpRow{"five", {0x01, 0x02, 0x03, 0x04, 0x05}, "01 02 03 04  05 ", "0102030405"},
        THexDumpRow{"rtu_01030000000AC5CD",
                    {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD},
                    "01 03 00 00  00 0A C5 CD  ",
                    "01030000000AC5CD"},
        THexDumpRow{"letters_upper_case", {0xAB, 0xCD, 0xEF}, "AB CD EF ", "ABCDEF"}),
    [](const auto& row) { return std::string(row.param.Name); });

TEST(HexDump, LongDumpHasTwoBlanksAfterEveryFourthByte) {
  const TBytes bytes(13, 0x5A);
  const std::string group = "5A 5A 5A 5A  ";
  EXPECT_EQ(HexDump(bytes), group + group + group + "5A ");
}

struct TTextRow {
  const char* Name;
  std::string Text;
  std::string Digits;
  TBytes Bytes;  // HexToBytes of the text as it is, without KeepHexDigits
  friend void PrintTo(const TTextRow& row, std::ostream* os) { *os << row.Name; }
};

class HexTexts : public testing::TestWithParam<TTextRow> {};

TEST_P(HexTexts, KeepHexDigits) {
  EXPECT_EQ(KeepHexDigits(GetParam().Text), GetParam().Digits);
}

TEST_P(HexTexts, HexToBytes) {
  EXPECT_EQ(HexToBytes(GetParam().Text), GetParam().Bytes);
}

// HexToBytes cuts the text into pairs by position and drops a pair with a non-digit: "01 03"
// splits into "01", " 0" and a lone "3", leaving only 01. The literals are split before "1F"
// because the escapes would otherwise swallow those digits, and the NUL row passes its length, as
// a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Texts, HexTexts,
    testing::Values(
        TTextRow{"empty", "", "", {}}, TTextRow{"single_digit_ignored", "a", "a", {}},
        TTextRow{"odd_last_digit_ignored_0A0", "0A0", "0A0", {0x0A}},
        TTextRow{"bad_pair_skipped_ZZ0A", "ZZ0A", "0A", {0x0A}},
        TTextRow{"pairs_by_position_01_03", "01 03", "0103", {0x01}},
        TTextRow{"mixed_case_kept", "ff00Fe", "ff00Fe", {0xFF, 0x00, 0xFE}},
        TTextRow{"console_line", "01 03 0a, x", "01030a", {0x01, 0x0A}},
        TTextRow{"half_bad_pair_0G1A", "0G1A", "01A", {0x1A}},
        TTextRow{"letters_after_F_dropped", "GgXxZz", "", {}},
        // Cyrillic "А" is D0 90 in UTF-8: neither byte is a digit, whatever its upper case.
        TTextRow{"non_ascii_dropped",
                 "\xD0\x90"
                 "1F",
                 "1F",
                 {0x1F}},
        TTextRow{"nul_inside",
                 std::string("0\0"
                             "1F",
                             4),
                 "01F",
                 {0x1F}}),
    [](const auto& row) { return std::string(row.param.Name); });

TEST(HexToBytes, ReadsBackEveryPackedAndFilteredSpacedDump) {
  TBytes all(256);
  for (unsigned i = 0; i < all.size(); ++i)
    all[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(HexToBytes(HexDump(all, THexStyle::Packed)), all);
  // The blanks must go first, or they would shift the pairs.
  EXPECT_EQ(HexToBytes(KeepHexDigits(HexDump(all, THexStyle::Spaced))), all);
}

}  // namespace
}  // namespace vorbel
