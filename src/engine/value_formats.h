// Values that span registers, as devices hold them: 32- and 64-bit integers, floats, a
// hexadecimal 32-bit value, Latin-1 strings and BCD, each with its byte order, and the texts
// that show them and that are typed to write them. The designed 16-bit formats (TValFormat)
// stay in unit_numbers; a register range shown in a wide format shows one value per group of
// registers, at the group's first register.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorbel {

// The order of a value's bytes on the wire, A its most significant byte. For 64-bit values the
// letters name the words' bytes in the same way: ABCD is big-endian (ABCDEFGH), CDAB reverses the
// order of the 16-bit words (GHEFCDAB), BADC swaps the bytes of each word (BADCFEHG), DCBA is
// little-endian (HGFEDCBA).
enum class TByteOrder : std::uint8_t { boABCD = 0, boCDAB = 1, boBADC = 2, boDCBA = 3 };

enum class TWideKind : std::uint8_t {
  wkNone = 0,  // not wide: one register, in the designed 16-bit formats
  wkU32,
  wkI32,
  wkF32,
  wkHex32,  // 8 upper-case hexadecimal digits
  wkU64,
  wkI64,
  wkF64,
  wkStrHi,  // the whole range as one Latin-1 string, each register's high byte first
  wkStrLo,  // the same, low byte first
  wkBcd,    // one register of four decimal digits
};

struct TWideFormat {
  TWideKind Kind = TWideKind::wkNone;
  TByteOrder Order = TByteOrder::boABCD;  // for the 32- and 64-bit kinds only
  friend bool operator==(const TWideFormat&, const TWideFormat&) = default;
};

// Registers per value: 1 for wkNone and wkBcd, 2 for the 32-bit kinds, 4 for the 64-bit kinds,
// 0 for the strings, whose value is the whole range.
std::size_t RegistersPerValue(TWideKind kind);
bool HasByteOrder(TWideKind kind);
bool IsString(TWideKind kind);

// Every format in menu order: wkNone first, then each kind (with its four orders where it has
// them) as the command line lists them.
const std::vector<TWideFormat>& AllWideFormats();

// The command line's name: "u32-cdab", "f64-abcd", "hex32-dcba", "str-hi", "bcd"; "" for wkNone.
std::string WideFormatName(TWideFormat format);
// The format of a name (case does not matter); nothing for a name that is none of them.
std::optional<TWideFormat> WideFormatOfName(std::string_view name);

// The registers of a value, in wire order, as one number whose most significant byte is A; at
// most 4 registers.
std::uint64_t JoinRegisters(std::span<const std::uint16_t> registers, TByteOrder order);
// The count registers that carry the value's low 16 × count bits in the order.
std::vector<std::uint16_t> SplitRegisters(std::uint64_t value, std::size_t count, TByteOrder order);

// The shortest text that reads back as the same float; "NaN", "Inf", "-Inf", and "-0" for the
// negative zero. Plain digits while the exponent is from -5 to 15, otherwise "1.5e+20".
std::string FloatText(double value);
std::string FloatText(float value);

// The text of one value from its registers (RegistersPerValue of them, or the whole range for a
// string). A string ends at its first NUL; other control characters show as "."; the bytes 80h
// to FFh are Latin-1, the text is UTF-8. A BCD register with a nibble above 9 is "invalid".
std::string FormatWide(std::span<const std::uint16_t> registers, TWideFormat format);

// Why a typed value cannot be written.
enum class TWideError : std::uint8_t {
  weNotANumber,  // not a number of the kind: "abc", "3.5" for an integer, "12G" for hex32
  weOutOfRange,  // a number that the format cannot hold
  weTooLong,     // a string longer than its registers hold
  weNotLatin1,   // a string with a character beyond Latin-1
};
using TWideParse = std::variant<std::vector<std::uint16_t>, TWideError>;

// The registers that write the typed value in the format, in wire order. Integers are decimal
// with an optional sign, or hexadecimal after "$", "x" or "0x"; hex32 takes hexadecimal digits
// with or without such a prefix; floats take decimal or scientific notation, "nan" and "inf",
// and round a number below the least subnormal to the zero of its sign;
// blanks around the number are dropped. A string fills stringRegisters registers, padded with
// NUL. A BCD value is 0 to 9999.
TWideParse ParseWide(std::string_view text, TWideFormat format, std::size_t stringRegisters = 0);

// The range a format holds, for the message that refuses a value: "0 to 4294967295",
// "-3.4028235e+38 to 3.4028235e+38", "at most 8 characters".
std::string WideRangeText(TWideFormat format, std::size_t stringRegisters = 0);

}  // namespace vorbel
