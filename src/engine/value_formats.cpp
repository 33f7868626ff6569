/*
 * Turns register words into the text of a wide value and typed text back into register words. For
 * display, FormatWide joins the words into one 64-bit pattern according to the byte order and
 * reinterprets it as the chosen kind; strings and BCD work on the words directly. For entry,
 * ParseWide picks a reader by kind, which checks syntax first and range second and then splits the
 * pattern with the same order rules, or returns an error value. The kind table drives the list of
 * formats and the conversion between formats and their names. Apart from that list, built once on
 * first use, no state is kept.
 */
#include "engine/value_formats.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/unit_numbers.h"
#include "engine/unit_utils.h"

namespace vorbel {

namespace {

constexpr std::size_t kBcdDigits = 4;
constexpr std::uint32_t kBcdLimit = 9999;
// The exponents within which a float is written in plain digits ("0.00001" to
// "999999999999999"); beyond them "1.5e+20" is the shorter and the clearer.
constexpr int kLeastPlainExponent = -5;
// Inclusive: 1e15 is written as "1000000000000000", while 1e16 stays "1e+16".
constexpr int kGreatestPlainExponent = 15;

struct TKindEntry {
  TWideKind Kind;
  std::string_view Name;
};
// A kind missing here has no name and does not appear in AllWideFormats, so a new kind needs an
// entry as well as its cases in the switches below.
constexpr TKindEntry kKinds[] = {
    {TWideKind::wkU32, "u32"},     {TWideKind::wkI32, "i32"},      {TWideKind::wkF32, "f32"},
    {TWideKind::wkHex32, "hex32"}, {TWideKind::wkU64, "u64"},      {TWideKind::wkI64, "i64"},
    {TWideKind::wkF64, "f64"},     {TWideKind::wkStrHi, "str-hi"}, {TWideKind::wkStrLo, "str-lo"},
    {TWideKind::wkBcd, "bcd"},
};
// Indexed by the numeric value of TByteOrder, so the names must stay in the order of its values 0
// to 3.
constexpr std::string_view kOrderNames[] = {"abcd", "cdab", "badc", "dcba"};

// Changes ASCII letters only and ignores the locale; the bytes of multi-byte UTF-8 characters pass
// through as they are.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Strips blanks and tabs, no other white space. The result is a view into the caller's text and
// lives no longer than that text.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Big-endian 64-bit pattern of the value's bytes: CDAB and DCBA take the words in reverse order,
// BADC and DCBA swap the bytes of each word. Each step undoes itself, so splitting is the same
// walk backwards.
bool WordsReversed(TByteOrder order) {
  return order == TByteOrder::boCDAB || order == TByteOrder::boDCBA;
}
bool BytesSwapped(TByteOrder order) {
  return order == TByteOrder::boBADC || order == TByteOrder::boDCBA;
}
std::uint16_t SwapBytes(std::uint16_t word) {
  return static_cast<std::uint16_t>((word << 8) | (word >> 8));
}

template <typename T>
std::string ShortestText(T value) {
  // These two must be handled first: the text to_chars makes of them has no exponent, and the code
  // below relies on finding an "e".
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
  char text[64];
  // The shortest digits in scientific form tell the exponent; plain digits are written with the
  // same precision, so both read back as the same value.
  const auto scientific =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
  const std::string_view written(text, static_cast<std::size_t>(scientific.ptr - text));
  const std::size_t e = written.find('e');
  int exponent = 0;
  // from_chars accepts a minus but no plus, so the plus is stepped over: "1.5e+20" reads 20,
  // "1e-05" reads -5.
  std::from_chars(written.data() + e + 1 + (written[e + 1] == '+' ? 1 : 0),
                  written.data() + written.size(), exponent);
  if (exponent < kLeastPlainExponent || exponent > kGreatestPlainExponent)
    return std::string(written);
  // Writes over the buffer that the earlier view still points into, so the scientific text must
  // not be used from here on.
  const auto plain = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return std::string(text, plain.ptr);
}

// A Latin-1 byte as UTF-8; control characters as ".".
void AppendLatin1(std::string& text, std::uint8_t byte) {
  if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte < 0xA0)) {
    text += '.';
  } else if (byte < 0x80) {
    text += static_cast<char>(byte);
  } else {
    // Two-byte UTF-8 for A0h to FFh: E9h becomes C3h A9h.
    text += static_cast<char>(0xC0 | (byte >> 6));
    text += static_cast<char>(0x80 | (byte & 0x3F));
  }
}

// The register 4142h reads "AB" with the high byte first and "BA" with the low byte first.
std::string StringText(std::span<const std::uint16_t> registers, bool highFirst) {
  std::string text;
  for (const std::uint16_t word : registers) {
    for (const std::uint8_t byte :
         {static_cast<std::uint8_t>(highFirst ? word >> 8 : word & 0xFF),
          static_cast<std::uint8_t>(highFirst ? word & 0xFF : word >> 8)}) {
      // The first zero byte ends the text, even in the middle of a register; whatever follows it
      // is not shown.
      if (byte == 0) return text;
      AppendLatin1(text, byte);
    }
  }
  return text;
}

std::string BcdText(std::uint16_t word) {
  std::uint32_t value = 0;
  for (int shift = 12; shift >= 0; shift -= 4) {
    const std::uint32_t digit = (word >> shift) & 0xFU;
    // A nibble above 9 is no decimal digit, so 12A4h shows as "invalid", which BcdRegister does
    // not accept back. 0012h shows as "12", without leading zeros.
    if (digit > 9) return "invalid";
    value = value * 10 + digit;
  }
  return std::to_string(value);
}

// Digits with an optional sign; hexadecimal after "$", "x" or "0x" as a bit pattern of up to 16
// digits, which the sign negates modulo 2^64.
struct TTypedInteger {
  bool Negative = false;
  std::uint64_t Magnitude = 0;
  bool Hex = false;
  bool TooLarge = false;  // beyond 64 bits
};

// Returns nothing for text that is no integer, and a value with TooLarge set for well-formed
// digits beyond 64 bits, so that the caller can tell the two errors apart. With hexOnly, digits
// without a prefix count as hexadecimal too: "10" is 16.
std::optional<TTypedInteger> ReadInteger(std::string_view text, bool hexOnly) {
  TTypedInteger typed;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    typed.Negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    typed.Hex = true;
  } else if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
    text.remove_prefix(1);
    typed.Hex = true;
  }
  typed.Hex = typed.Hex || hexOnly;
  if (text.empty()) return std::nullopt;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), typed.Magnitude, typed.Hex ? 16 : 10);
  // Tested before the error code: on overflow from_chars still moves past all the digits, so
  // trailing rubbish is reported as no number, whatever the size. A second sign, as in "--5",
  // stops here as well, since an unsigned read takes none.
  if (end != text.data() + text.size()) return std::nullopt;
  // from_chars leaves Magnitude untouched on overflow, so it means nothing while TooLarge is set.
  typed.TooLarge = error == std::errc::result_out_of_range;
  if (typed.TooLarge) return typed;
  if (error != std::errc()) return std::nullopt;
  return typed;
}

// A typed float, read straight into the width it is written in, so that the shortest text of
// a float32 ("3.4028235e+38") reads back as that float even where the double of the same digits
// lies beyond it. Decimal or scientific notation with an optional sign, "nan", "inf".
template <typename T>
struct TTypedFloat {
  T Value = 0;
  bool OutOfRange = false;  // beyond the type's largest value
};

// Whether digits that the type cannot hold lie below its least subnormal rather than beyond its
// largest value: read in the widest float, whose range covers every text an operator types.
bool BelowTheLeast(std::string_view digits) {
  long double wide = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), wide,
                                            std::chars_format::general);
  // Any bound between the two ends of the range would do. For a float32, "1e-50" is below 1 and
  // becomes zero, while "1e39" is not and is out of range.
  return end == digits.data() + digits.size() && error == std::errc() && std::fabs(wide) < 1;
}

template <typename T>
std::optional<TTypedFloat<T>> ReadFloat(std::string_view text) {
  const std::string lower = Lower(text);
  std::string_view rest = lower;
  bool negative = false;
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  TTypedFloat<T> typed;
  if (rest == "nan") {
    typed.Value = std::numeric_limits<T>::quiet_NaN();
    // Leaves before the sign is applied, so "-nan" gives the same quiet NaN as "nan"; "-inf" does
    // go on to the negation at the end.
    return typed;
  }
  if (rest == "inf" || rest == "infinity") {
    typed.Value = std::numeric_limits<T>::infinity();
  } else {
    // from_chars takes no sign of its own; a hexadecimal float is no number an operator types.
    if (rest.empty() || rest.front() == '-' || rest.front() == '+') return std::nullopt;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), typed.Value,
                                              std::chars_format::general);
    // Must come before the range test, because from_chars passes over all the digits even when the
    // value does not fit. It also turns away "1,5" and "0x10", where reading stops at the comma or
    // the "x".
    if (end != rest.data() + rest.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
      // Too small: the zero of its sign, as every conversion to a binary float rounds it.
      if (BelowTheLeast(rest))
        typed.Value = 0;
      else
        typed.OutOfRange = true;
    } else if (error != std::errc()) {
      return std::nullopt;
    }
  }
  // Applied to zero as well, so "-0" and a negative text too small for the type keep their sign
  // bit.
  if (negative) typed.Value = -typed.Value;
  return typed;
}

TWideParse IntegerRegisters(std::string_view text, TWideFormat format) {
  const bool hexOnly = format.Kind == TWideKind::wkHex32;
  const std::optional<TTypedInteger> typed = ReadInteger(text, hexOnly);
  if (!typed) return TWideError::weNotANumber;
  if (typed->TooLarge) return TWideError::weOutOfRange;
  const std::size_t registers = RegistersPerValue(format.Kind);
  const unsigned bits = static_cast<unsigned>(16 * registers);
  // Shifting a 64-bit value by 64 is undefined, hence the separate case for four registers.
  const std::uint64_t mask = bits == 64 ? ~0ULL : (1ULL << bits) - 1;
  const bool isSigned = format.Kind == TWideKind::wkI32 || format.Kind == TWideKind::wkI64;
  std::uint64_t pattern = 0;
  if (typed->Hex) {
    // A hexadecimal text is the bit pattern, as the entry fields read it ("$FFFFFFFF" is -1).
    if (typed->Magnitude > mask) return TWideError::weOutOfRange;
    // Unsigned subtraction wraps modulo 2^64 and the mask cuts the result to the width: "-$1" as
    // i32 becomes FFFFFFFFh.
    pattern = typed->Negative ? (0 - typed->Magnitude) & mask : typed->Magnitude;
    // An unsigned kind takes no negative value except a negative zero.
    if (typed->Negative && !isSigned && typed->Magnitude != 0) return TWideError::weOutOfRange;
  } else if (typed->Negative) {
    // For i32 this is 7FFFFFFFh + 1, so "-2147483648" passes and becomes 80000000h. For unsigned
    // kinds the limit of 0 lets only "-0" through.
    const std::uint64_t limit = isSigned ? (mask >> 1) + 1 : 0;  // |least value|
    if (typed->Magnitude > limit) return TWideError::weOutOfRange;
    pattern = (0 - typed->Magnitude) & mask;
  } else {
    const std::uint64_t limit = isSigned ? mask >> 1 : mask;
    if (typed->Magnitude > limit) return TWideError::weOutOfRange;
    pattern = typed->Magnitude;
  }
  return SplitRegisters(pattern, registers, format.Order);
}

// TBits must be the unsigned integer as wide as T, or bit_cast does not compile; sizeof(T) / 2
// gives 2 registers for a float and 4 for a double. "1.5" as f32 is 3FC00000h and splits into
// 3FC0h and 0000h in ABCD order. NaN and infinity are accepted and written as their bit patterns.
template <typename T, typename TBits>
TWideParse FloatRegisters(std::string_view text, TByteOrder order) {
  const std::optional<TTypedFloat<T>> typed = ReadFloat<T>(text);
  if (!typed) return TWideError::weNotANumber;
  if (typed->OutOfRange) return TWideError::weOutOfRange;
  return SplitRegisters(std::bit_cast<TBits>(typed->Value), sizeof(T) / 2, order);
}

// UTF-8 text to Latin-1 bytes; nothing when a character lies beyond U+00FF or the text is not
// UTF-8.
std::optional<std::string> Latin1Bytes(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size() &&
               (static_cast<std::uint8_t>(text[i + 1]) & 0xC0) == 0x80) {
      // The lead byte supplies the top two bits and the following byte the lower six: C3h A9h
      // gives C0h | 29h = E9h.
      bytes +=
          static_cast<char>(((c & 0x03) << 6) | (static_cast<std::uint8_t>(text[i + 1]) & 0x3F));
      // Steps over the second byte, which the loop would otherwise take for a character of its own
      // and refuse.
      ++i;
    } else {
      return std::nullopt;
    }
  }
  return bytes;
}

TWideParse StringRegisters(std::string_view text, TWideFormat format, std::size_t registers) {
  const std::optional<std::string> bytes = Latin1Bytes(text);
  if (!bytes) return TWideError::weNotLatin1;
  // Counted after the conversion, so an accented letter that takes two bytes in UTF-8 counts as
  // one character.
  if (bytes->size() > 2 * registers) return TWideError::weTooLong;
  // Filled with zeros, so a shorter text overwrites the rest of the field and StringText stops at
  // its end. Empty text therefore clears all the registers.
  std::vector<std::uint16_t> words(registers, 0);
  for (std::size_t i = 0; i < bytes->size(); ++i) {
    const auto byte = static_cast<std::uint8_t>((*bytes)[i]);
    // Even positions go to the high byte for wkStrHi and to the low byte for wkStrLo: "ABC" in two
    // registers is 4142h 4300h or 4241h 0043h.
    const bool high = (i % 2 == 0) == (format.Kind == TWideKind::wkStrHi);
    words[i / 2] = static_cast<std::uint16_t>(words[i / 2] | (high ? byte << 8 : byte));
  }
  return words;
}

TWideParse BcdRegister(std::string_view text) {
  // One character more than fits is let through, so that "10000" is reported as out of range
  // instead of as no number.
  if (text.empty() || text.size() > kBcdDigits + 1) return TWideError::weNotANumber;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (end != text.data() + text.size()) {
    // An unsigned read stops at a minus, so "-5" ends up here and counts as out of range, while
    // "+5" and "12a" are no numbers.
    return text.front() == '-' ? TWideError::weOutOfRange : TWideError::weNotANumber;
  }
  if (error != std::errc() || value > kBcdLimit) return TWideError::weOutOfRange;
  std::uint16_t word = 0;
  // Places the lowest decimal digit in the lowest nibble and works upwards: 1234 gives 4, 30h,
  // 200h and 1000h, together 1234h.
  for (int shift = 0; shift < 16; shift += 4, value /= 10)
    word = static_cast<std::uint16_t>(word | ((value % 10) << shift));
  return std::vector<std::uint16_t>{word};
}

}  // namespace

std::size_t RegistersPerValue(TWideKind kind) {
  switch (kind) {
    case TWideKind::wkU32:
    case TWideKind::wkI32:
    case TWideKind::wkF32:
    case TWideKind::wkHex32:
      return 2;
    case TWideKind::wkU64:
    case TWideKind::wkI64:
    case TWideKind::wkF64:
      return 4;
    case TWideKind::wkStrHi:
    case TWideKind::wkStrLo:
      // Strings have no fixed length; 0 tells callers that the number of registers must come from
      // elsewhere, as with the stringRegisters parameter of ParseWide.
      return 0;
    case TWideKind::wkNone:
    case TWideKind::wkBcd:
      break;
  }
  return 1;
}

bool HasByteOrder(TWideKind kind) {
  // False for strings (0 registers) as well as for single-register kinds, so none of them gets an
  // order suffix in its name.
  return RegistersPerValue(kind) > 1;
}

bool IsString(TWideKind kind) {
  return kind == TWideKind::wkStrHi || kind == TWideKind::wkStrLo;
}

// The function-local static is built once, on the first call, and concurrent first calls wait for
// it. The reference stays valid until the program's static objects are destroyed. The list holds
// the default format, 28 entries for the seven kinds in four orders each, and one each for the two
// strings and BCD.
const std::vector<TWideFormat>& AllWideFormats() {
  static const std::vector<TWideFormat> kAll = [] {
    std::vector<TWideFormat> all{TWideFormat{}};
    for (const TKindEntry& entry : kKinds) {
      if (!HasByteOrder(entry.Kind)) {
        all.push_back({entry.Kind, TByteOrder::boABCD});
        continue;
      }
      for (int order = 0; order < 4; ++order)
        all.push_back({entry.Kind, static_cast<TByteOrder>(order)});
    }
    return all;
  }();
  return kAll;
}

std::string WideFormatName(TWideFormat format) {
  for (const TKindEntry& entry : kKinds) {
    if (entry.Kind != format.Kind) continue;
    std::string name(entry.Name);
    if (HasByteOrder(format.Kind))
      name += "-" + std::string(kOrderNames[static_cast<std::size_t>(format.Order) % 4]);
    return name;
  }
  // wkNone has no table entry and gets an empty name.
  return {};
}

std::optional<TWideFormat> WideFormatOfName(std::string_view name) {
  const std::string lower = Lower(name);
  for (const TWideFormat& format : AllWideFormats()) {
    // wkNone is left out because its empty name would match empty text. Kinds with a byte order
    // match only with their suffix: "F32-CDAB" is found, "f32" alone is not.
    if (format.Kind != TWideKind::wkNone && WideFormatName(format) == lower) return format;
  }
  return std::nullopt;
}

// The first word read ends up most significant. 12345678h comes from 1234h 5678h in ABCD, 5678h
// 1234h in CDAB, 3412h 7856h in BADC and 7856h 3412h in DCBA. An empty span gives 0; beyond four
// registers the earliest words would be shifted out.
std::uint64_t JoinRegisters(std::span<const std::uint16_t> registers, TByteOrder order) {
  std::uint64_t value = 0;
  const std::size_t count = registers.size();
  for (std::size_t i = 0; i < count; ++i) {
    std::uint16_t word = registers[WordsReversed(order) ? count - 1 - i : i];
    if (BytesSwapped(order)) word = SwapBytes(word);
    value = (value << 16) | word;
  }
  return value;
}

std::vector<std::uint16_t> SplitRegisters(std::uint64_t value, std::size_t count,
                                          TByteOrder order) {
  std::vector<std::uint16_t> registers(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Word i of the big-endian value, most significant first.
    auto word = static_cast<std::uint16_t>(value >> (16 * (count - 1 - i)));
    if (BytesSwapped(order)) word = SwapBytes(word);
    registers[WordsReversed(order) ? count - 1 - i : i] = word;
  }
  return registers;
}

std::string FloatText(double value) {
  return ShortestText(value);
}

std::string FloatText(float value) {
  return ShortestText(value);
}

std::string FormatWide(std::span<const std::uint16_t> registers, TWideFormat format) {
  // A string may span more than four registers, which do not fit the 64-bit pattern; its case
  // below reads the full span and ignores this value.
  const std::uint64_t joined =
      JoinRegisters(registers.first(std::min<std::size_t>(registers.size(), 4)), format.Order);
  switch (format.Kind) {
    case TWideKind::wkU32:
    case TWideKind::wkU64:
      return std::to_string(joined);
    case TWideKind::wkI32:
      // Cut to 32 bits before the sign is read, so that bit 31 becomes the sign: FFFFh FFFEh shows
      // as -2.
      return std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(joined)));
    case TWideKind::wkI64:
      return std::to_string(static_cast<std::int64_t>(joined));
    case TWideKind::wkF32:
      return FloatText(std::bit_cast<float>(static_cast<std::uint32_t>(joined)));
    case TWideKind::wkF64:
      return FloatText(std::bit_cast<double>(joined));
    case TWideKind::wkHex32:
      return IntToHex(static_cast<std::uint32_t>(joined), 8);
    case TWideKind::wkStrHi:
    case TWideKind::wkStrLo:
      return StringText(registers, format.Kind == TWideKind::wkStrHi);
    case TWideKind::wkBcd:
      return registers.empty() ? std::string() : BcdText(registers.front());
    case TWideKind::wkNone:
      break;
  }
  return registers.empty() ? std::string() : IntToHex(registers.front(), 4);
}

TWideParse ParseWide(std::string_view text, TWideFormat format, std::size_t stringRegisters) {
  // Taken before the trimming, since blanks at either end of a string are part of its content.
  // Only this branch uses stringRegisters.
  if (IsString(format.Kind)) return StringRegisters(text, format, stringRegisters);
  const std::string_view number = Trimmed(text);
  switch (format.Kind) {
    case TWideKind::wkF32:
      return FloatRegisters<float, std::uint32_t>(number, format.Order);
    case TWideKind::wkF64:
      return FloatRegisters<double, std::uint64_t>(number, format.Order);
    case TWideKind::wkBcd:
      return BcdRegister(number);
    case TWideKind::wkNone:
      return TWideError::weNotANumber;
    // The integer kinds and wkHex32; they differ only in width, sign and number base, which
    // IntegerRegisters derives from the kind.
    default:
      return IntegerRegisters(number, format);
  }
}

// These limits repeat what the readers above enforce, so a change to a range there must be made
// here too.
std::string WideRangeText(TWideFormat format, std::size_t stringRegisters) {
  switch (format.Kind) {
    case TWideKind::wkU32:
      return "0 to 4294967295";
    case TWideKind::wkI32:
      return "-2147483648 to 2147483647";
    case TWideKind::wkHex32:
      return "0 to FFFFFFFF";
    case TWideKind::wkU64:
      return "0 to 18446744073709551615";
    case TWideKind::wkI64:
      return "-9223372036854775808 to 9223372036854775807";
    case TWideKind::wkF32: {
      // Passed through FloatText so that the limit shown ("3.4028235e+38") is itself accepted when
      // typed.
      const std::string greatest = FloatText(std::numeric_limits<float>::max());
      return "-" + greatest + " to " + greatest;
    }
    case TWideKind::wkF64: {
      const std::string greatest = FloatText(std::numeric_limits<double>::max());
      return "-" + greatest + " to " + greatest;
    }
    case TWideKind::wkStrHi:
    case TWideKind::wkStrLo:
      // Two characters per register, the same bound that StringRegisters checks.
      return "at most " + std::to_string(2 * stringRegisters) + " characters";
    case TWideKind::wkBcd:
      return "0 to 9999";
    case TWideKind::wkNone:
      break;
  }
  return "0 to 65535";
}

}  // namespace vorbel
