/*
 * Converts between the register words a device holds, the numbers and texts shown for them, and
 * the short texts a map is stored as. Reading starts in RawNumber, which turns words into an
 * unscaled number, and goes on through the entry's scale and offset in ScaledValue and ValueText;
 * RawOfScaled runs the same formula backwards for writing. The text functions come in pairs, one
 * writing what the other parses, and a parser answers malformed input with nullopt. No function
 * changes shared state, so they may be called in any order.
 */
#include "project/register_map.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/unit_numbers.h"
#include "project/project_text.h"

namespace vorbel {
namespace {

// "A; B; C" into its items without blanks; empty items are dropped.
std::vector<std::string_view> Items(std::string_view text) {
  std::vector<std::string_view> items;
  while (!text.empty()) {
    const auto semicolon = text.find(';');
    const std::string_view item = Trim(text.substr(0, semicolon));
    if (!item.empty()) items.push_back(item);
    // The last item has no semicolon after it. Without this break npos + 1 would wrap to 0,
    // nothing would be removed and the loop would not end.
    if (semicolon == std::string_view::npos) break;
    text.remove_prefix(semicolon + 1);
  }
  return items;
}

std::optional<std::int64_t> Integer(std::string_view text) {
  if (const std::optional<std::int32_t> value = ReadInt(Trim(text))) return *value;
  return std::nullopt;
}

// Bits of 16: 0 to 15.
constexpr int kTopBit = 15;

// The range is checked before narrowing, since a cast alone would turn 256 into bit 0.
std::optional<std::uint8_t> Bit(std::string_view text) {
  const std::optional<std::int64_t> bit = Integer(text);
  if (!bit || *bit < 0 || *bit > kTopBit) return std::nullopt;
  return static_cast<std::uint8_t>(*bit);
}

}  // namespace

std::string RegisterTypeName(TRegisterType type) {
  if (type.Wide.Kind == TWideKind::wkNone) return type.Signed ? "i16" : "u16";
  return WideFormatName(type.Wide);
}

// An empty name counts as u16, so a map that gives no type still reads; nullopt is kept for a name
// that is unknown. The 16-bit names are tested first because they stand for the absence of a wide
// format.
std::optional<TRegisterType> RegisterTypeOfName(std::string_view name) {
  const std::string_view trimmed = Trim(name);
  if (trimmed == "u16" || trimmed == "U16" || trimmed.empty()) return TRegisterType{};
  if (trimmed == "i16" || trimmed == "I16") return TRegisterType{{}, true};
  const std::optional<TWideFormat> wide = WideFormatOfName(trimmed);
  if (!wide) return std::nullopt;
  return TRegisterType{*wide, false};
}

// A string takes the entry's whole range as one value, so only for strings does rangeRegisters
// matter.
std::size_t RegistersOf(TRegisterType type, std::size_t rangeRegisters) {
  if (IsString(type.Wide.Kind)) return rangeRegisters;
  return RegistersPerValue(type.Wide.Kind);
}

std::size_t TRegisterInfo::RegistersPerValue() const {
  return RegistersOf(Type, std::size_t{Last} - First + 1);
}

// The address must lie within the entry, as it does after Find. Integer division drops the offset
// inside a value: with First 100 and two registers per value, address 103 gives 3 / 2 * 2 = 2, so
// the head is 102.
std::uint16_t TRegisterInfo::ValueHead(std::uint16_t address) const {
  const std::size_t width = RegistersPerValue();
  return static_cast<std::uint16_t>(First + (address - First) / width * width);
}

std::string NumberText(double value) {
  // Whole numbers go through int64, so that 40.0 prints as "40". Below 1e15 a double holds each
  // whole number exactly and the cast cannot overflow.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
    return std::to_string(static_cast<std::int64_t>(value));
  return FloatText(value);
}

std::optional<double> NumberOfText(std::string_view text) {
  const std::string_view trimmed = Trim(text);
  if (trimmed.empty()) return std::nullopt;
  if (const std::optional<std::int64_t> integer = Integer(trimmed))
    return static_cast<double>(*integer);
  double value = 0;
  const char* end = trimmed.data() + trimmed.size();
  const auto [at, error] = std::from_chars(trimmed.data(), end, value);
  // from_chars stops at the first character it cannot use and also accepts "inf" and "nan", so
  // both a rest such as the "x" of "1.5x" and a non-finite result have to be refused here.
  if (error != std::errc() || at != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string EnumText(const std::vector<TNamedValue>& values) {
  std::string text;
  for (const TNamedValue& value : values)
    text += (text.empty() ? "" : "; ") + std::to_string(value.Value) + "=" + value.Name;
  return text;
}

// An empty text gives an empty list, which is a valid result and not nullopt, while one bad item
// rejects the whole text. The name begins after the first '=', so "1=a=b" gives value 1 the name
// "a=b".
std::optional<std::vector<TNamedValue>> EnumOfText(std::string_view text) {
  std::vector<TNamedValue> values;
  for (const std::string_view item : Items(text)) {
    const auto equals = item.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::optional<std::int64_t> value = Integer(item.substr(0, equals));
    const std::string_view name = Trim(item.substr(equals + 1));
    if (!value || name.empty()) return std::nullopt;
    values.push_back({*value, std::string(name)});
  }
  return values;
}

std::string BitsText(const std::vector<TBitField>& bits) {
  std::string text;
  for (const TBitField& field : bits) {
    text += (text.empty() ? "" : "; ") + std::to_string(field.Low);
    if (field.High != field.Low) text += "-" + std::to_string(field.High);
    text += "=" + field.Name;
  }
  return text;
}

// In "4-7=Mode" the span before '=' is "4-7", which splits at the dash into Low 4 and High 7. A
// single bit such as "0=Run" has no dash and gets High equal to Low. A reversed span such as "7-4"
// rejects the whole text.
std::optional<std::vector<TBitField>> BitsOfText(std::string_view text) {
  std::vector<TBitField> bits;
  for (const std::string_view item : Items(text)) {
    const auto equals = item.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view span = item.substr(0, equals);
    const auto dash = span.find('-');
    const std::optional<std::uint8_t> low = Bit(span.substr(0, dash));
    const std::optional<std::uint8_t> high =
        dash == std::string_view::npos ? low : Bit(span.substr(dash + 1));
    const std::string_view name = Trim(item.substr(equals + 1));
    if (!low || !high || *high < *low || name.empty()) return std::nullopt;
    bits.push_back({*low, *high, std::string(name)});
  }
  return bits;
}

// Entries may overlap; the earlier one wins, so their order carries meaning. The pointer goes into
// Entries and is invalid once that vector reallocates.
const TRegisterInfo* TRegisterMap::Find(std::uint8_t function, std::uint16_t address) const {
  for (const TRegisterInfo& info : Entries) {
    if (info.Function == function && address >= info.First && address <= info.Last) return &info;
  }
  return nullptr;
}

std::string TRegisterMap::NameOf(std::uint8_t function, std::uint16_t address) const {
  const TRegisterInfo* info = Find(function, address);
  return info != nullptr ? info->Name : std::string();
}

std::string TRegisterMap::UnitOf(std::uint8_t function, std::uint16_t address) const {
  const TRegisterInfo* info = Find(function, address);
  return info != nullptr ? info->Unit : std::string();
}

// Reads only the first value when regs holds more registers than the type needs, and gives nullopt
// when it holds fewer.
std::optional<double> RawNumber(const TRegisterType& type, std::span<const std::uint16_t> regs) {
  const TWideFormat wide = type.Wide;
  if (wide.Kind == TWideKind::wkNone) {
    if (regs.empty()) return std::nullopt;
    // The cast to int16 makes the top bit the sign: 0xFFFF reads as -1 when signed and as 65535
    // otherwise.
    return type.Signed ? static_cast<double>(static_cast<std::int16_t>(regs[0]))
                       : static_cast<double>(regs[0]);
  }
  if (IsString(wide.Kind) || regs.size() < RegistersPerValue(wide.Kind)) return std::nullopt;
  if (wide.Kind == TWideKind::wkBcd) {
    // BCD is read by way of its decimal text, so a word whose text is no number ends as nullopt.
    const std::optional<std::int32_t> digits = ReadInt(FormatWide(regs.first(1), wide));
    if (!digits) return std::nullopt;
    return static_cast<double>(*digits);
  }
  const std::size_t count = RegistersPerValue(wide.Kind);
  const std::uint64_t bits = JoinRegisters(regs.first(count), wide.Order);
  double value = 0;
  switch (wide.Kind) {
    case TWideKind::wkU32:
    case TWideKind::wkHex32:
    case TWideKind::wkU64:
      // A double is exact only up to 2^53, so larger 64-bit values are rounded to the nearest one
      // it can hold.
      value = static_cast<double>(bits);
      break;
    case TWideKind::wkI32:
      // Narrowing to 32 bits first puts bit 31 in the sign's place: 0xFFFFFFFF becomes -1, not
      // 4294967295.
      value = static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)));
      break;
    case TWideKind::wkI64:
      value = static_cast<double>(static_cast<std::int64_t>(bits));
      break;
    case TWideKind::wkF32: {
      float f = 0;
      const auto word = static_cast<std::uint32_t>(bits);
      static_assert(sizeof f == sizeof word);
      // The bits are copied because a cast would convert the integer's value instead of
      // reinterpreting its pattern.
      std::memcpy(&f, &word, sizeof f);
      value = f;
      break;
    }
    case TWideKind::wkF64:
      static_assert(sizeof value == sizeof bits);
      std::memcpy(&value, &bits, sizeof value);
      break;
    default:
      return std::nullopt;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<double> ScaledValue(const TRegisterInfo& info, std::span<const std::uint16_t> regs) {
  const std::optional<double> raw = RawNumber(info.Type, regs);
  if (!raw) return std::nullopt;
  return *raw * info.Scale + info.Offset;
}

std::string ValueText(const TRegisterInfo& info, std::span<const std::uint16_t> regs) {
  if (IsString(info.Type.Wide.Kind)) return FormatWide(regs, info.Type.Wide);
  const std::optional<double> raw = RawNumber(info.Type, regs);
  if (!raw) {
    return info.Type.Wide.Kind == TWideKind::wkNone || regs.empty()
               ? std::string("?")
               : FormatWide(regs, info.Type.Wide);
  }
  // Names belong to the raw number, so they are looked up before scaling, and a named value is
  // shown without its unit.
  for (const TNamedValue& named : info.Enum) {
    if (static_cast<double>(named.Value) == *raw) return named.Name;
  }
  std::string text = NumberText(*raw * info.Scale + info.Offset);
  if (!info.Unit.empty()) text += " " + info.Unit;
  return text;
}

std::optional<std::vector<std::uint16_t>> RawOfScaled(const TRegisterInfo& info, double value) {
  // A scale of 0 has no inverse, and dividing by it would give infinity or NaN.
  if (info.Scale == 0 || !std::isfinite(value)) return std::nullopt;
  const double raw = (value - info.Offset) / info.Scale;
  const TWideFormat wide = info.Type.Wide;
  const bool isFloat = wide.Kind == TWideKind::wkF32 || wide.Kind == TWideKind::wkF64;
  if (IsString(wide.Kind)) return std::nullopt;
  if (wide.Kind == TWideKind::wkNone) {
    // The range is tested after rounding, so 65535.4 still fits an unsigned word while 65535.5
    // does not.
    const double rounded = std::round(raw);
    const double low = info.Type.Signed ? -32768.0 : 0.0;
    const double high = info.Type.Signed ? 32767.0 : 65535.0;
    if (rounded < low || rounded > high) return std::nullopt;
    // The detour over int32 and the mask keep the two's complement of a negative number: -5
    // becomes 65531.
    return std::vector<std::uint16_t>{
        static_cast<std::uint16_t>(static_cast<std::int32_t>(rounded) & 0xFFFF)};
  }
  // Wide values are passed to ParseWide as text, which puts the registers in the format's order.
  // Only the float types keep their fraction.
  std::string text = isFloat ? FloatText(raw) : NumberText(std::round(raw));
  if (wide.Kind == TWideKind::wkHex32) {
    // This check has to come before the cast below, because converting a double outside the range
    // of uint32 is undefined.
    if (std::round(raw) < 0 || std::round(raw) > 4294967295.0) return std::nullopt;
    text = IntToHex(static_cast<std::uint32_t>(std::round(raw)), 8);
  }
  const TWideParse parsed = ParseWide(text, wide);
  if (const auto* registers = std::get_if<std::vector<std::uint16_t>>(&parsed)) return *registers;
  return std::nullopt;
}

}  // namespace vorbel
