/*
 * Converts between numbers and their binary, decimal and hexadecimal texts. Reading in a chosen
 * base goes through ReadInBase, which yields a signed 32-bit value; TextToByte and ConvertBase
 * then take its bits as unsigned. Decimal and hexadecimal text can be refused, and the caller
 * decides what a refusal becomes: nothing, 0 or the text unchanged. Binary text is never refused.
 * No state is kept between calls.
 */
#include "engine/unit_numbers.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "engine/unit_utils.h"

namespace vorbel {

namespace {

constexpr std::uint64_t kMaxMagnitude = 2147483648ULL;  // |-2147483648|

bool IsDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

std::optional<std::uint32_t> ReadHexPattern(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  int significant = 0;
  for (const char c : digits) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    if (value == 0 && digit == 0) continue;  // leading zeros do not count towards the 8 digits
    // Checked before the shift, so a ninth significant digit is refused instead of pushing the top
    // four bits out: 0012345678 reads, 123456789 does not.
    if (++significant > 8) return std::nullopt;
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  return value;
}

// The magnitude, at most 2147483648; stopping there keeps a long run of digits from overflowing.
std::optional<std::uint64_t> ReadDecimalMagnitude(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (!IsDecimalDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > kMaxMagnitude) return std::nullopt;
  }
  return value;
}

// Guards ConvertBase, whose switch would otherwise write hexadecimal for a target that is none of
// the three bases.
bool IsKnownBase(TNumBase base) {
  return base == TNumBase::nbBin || base == TNumBase::nbDec || base == TNumBase::nbHex;
}

std::string UnsignedDecimal(std::uint32_t value) {
  return std::to_string(value);
}

}  // namespace

// Takes leading spaces, one optional sign, then decimal digits or a hexadecimal prefix with its
// digits. The digit readers refuse an empty rest, so "-" and "$" alone give nothing.
std::optional<std::int32_t> ReadInt(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start);

  bool negative = false;
  if (text.front() == '-' || text.front() == '+') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }

  std::string_view hexDigits;
  bool hex = true;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    hexDigits = text.substr(2);
  } else if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
    hexDigits = text.substr(1);
  } else {
    hex = false;
  }

  if (hex) {
    const auto pattern = ReadHexPattern(hexDigits);
    if (!pattern) return std::nullopt;
    // The sign negates the 32-bit pattern modulo 2^32, so "-$1" is -1 and "-$FFFFFFFF" is 1.
    return static_cast<std::int32_t>(negative ? 0U - *pattern : *pattern);
  }

  const auto magnitude = ReadDecimalMagnitude(text);
  if (!magnitude) return std::nullopt;
  // The digit reader lets 2147483648 through for the sake of the negative limit; without a minus
  // sign it does not fit and is refused here.
  if (!negative &&
      *magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  // Negated in 64 bits, because 2147483648 itself has no int32_t value while -2147483648 has.
  const auto signedMagnitude = static_cast<std::int64_t>(*magnitude);
  return static_cast<std::int32_t>(negative ? -signedMagnitude : signedMagnitude);
}

std::uint32_t BinToInt(std::string_view text) {
  const std::string digits = KeepHexDigits(text);
  std::uint32_t value = 0;
  std::size_t position = 0;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it, ++position) {
    // A digit other than 1 counts as 0 but keeps its place, so the kept digits 1201 give 9. Places
    // wrap after 32, which keeps the shift defined: the 33rd digit from the right sets bit 0
    // again.
    if (*it == '1') value |= 1U << (position % 32);
  }
  return value;
}

// A positive digits is the exact width, so higher bits are cut off: 5 in two digits gives 01. Zero
// or less asks for the shortest form, at least one digit: 5 gives 101.
std::string IntToBin(std::uint32_t value, int digits) {
  const int count = digits > 0 ? digits : std::max(1, static_cast<int>(std::bit_width(value)));
  std::string text(static_cast<std::size_t>(count), '0');
  // Positions above bit 31 stay "0"; a shift by 32 or more would be undefined.
  for (int bit = 0; bit < count && bit < 32; ++bit) {
    if ((value >> bit) & 1U) text[static_cast<std::size_t>(count - 1 - bit)] = '1';
  }
  return text;
}

std::string IntToHex(std::uint32_t value, int digits) {
  std::string text;
  // The body runs before the test so that 0 still yields one digit.
  do {
    text.insert(text.begin(), "0123456789ABCDEF"[value & 0x0FU]);
    value >>= 4;
  } while (value != 0);
  // Here digits is a minimum, and a longer number is kept whole. The signed comparison makes a
  // negative width add nothing.
  if (static_cast<int>(text.size()) < digits) {
    text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  }
  return text;
}

std::optional<std::int32_t> ReadInBase(std::string_view text, TNumBase base) {
  switch (base) {
    case TNumBase::nbBin:
      return static_cast<std::int32_t>(BinToInt(text));
    case TNumBase::nbDec:
      return ReadInt(text);
    case TNumBase::nbHex: {
      // Appended rather than "$" + ...: g++ 12 at -O3 warns falsely (-Wrestrict) on the latter.
      std::string prefixed = "$";
      // With the prefix in front, a sign or space at the start of the text no longer stands where
      // ReadInt accepts one.
      prefixed += text;
      return ReadInt(prefixed);
    }
  }
  return std::nullopt;
}

std::int32_t TextToInt(std::string_view text, TNumBase base) {
  // A refused text and a real 0 look the same to the caller; ReadInBase tells them apart.
  return ReadInBase(text, base).value_or(0);
}

std::optional<TByteReading> TextToByte(std::string_view text, TNumBase base) {
  const auto value = ReadInBase(text, base);
  if (!value) return std::nullopt;
  // As unsigned, a negative value becomes a large one, so the single comparison below refuses it
  // too: -1 is 4294967295.
  const auto unsignedValue = static_cast<std::uint32_t>(*value);
  if (unsignedValue >= 256) return std::nullopt;
  const auto byte = static_cast<std::uint8_t>(unsignedValue);
  return TByteReading{HexByte(byte), TBytes{byte}};
}

std::string ConvertBase(const std::string& text, TNumBase from, TNumBase to) {
  const auto value = ReadInBase(text, from);
  if (!value || !IsKnownBase(to)) return text;
  // The sign is lost here: decimal -1 becomes FFFFFFFF in hexadecimal, and that converts back to
  // 4294967295.
  const auto unsignedValue = static_cast<std::uint32_t>(*value);
  switch (to) {
    case TNumBase::nbBin:
      return IntToBin(unsignedValue, 0);
    case TNumBase::nbDec:
      return UnsignedDecimal(unsignedValue);
    case TNumBase::nbHex:
      break;
  }
  return IntToHex(unsignedValue, 2);
}

std::string FormatWord(std::uint16_t value, TNumBase base) {
  switch (base) {
    case TNumBase::nbBin:
      return IntToBin(value, 16);
    case TNumBase::nbDec:
      return UnsignedDecimal(value);
    case TNumBase::nbHex:
      break;
  }
  return IntToHex(value, 4);
}

std::string FormatValue(std::uint16_t value, TValFormat format) {
  switch (format) {
    case TValFormat::vfBin:
      return IntToBin(value, 16);
    case TValFormat::vfWord:
      return UnsignedDecimal(value);
    case TValFormat::vfInt:
      // The top bit becomes the sign: 65535 is shown as -1 and 32768 as -32768.
      return std::to_string(static_cast<std::int16_t>(value));
    case TValFormat::vfHex:
      break;
  }
  return IntToHex(value, 4);
}

// Signed and unsigned decimal share one base, so the result does not tell which of the two formats
// it came from.
TNumBase ValFormatBase(TValFormat format) {
  switch (format) {
    case TValFormat::vfBin:
      return TNumBase::nbBin;
    case TValFormat::vfWord:
    case TValFormat::vfInt:
      return TNumBase::nbDec;
    case TValFormat::vfHex:
      break;
  }
  return TNumBase::nbHex;
}

}  // namespace vorbel
