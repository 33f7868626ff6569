/*
 * Checks how register values become text and how text becomes registers again, for the wide
 * formats and for the address notations. Rows that survive both directions run through FormatWide
 * and then ParseWide; texts that must be refused are matched to the exact error. Separate tests
 * cover what works one way only, such as control characters shown as dots. The byte orders are
 * checked on bare integers through SplitRegisters and JoinRegisters, and format names by looking
 * each one up again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/address_notation.h"
#include "engine/value_formats.h"

namespace vorbel {
namespace {

using TRegs = std::vector<std::uint16_t>;
// The letters name the bytes of a 32-bit value from the highest, A, to the lowest, D, in the order
// the registers carry them.
constexpr auto kAbcd = TByteOrder::boABCD;
constexpr auto kCdab = TByteOrder::boCDAB;
constexpr auto kBadc = TByteOrder::boBADC;
constexpr auto kDcba = TByteOrder::boDCBA;

// What the independent stacks do not cover: the texts of the strings' low-byte order, BCD, the
// shortest float texts at the edges of plain digits, and the rules of the two notations.
struct TShownRow {
  const char* Name;
  TWideFormat Format;
  TRegs Registers;
  std::string Text;
  // The suites here pass no name generator, so gtest only numbers their cases; this is what puts
  // the row's name in the output.
  friend void PrintTo(const TShownRow& row, std::ostream* os) { *os << row.Name; }
};

class WideTexts : public testing::TestWithParam<TShownRow> {};

// Since the text is read back, a row must hold registers that its text fully determines: bytes
// hidden behind a NUL, for example, could not return.
TEST_P(WideTexts, ShowAndReadBack) {
  const TShownRow& row = GetParam();
  EXPECT_EQ(FormatWide(row.Registers, row.Format), row.Text);
  // The register count tells a string how much to fill: "ABC" over two registers comes back with a
  // zero byte behind it.
  const TWideParse parsed = ParseWide(row.Text, row.Format, row.Registers.size());
  // Has to stop the test here, because std::get on the error alternative would throw.
  ASSERT_TRUE(std::holds_alternative<TRegs>(parsed));
  EXPECT_EQ(std::get<TRegs>(parsed), row.Registers);
}

// In the low-byte order 4241h gives 41h "A" before 42h "B". The Latin-1 bytes C4 and E9 each
// become two bytes of UTF-8. The f64 row 430C6BF52633FFFFh is the double just below 10^15, whose
// shortest text still has a decimal. 100000 is 47C35000h as a float, and CDAB sends the low word
// 5000h first.
INSTANTIATE_TEST_SUITE_P(
    Rows, WideTexts,
    testing::Values(
        TShownRow{"str_lo_odd_length", {TWideKind::wkStrLo}, {0x4241, 0x0043}, "ABC"},
        TShownRow{"str_hi_latin1", {TWideKind::wkStrHi}, {0xC4E9, 0x0000}, "\xC3\x84\xC3\xA9"},
        TShownRow{"str_hi_fills_range", {TWideKind::wkStrHi}, {0x4142, 0x4344}, "ABCD"},
        TShownRow{"bcd_1234", {TWideKind::wkBcd}, {0x1234}, "1234"},
        TShownRow{"bcd_9999", {TWideKind::wkBcd}, {0x9999}, "9999"},
        TShownRow{"bcd_zero", {TWideKind::wkBcd}, {0x0000}, "0"},
        TShownRow{"f32_smallest_plain", {TWideKind::wkF32, kAbcd}, {0x3727, 0xC5AC}, "0.00001"},
        TShownRow{
            "f32_first_scientific_small", {TWideKind::wkF32, kAbcd}, {0x3586, 0x37BD}, "1e-06"},
        TShownRow{"f64_largest_plain",
                  {TWideKind::wkF64, kAbcd},
                  {0x430C, 0x6BF5, 0x2633, 0xFFFF},
                  "999999999999999.9"},
        TShownRow{"f64_first_scientific_large",
                  {TWideKind::wkF64, kAbcd},
                  {0x4341, 0xC379, 0x37E0, 0x8000},
                  "1e+16"},
        TShownRow{"f32_plain_integer", {TWideKind::wkF32, kCdab}, {0x5000, 0x47C3}, "100000"}));

// These texts cannot restore their registers, so they are only shown. In 4100h 4242h the zero byte
// after "A" hides both "B"s; 09h, 7Fh and 80h each turn into a dot.
TEST(WideTexts, StringsEndAtNulAndShowControlCharactersAsDots) {
  EXPECT_EQ(FormatWide(TRegs{0x4100, 0x4242}, {TWideKind::wkStrHi}), "A");
  EXPECT_EQ(FormatWide(TRegs{0x0941, 0x7F80}, {TWideKind::wkStrHi}), ".A..");
  EXPECT_EQ(FormatWide(TRegs{}, {TWideKind::wkStrHi}), "");
}

// The third nibble of 12A4h is ten, which no decimal digit can show.
TEST(WideTexts, BcdWithANibbleAboveNineIsInvalid) {
  EXPECT_EQ(FormatWide(TRegs{0x12A4}, {TWideKind::wkBcd}), "invalid");
}

struct TRefusedRow {
  const char* Name;
  TWideFormat Format;
  std::string Text;
  TWideError Error;
  friend void PrintTo(const TRefusedRow& row, std::ostream* os) { *os << row.Name; }
};

class WideRefused : public testing::TestWithParam<TRefusedRow> {};

TEST_P(WideRefused, SaysWhy) {
  const TRefusedRow& row = GetParam();
  // Two registers hold four string bytes, so "ABCDE" is one character too long.
  const TWideParse parsed = ParseWide(row.Text, row.Format, 2);
  ASSERT_TRUE(std::holds_alternative<TWideError>(parsed));
  EXPECT_EQ(std::get<TWideError>(parsed), row.Error);
}

// A well-formed number that does not fit is out of range, even "-1" for an unsigned format; text
// that is no number of the format is a different error. The limits are tried one step beyond:
// 4294967296 is 2^32, and 2147483648 is 2^31. The two bytes D0 96 are the single character U+0416,
// above the FFh where Latin-1 ends.
INSTANTIATE_TEST_SUITE_P(
    Rows, WideRefused,
    testing::Values(
        TRefusedRow{"u32_above", {TWideKind::wkU32}, "4294967296", TWideError::weOutOfRange},
        TRefusedRow{"u32_negative", {TWideKind::wkU32}, "-1", TWideError::weOutOfRange},
        TRefusedRow{"i32_above", {TWideKind::wkI32}, "2147483648", TWideError::weOutOfRange},
        TRefusedRow{"i32_below", {TWideKind::wkI32}, "-2147483649", TWideError::weOutOfRange},
        TRefusedRow{
            "u64_above", {TWideKind::wkU64}, "18446744073709551616", TWideError::weOutOfRange},
        TRefusedRow{
            "i64_below", {TWideKind::wkI64}, "-9223372036854775809", TWideError::weOutOfRange},
        TRefusedRow{
            "hex32_nine_digits", {TWideKind::wkHex32}, "100000000", TWideError::weOutOfRange},
        TRefusedRow{"hex32_not_hex", {TWideKind::wkHex32}, "12G4", TWideError::weNotANumber},
        TRefusedRow{"i32_fraction", {TWideKind::wkI32}, "3.5", TWideError::weNotANumber},
        TRefusedRow{"u32_empty", {TWideKind::wkU32}, "", TWideError::weNotANumber},
        TRefusedRow{"u32_trailing_text", {TWideKind::wkU32}, "12abc", TWideError::weNotANumber},
        TRefusedRow{"f32_above_largest", {TWideKind::wkF32}, "3.5e38", TWideError::weOutOfRange},
        TRefusedRow{"f64_above_largest", {TWideKind::wkF64}, "1e309", TWideError::weOutOfRange},
        TRefusedRow{"f32_words", {TWideKind::wkF32}, "three", TWideError::weNotANumber},
        TRefusedRow{"f32_double_sign", {TWideKind::wkF32}, "--1", TWideError::weNotANumber},
        TRefusedRow{"f32_hex_float", {TWideKind::wkF32}, "0x1p3", TWideError::weNotANumber},
        TRefusedRow{"bcd_above", {TWideKind::wkBcd}, "10000", TWideError::weOutOfRange},
        TRefusedRow{"bcd_negative", {TWideKind::wkBcd}, "-1", TWideError::weOutOfRange},
        TRefusedRow{"string_too_long", {TWideKind::wkStrHi}, "ABCDE", TWideError::weTooLong},
        TRefusedRow{
            "string_beyond_latin1", {TWideKind::wkStrLo}, "\xD0\x96", TWideError::weNotLatin1}));

// Below the least subnormal a number rounds to a zero of its sign, as every conversion to a
// binary float does; only a number beyond the largest is refused.
TEST(WideFloats, ANumberTooSmallForTheFormatIsAZeroOfItsSign) {
  EXPECT_EQ(std::get<TRegs>(ParseWide("1e-50", {TWideKind::wkF32})), (TRegs{0x0000, 0x0000}));
  EXPECT_EQ(std::get<TRegs>(ParseWide("-1e-50", {TWideKind::wkF32})), (TRegs{0x8000, 0x0000}));
  // CDAB puts the lowest word first, so the sign bit lands in the last register.
  EXPECT_EQ(std::get<TRegs>(ParseWide("-1e-400", {TWideKind::wkF64, kCdab})),
            (TRegs{0, 0, 0, 0x8000}));
  // The least subnormal is about 1.4e-45; 1e-45 is more than half of it and so rounds up to it,
  // not to zero.
  EXPECT_EQ(std::get<TRegs>(ParseWide("1e-45", {TWideKind::wkF32})), (TRegs{0x0000, 0x0001}));
}

// FFFFFFFFh is accepted for a signed format and means -1, while decimal 2147483648 is refused
// there. The prefixes "$", "0x" and "x" all work, and blanks around the text are ignored.
TEST(WideIntegers, HexadecimalTextsAreBitPatterns) {
  EXPECT_EQ(std::get<TRegs>(ParseWide("$FFFFFFFF", {TWideKind::wkI32})), (TRegs{0xFFFF, 0xFFFF}));
  EXPECT_EQ(std::get<TRegs>(ParseWide(" 0x12345678 ", {TWideKind::wkU32, kDcba})),
            (TRegs{0x7856, 0x3412}));
  EXPECT_EQ(std::get<TRegs>(ParseWide("x1", {TWideKind::wkU64, kCdab})), (TRegs{0x0001, 0, 0, 0}));
}

// Over four registers CDAB reverses the words, BADC swaps the bytes inside each word, and DCBA
// does both. All eight bytes differ, so a misplaced one shows.
TEST(ByteOrders, SixtyFourBitOrdersNameTheWordsBytesAlike) {
  const std::uint64_t value = 0x1122334455667788ULL;
  EXPECT_EQ(SplitRegisters(value, 4, kAbcd), (TRegs{0x1122, 0x3344, 0x5566, 0x7788}));
  EXPECT_EQ(SplitRegisters(value, 4, kCdab), (TRegs{0x7788, 0x5566, 0x3344, 0x1122}));
  EXPECT_EQ(SplitRegisters(value, 4, kBadc), (TRegs{0x2211, 0x4433, 0x6655, 0x8877}));
  EXPECT_EQ(SplitRegisters(value, 4, kDcba), (TRegs{0x8877, 0x6655, 0x4433, 0x2211}));
  for (const TByteOrder order : {kAbcd, kCdab, kBadc, kDcba})
    EXPECT_EQ(JoinRegisters(SplitRegisters(value, 4, order), order), value);
}

TEST(WideFormatNames, EveryFormatHasANameThatFindsIt) {
  // 32 entries: one single entry, seven kinds in four byte orders each, and three more without
  // such variants. A new format has to change this sum.
  ASSERT_EQ(AllWideFormats().size(), 1u + 7 * 4 + 3);
  for (const TWideFormat& format : AllWideFormats()) {
    if (format.Kind == TWideKind::wkNone) continue;
    SCOPED_TRACE(WideFormatName(format));
    EXPECT_EQ(WideFormatOfName(WideFormatName(format)), format);
  }
  EXPECT_EQ(WideFormatName({TWideKind::wkF32, kCdab}), "f32-cdab");
  // Lookup ignores case but needs the byte order: "f32" alone finds nothing.
  EXPECT_EQ(WideFormatOfName("F32-CDAB"), (TWideFormat{TWideKind::wkF32, kCdab}));
  EXPECT_EQ(WideFormatOfName("f32"), std::nullopt);
  EXPECT_EQ(WideFormatOfName("word"), std::nullopt);
}

// Address is the zero-based number; Function is the read function code, which picks the table
// digit in the reference notation.
struct TAddressRow {
  const char* Name;
  std::uint16_t Address;
  TAddrNotation Notation;
  std::uint8_t Function;
  std::string Text;
  friend void PrintTo(const TAddressRow& row, std::ostream* os) { *os << row.Name; }
};

class AddressTexts : public testing::TestWithParam<TAddressRow> {};

TEST_P(AddressTexts, Show) {
  const TAddressRow& row = GetParam();
  // The base stays hexadecimal for all rows, yet only the plain notation follows it: 10 becomes
  // "000A", while the others stay decimal.
  EXPECT_EQ(FormatAddress(row.Address, TNumBase::nbHex, row.Notation, row.Function), row.Text);
}

// A reference is the table digit, then the address plus one in at least four digits: 9998 gives
// "4" and "9999", 9999 gives "4" and "10000". Functions 1, 2, 3 and 4 lead to digits 0, 1, 4 and
// 3. Address 65535 shows as 65536, which no longer fits 16 bits. Function 0 has no table, so 5
// becomes plain "6".
INSTANTIATE_TEST_SUITE_P(
    Rows, AddressTexts,
    testing::Values(TAddressRow{"plain_is_the_base", 10, TAddrNotation::anPlain, 3, "000A"},
                    TAddressRow{"one_based_zero", 0, TAddrNotation::anOneBased, 3, "1"},
                    TAddressRow{"one_based_last", 65535, TAddrNotation::anOneBased, 3, "65536"},
                    TAddressRow{"coil_first", 0, TAddrNotation::anReference, 1, "00001"},
                    TAddressRow{"input_first", 0, TAddrNotation::anReference, 2, "10001"},
                    TAddressRow{"holding_first", 0, TAddrNotation::anReference, 3, "40001"},
                    TAddressRow{"input_register_first", 0, TAddrNotation::anReference, 4, "30001"},
                    TAddressRow{"holding_last_short", 9998, TAddrNotation::anReference, 3, "49999"},
                    TAddressRow{"holding_first_long", 9999, TAddrNotation::anReference, 3,
                                "410000"},
                    TAddressRow{"holding_last", 65535, TAddrNotation::anReference, 3, "465536"},
                    TAddressRow{"coil_long", 10000, TAddrNotation::anReference, 1, "010001"},
                    TAddressRow{"no_table_is_one_based", 5, TAddrNotation::anReference, 0, "6"}));

}  // namespace
}  // namespace vorbel
