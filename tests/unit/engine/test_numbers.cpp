/*
 * Checks the conversions between numbers and their text in binary, decimal and hexadecimal, and
 * the display formats of 16-bit values. Tables of rows drive most of it: a fixture takes one row
 * from GetParam and compares it with the function's result, so a new case is usually just a new
 * row. The functions treat bad text differently: ReadInt returns an empty optional, TextToInt
 * gives 0, BinToInt refuses nothing, and ConvertBase hands the text back unchanged. Some tests
 * chain functions to see that what one writes another reads back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "engine/unit_numbers.h"

namespace vorbel {
namespace {

constexpr auto kBin = TNumBase::nbBin;
constexpr auto kDec = TNumBase::nbDec;
constexpr auto kHex = TNumBase::nbHex;
// Tags come from controls and settings as plain integers.
const auto kBadBase = static_cast<TNumBase>(3);
// A second value outside the enumerators, so that a negative tag is tried as well as one that is
// too large.
const auto kNegativeBase = static_cast<TNumBase>(-1);

// Name becomes the suffix of the test's name, so it must be unique in its suite and hold only
// letters, digits and underscores, or googletest rejects it. The other row types in this file
// follow the same rule.
struct TReadIntRow {
  const char* Name;
  std::string Text;
  std::optional<std::int32_t> Value;
  // googletest finds this function by argument-dependent lookup and prints the row's name in a
  // failure instead of its raw bytes.
  friend void PrintTo(const TReadIntRow& row, std::ostream* os) { *os << row.Name; }
};

class ReadInts : public testing::TestWithParam<TReadIntRow> {};

TEST_P(ReadInts, Reads) {
  EXPECT_EQ(ReadInt(GetParam().Text), GetParam().Value);
}

// Decimal text must fit a signed 32-bit integer, but hexadecimal text is taken as a 32-bit
// pattern: $FFFFFFFF reads as -1, and a minus sign in front negates that to 1. Leading zeros do
// not count towards the eight hex digits, so twelve digits can pass where nine fail. Spaces may
// stand before the sign, but not after it or at the end. The NUL row passes its length 3, since a
// plain literal would end at the NUL and test "12".
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadInts,
    testing::Values(TReadIntRow{"zero", "0", 0}, TReadIntRow{"plain_12", "12", 12},
                    TReadIntRow{"leading_zeros_007", "007", 7},
                    TReadIntRow{"many_leading_zeros", "000000000000000000012", 12},
                    TReadIntRow{"leading_blanks", "   12", 12}, TReadIntRow{"plus", "+12", 12},
                    TReadIntRow{"minus", "-12", -12}, TReadIntRow{"blank_then_sign", " -12", -12},
                    TReadIntRow{"int32_max", "2147483647", 2147483647},
                    TReadIntRow{"int32_min", "-2147483648", -2147483647 - 1},
                    TReadIntRow{"above_int32_max", "2147483648", std::nullopt},
                    TReadIntRow{"below_int32_min", "-2147483649", std::nullopt},
                    TReadIntRow{"far_too_long", "99999999999999999999999", std::nullopt},
                    TReadIntRow{"dollar_1F", "$1F", 31}, TReadIntRow{"x_lower_1f", "x1f", 31},
                    TReadIntRow{"X_upper", "X1F", 31}, TReadIntRow{"0x", "0x10", 16},
                    TReadIntRow{"0X", "0X10", 16}, TReadIntRow{"blank_then_hex", "  $10", 16},
                    TReadIntRow{"hex_FFFFFFFF_is_minus_1", "$FFFFFFFF", -1},
                    TReadIntRow{"hex_80000000_is_int32_min", "$80000000", -2147483647 - 1},
                    TReadIntRow{"hex_nine_digits", "$100000000", std::nullopt},
                    TReadIntRow{"hex_leading_zeros_not_counted", "$000000000001", 1},
                    TReadIntRow{"minus_hex", "-$10", -16},
                    TReadIntRow{"minus_hex_pattern_wraps", "-$FFFFFFFF", 1},
                    TReadIntRow{"plus_0x", "+0x10", 16}, TReadIntRow{"empty", "", std::nullopt},
                    TReadIntRow{"blanks_only", "   ", std::nullopt},
                    TReadIntRow{"sign_only", "-", std::nullopt},
                    TReadIntRow{"prefix_only_dollar", "$", std::nullopt},
                    TReadIntRow{"prefix_only_0x", "0x", std::nullopt},
                    TReadIntRow{"prefix_only_after_sign", "-x", std::nullopt},
                    TReadIntRow{"trailing_blank", "12 ", std::nullopt},
                    TReadIntRow{"blank_after_sign", "- 12", std::nullopt},
                    TReadIntRow{"two_signs", "+-12", std::nullopt},
                    TReadIntRow{"letter_in_decimal", "1A", std::nullopt},
                    TReadIntRow{"bad_hex_digit", "$1G", std::nullopt},
                    TReadIntRow{"double_prefix", "$0x10", std::nullopt},
                    TReadIntRow{"zero_zero_x", "00x10", std::nullopt},
                    TReadIntRow{"decimal_point", "1.5", std::nullopt},
                    TReadIntRow{"tab_is_no_blank", "\t12", std::nullopt},
                    TReadIntRow{"nul_after_digits", std::string("12\0", 3), std::nullopt}),
    [](const auto& row) { return std::string(row.param.Name); });

// Value is no optional: BinToInt reports no failure, and an unsuitable text still gives a number.
struct TBinRow {
  const char* Name;
  std::string Text;
  std::uint32_t Value;
  friend void PrintTo(const TBinRow& row, std::ostream* os) { *os << row.Name; }
};

class BinTexts : public testing::TestWithParam<TBinRow> {};

TEST_P(BinTexts, BinToInt) {
  EXPECT_EQ(BinToInt(GetParam().Text), GetParam().Value);
}

// A hex digit holds a place, other characters are dropped, and only '1' sets a bit: "1AF" is read
// like 100, which is 4, and "1-x-1" like 11, which is 3. Places are counted from the right, modulo
// 32. In the last row the ones at places 33 and 1 both fall on bit 1 and the result is 2, so bits
// are combined with or; adding them would give 4.
INSTANTIATE_TEST_SUITE_P(
    Texts, BinTexts,
    testing::Values(TBinRow{"empty", "", 0}, TBinRow{"b1010", "1010", 10},
                    TBinRow{"blanks_between", "1 0 1", 5},
                    TBinRow{"other_digits_count_as_clear_12", "12", 2},
                    TBinRow{"grouped", "0001 0000", 16},
                    TBinRow{"hex_letters_hold_places", "1AF", 4},
                    TBinRow{"non_digits_dropped", "1-x-1", 3},
                    TBinRow{"thirty_two_ones", std::string(32, '1'), 0xFFFFFFFFU},
                    // Position 32 folds onto bit 0, position 33 onto bit 1.
                    TBinRow{"position_32_folds_onto_bit_0", "1" + std::string(32, '0'), 1},
                    TBinRow{"position_33_and_1_both_bit_1", "10" + std::string(30, '0') + "10", 2}),
    [](const auto& row) { return std::string(row.param.Name); });

struct TIntToBinRow {
  const char* Name;
  std::uint32_t Value;
  // Zero or less asks for as few digits as the value needs; a positive count is the exact width,
  // filled with zeros or cut to the low bits.
  int Digits;
  std::string Text;
  friend void PrintTo(const TIntToBinRow& row, std::ostream* os) { *os << row.Name; }
};

class IntToBins : public testing::TestWithParam<TIntToBinRow> {};

TEST_P(IntToBins, Writes) {
  EXPECT_EQ(IntToBin(GetParam().Value, GetParam().Digits), GetParam().Text);
}

// In the 40-digit row the eight places above bit 31 must be zeros. They cannot come from shifting
// the value by 32 or more, which C++ leaves undefined for a 32-bit type.
INSTANTIATE_TEST_SUITE_P(
    Values, IntToBins,
    testing::Values(TIntToBinRow{"zero_as_few_as_needed", 0, 0, "0"},
                    TIntToBinRow{"ten_as_few_as_needed", 10, 0, "1010"},
                    TIntToBinRow{"negative_count_as_few_as_needed", 10, -3, "1010"},
                    TIntToBinRow{"top_bit", 0x80000000U, 0, "1" + std::string(31, '0')},
                    TIntToBinRow{"zero_filled", 10, 8, "00001010"},
                    TIntToBinRow{"cut_to_low_bits", 0xFF05U, 4, "0101"},
                    TIntToBinRow{"sixteen", 0xFFFEU, 16, "1111111111111110"},
                    TIntToBinRow{"wider_than_32_bits", 0xFFFFFFFFU, 40,
                                 std::string(8, '0') + std::string(32, '1')}),
    [](const auto& row) { return std::string(row.param.Name); });

// Here the count is a minimum, unlike in IntToBin: 0x1F4 asked for in 2 digits keeps all three.
TEST(IntToHex, UpperCaseWithAtLeastTheDigits) {
  EXPECT_EQ(IntToHex(0, 0), "0");
  EXPECT_EQ(IntToHex(0x0A, 2), "0A");
  EXPECT_EQ(IntToHex(0x1F4, 2), "1F4");
  EXPECT_EQ(IntToHex(0xFFFFFFFFU, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(0xAB, 4), "00AB");
}

struct TInBaseRow {
  const char* Name;
  std::string Text;
  TNumBase Base;
  // Also 0 when the text cannot be read, so this result alone does not tell a zero from an error.
  std::int32_t Int;                // TextToInt
  // Also nothing when the text reads well but its value lies outside 0 to 255.
  std::optional<std::string> Hex;  // TextToByte: nothing when it fails
  friend void PrintTo(const TInBaseRow& row, std::ostream* os) { *os << row.Name; }
};

class BaseReadings : public testing::TestWithParam<TInBaseRow> {};

TEST_P(BaseReadings, TextToInt) {
  EXPECT_EQ(TextToInt(GetParam().Text, GetParam().Base), GetParam().Int);
}

TEST_P(BaseReadings, TextToByte) {
  const auto& row = GetParam();
  const auto reading = TextToByte(row.Text, row.Base);
  // After this both are filled or both are empty, so the return below skips only rows where
  // failure was expected.
  ASSERT_EQ(reading.has_value(), row.Hex.has_value());
  if (!reading) return;
  EXPECT_EQ(reading->Hex, *row.Hex);
  // The cast loses nothing: each row with a Hex has an Int from 0 to 255.
  EXPECT_EQ(reading->Byte, TBytes{static_cast<std::uint8_t>(row.Int)});
}

// The bases differ in strictness. Hexadecimal takes bare digits, so a prefix, a blank or a sign
// makes the text unreadable. Decimal follows the rules of ReadInt, which is why "$1F" in decimal
// gives 31. Binary refuses nothing, and "XYZ" gives 0. Hexadecimal 100 is a text that TextToInt
// reads, as 256, while TextToByte refuses it.
INSTANTIATE_TEST_SUITE_P(
    Texts, BaseReadings,
    testing::Values(TInBaseRow{"hex_FF", "FF", kHex, 255, "FF"},
                    TInBaseRow{"hex_0a", "0a", kHex, 10, "0A"},
                    TInBaseRow{"hex_100", "100", kHex, 256, std::nullopt},
                    TInBaseRow{"hex_empty", "", kHex, 0, std::nullopt},
                    TInBaseRow{"hex_with_prefix_0x10", "0x10", kHex, 0, std::nullopt},
                    TInBaseRow{"hex_with_dollar", "$10", kHex, 0, std::nullopt},
                    TInBaseRow{"hex_leading_blank", " 10", kHex, 0, std::nullopt},
                    TInBaseRow{"hex_signed", "-1", kHex, 0, std::nullopt},
                    TInBaseRow{"hex_FFFFFFFF", "FFFFFFFF", kHex, -1, std::nullopt},
                    TInBaseRow{"dec_255", "255", kDec, 255, "FF"},
                    TInBaseRow{"dec_256", "256", kDec, 256, std::nullopt},
                    TInBaseRow{"dec_0", "0", kDec, 0, "00"},
                    TInBaseRow{"dec_minus_1", "-1", kDec, -1, std::nullopt},
                    TInBaseRow{"dec_leading_blank", " 12", kDec, 12, "0C"},
                    TInBaseRow{"dec_trailing_blank", "12 ", kDec, 0, std::nullopt},
                    TInBaseRow{"dec_with_0x", "0x10", kDec, 16, "10"},
                    TInBaseRow{"dec_with_dollar", "$1F", kDec, 31, "1F"},
                    TInBaseRow{"dec_letters", "XYZ", kDec, 0, std::nullopt},
                    TInBaseRow{"bin_11111111", "11111111", kBin, 255, "FF"},
                    TInBaseRow{"bin_100000000", "100000000", kBin, 256, std::nullopt},
                    TInBaseRow{"bin_empty_reads_0", "", kBin, 0, "00"},
                    TInBaseRow{"bin_garbage_reads_0", "XYZ", kBin, 0, "00"},
                    TInBaseRow{"bin_32_ones", std::string(32, '1'), kBin, -1, std::nullopt},
                    TInBaseRow{"base_3", "12", kBadBase, 0, std::nullopt},
                    TInBaseRow{"base_minus_1", "12", kNegativeBase, 0, std::nullopt}),
    [](const auto& row) { return std::string(row.param.Name); });

struct TConvertRow {
  const char* Name;
  std::string Text;
  TNumBase From;
  TNumBase To;
  std::string Result;
  friend void PrintTo(const TConvertRow& row, std::ostream* os) { *os << row.Name; }
};

class Conversions : public testing::TestWithParam<TConvertRow> {};

TEST_P(Conversions, ConvertBase) {
  const auto& row = GetParam();
  EXPECT_EQ(ConvertBase(row.Text, row.From, row.To), row.Result);
}

// The value passes through as a 32-bit pattern and is written unsigned, so decimal -5 becomes
// FFFFFFFB, and -1 from decimal to decimal becomes 4294967295. Equal bases still rewrite the text:
// 007 becomes 7. Hexadecimal is filled to at least two digits, while binary is not filled. If the
// text cannot be read, or either base is outside the enumeration, the text comes back as it was.
INSTANTIATE_TEST_SUITE_P(
    Texts, Conversions,
    testing::Values(TConvertRow{"dec_255_to_hex", "255", kDec, kHex, "FF"},
                    TConvertRow{"hex_FF_to_bin", "FF", kHex, kBin, "11111111"},
                    TConvertRow{"bin_to_dec", "11111111", kBin, kDec, "255"},
                    TConvertRow{"hex_at_least_two_digits", "10", kDec, kHex, "0A"},
                    TConvertRow{"hex_three_digits", "500", kDec, kHex, "1F4"},
                    TConvertRow{"dec_minus_5_to_hex", "-5", kDec, kHex, "FFFFFFFB"},
                    TConvertRow{"hex_FFFFFFFF_to_dec", "FFFFFFFF", kHex, kDec, "4294967295"},
                    TConvertRow{"dec_0_to_bin", "0", kDec, kBin, "0"},
                    TConvertRow{"dec_007_normalised", "007", kDec, kDec, "7"},
                    TConvertRow{"dec_minus_1_normalised", "-1", kDec, kDec, "4294967295"},
                    TConvertRow{"hex_lower_normalised", "00ff", kHex, kHex, "FF"},
                    TConvertRow{"bin_leading_zeros_dropped", "0001", kBin, kBin, "1"},
                    TConvertRow{"unreadable_hex_unchanged", "XYZ", kHex, kDec, "XYZ"},
                    TConvertRow{"unreadable_dec_unchanged", "12 ", kDec, kHex, "12 "},
                    TConvertRow{"bin_always_reads", "XYZ", kBin, kDec, "0"},
                    TConvertRow{"from_bad_base_unchanged", "12", kBadBase, kDec, "12"},
                    TConvertRow{"to_bad_base_unchanged", "12", kDec, kNegativeBase, "12"}),
    [](const auto& row) { return std::string(row.param.Name); });

struct TFormatRow {
  const char* Name;
  std::uint16_t Value;
  std::string Bin, Dec, Hex;  // FormatWord in nbBin, nbDec, nbHex
  std::string Int;            // FormatValue in vfInt
  friend void PrintTo(const TFormatRow& row, std::ostream* os) { *os << row.Name; }
};

class Formats : public testing::TestWithParam<TFormatRow> {};

// Binary has 16 digits and hexadecimal four, with leading zeros; decimal is not filled.
TEST_P(Formats, FormatWord) {
  const auto& row = GetParam();
  EXPECT_EQ(FormatWord(row.Value, kBin), row.Bin);
  EXPECT_EQ(FormatWord(row.Value, kDec), row.Dec);
  EXPECT_EQ(FormatWord(row.Value, kHex), row.Hex);
  EXPECT_EQ(FormatWord(row.Value, kBadBase), row.Hex) << "any other base shows hexadecimal";
}

TEST_P(Formats, FormatValue) {
  const auto& row = GetParam();
  EXPECT_EQ(FormatValue(row.Value, TValFormat::vfBin), row.Bin);
  EXPECT_EQ(FormatValue(row.Value, TValFormat::vfWord), row.Dec);
  // vfInt takes bit 15 as the sign: 0x8000 is 32768 - 65536 = -32768.
  EXPECT_EQ(FormatValue(row.Value, TValFormat::vfInt), row.Int);
  EXPECT_EQ(FormatValue(row.Value, TValFormat::vfHex), row.Hex);
  EXPECT_EQ(FormatValue(row.Value, static_cast<TValFormat>(4)), row.Hex)
      << "any other format shows hexadecimal";
}

TEST_P(Formats, ReadBackInTheirBase) {
  const auto& row = GetParam();
  EXPECT_EQ(TextToInt(FormatWord(row.Value, kBin), kBin), row.Value);
  EXPECT_EQ(TextToInt(FormatWord(row.Value, kDec), kDec), row.Value);
  EXPECT_EQ(TextToInt(FormatWord(row.Value, kHex), kHex), row.Value);
  // The signed text reads back as a negative 32-bit number; the cast keeps its low 16 bits, so -2
  // becomes 0xFFFE again.
  EXPECT_EQ(static_cast<std::uint16_t>(TextToInt(row.Int, kDec)), row.Value);
}

// 7FFF and 8000 lie on either side of the sign change, where the Dec and Int texts begin to
// differ.
INSTANTIATE_TEST_SUITE_P(
    Values, Formats,
    testing::Values(TFormatRow{"v0000", 0x0000, std::string(16, '0'), "0", "0000", "0"},
                    TFormatRow{"v000A", 10, "0000000000001010", "10", "000A", "10"},
                    TFormatRow{"v7FFF", 0x7FFF, "0111111111111111", "32767", "7FFF", "32767"},
                    TFormatRow{"v8000", 0x8000, "1000000000000000", "32768", "8000", "-32768"},
                    TFormatRow{"vFFFE", 0xFFFE, "1111111111111110", "65534", "FFFE", "-2"},
                    TFormatRow{"vFFFF", 0xFFFF, std::string(16, '1'), "65535", "FFFF", "-1"}),
    [](const auto& row) { return std::string(row.param.Name); });

// The two decimal formats share one base, since the decimal reader takes a sign. An unknown format
// maps to hexadecimal, which is also how FormatValue shows it, so display and input agree.
TEST(ValFormatBase, MapsEachFormatToTheBaseItIsTypedIn) {
  EXPECT_EQ(ValFormatBase(TValFormat::vfBin), kBin);
  EXPECT_EQ(ValFormatBase(TValFormat::vfWord), kDec);
  EXPECT_EQ(ValFormatBase(TValFormat::vfInt), kDec);
  EXPECT_EQ(ValFormatBase(TValFormat::vfHex), kHex);
  EXPECT_EQ(ValFormatBase(static_cast<TValFormat>(-1)), kHex);
}

// The number-base menu converts a field's text step by step; each step must read in the new base.
TEST(ConvertBase, MenuWalkThroughTheBasesKeepsTheValue) {
  std::string text = "255";
  text = ConvertBase(text, kDec, kHex);
  EXPECT_EQ(text, "FF");
  text = ConvertBase(text, kHex, kBin);
  EXPECT_EQ(text, "11111111");
  text = ConvertBase(text, kBin, kDec);
  EXPECT_EQ(text, "255");
  // ConvertBase gives no sign of failure but the unchanged text, which a valid conversion, such as
  // 7 from decimal to decimal, can give too.
  EXPECT_EQ(ConvertBase("XYZ", kHex, kDec), "XYZ");
  EXPECT_EQ(TextToInt("XYZ", kDec), 0) << "left unchanged, now read as decimal";
}

}  // namespace
}  // namespace vorbel
