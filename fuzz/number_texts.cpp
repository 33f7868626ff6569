// Fuzzes the number readings and writings of the entry fields and the grid: the integer reading
// of every typed and stored number, the readings in a number base, the conversion of the number
// base menu, and the texts of register addresses and values read back.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "engine/unit_numbers.h"
#include "engine/unit_utils.h"
#include "fuzz_check.h"

namespace {

using namespace vorbel;

constexpr TNumBase kBases[] = {TNumBase::nbBin, TNumBase::nbDec, TNumBase::nbHex};
constexpr TValFormat kFormats[] = {TValFormat::vfBin, TValFormat::vfWord, TValFormat::vfInt,
                                   TValFormat::vfHex};

bool IsKnownBase(TNumBase base) {
  return base == TNumBase::nbBin || base == TNumBase::nbDec || base == TNumBase::nbHex;
}

void CheckDecimalTexts(std::int32_t value) {
  const std::string decimal = std::to_string(value);
  VORBEL_FUZZ_CHECK(ReadInt(decimal) == value);
  VORBEL_FUZZ_CHECK(ReadInt("   " + decimal) == value);
  VORBEL_FUZZ_CHECK(ReadInt(decimal + " ") == std::nullopt);
  if (value >= 0) VORBEL_FUZZ_CHECK(ReadInt("+" + decimal) == value);
  // The 32-bit pattern in hexadecimal, with each of the prefixes.
  const std::string hex = IntToHex(static_cast<std::uint32_t>(value), 0);
  for (const char* prefix : {"$", "x", "X", "0x", "0X"})
    VORBEL_FUZZ_CHECK(ReadInt(prefix + hex) == value);
  VORBEL_FUZZ_CHECK(BinToInt(IntToBin(static_cast<std::uint32_t>(value), 0)) ==
                    static_cast<std::uint32_t>(value));
}

// What the number base menu does to a field: switching there and back gives the text the field
// would show had it been switched to its own base. The one way back that cannot work is from a
// decimal text above the signed range, which the decimal reading refuses.
void CheckConversion(const std::string& text, TNumBase from, TNumBase to) {
  const std::string converted = ConvertBase(text, from, to);
  const std::optional<std::int32_t> value = ReadInBase(text, from);
  if (!value || !IsKnownBase(from) || !IsKnownBase(to)) {
    VORBEL_FUZZ_CHECK(converted == text);
    return;
  }
  const std::optional<std::int32_t> back = ReadInBase(converted, to);
  if (!back) {
    VORBEL_FUZZ_CHECK(to == TNumBase::nbDec);
    VORBEL_FUZZ_CHECK(*value < 0);
    VORBEL_FUZZ_CHECK(converted == std::to_string(static_cast<std::uint32_t>(*value)));
    return;
  }
  VORBEL_FUZZ_CHECK(*back == *value);
  VORBEL_FUZZ_CHECK(ConvertBase(converted, to, from) == ConvertBase(text, from, from));
}

void CheckReadings(const std::string& text, TNumBase base) {
  const std::optional<std::int32_t> value = ReadInBase(text, base);
  if (!IsKnownBase(base)) VORBEL_FUZZ_CHECK(!value);
  VORBEL_FUZZ_CHECK(TextToInt(text, base) == value.value_or(0));
  if (base == TNumBase::nbBin)
    VORBEL_FUZZ_CHECK(value == static_cast<std::int32_t>(BinToInt(text)));

  const std::optional<TByteReading> byte = TextToByte(text, base);
  const bool fits = value && static_cast<std::uint32_t>(*value) < 256;
  VORBEL_FUZZ_CHECK(byte.has_value() == fits);
  if (byte) {
    VORBEL_FUZZ_CHECK(byte->Byte.size() == 1 && byte->Byte[0] == *value);
    VORBEL_FUZZ_CHECK(byte->Hex == HexByte(byte->Byte[0]));
  }

  const std::optional<std::int32_t> read = ReadInt(text);
  if (read) {
    // Whatever reads, reads again from its own decimal text.
    VORBEL_FUZZ_CHECK(ReadInt(std::to_string(*read)) == read);
  }
}

void CheckWordTexts(std::uint16_t word) {
  for (const TNumBase base : kBases) {
    const std::string text = FormatWord(word, base);
    VORBEL_FUZZ_CHECK(ReadInBase(text, base) == std::int32_t{word});
  }
  for (const TValFormat format : kFormats) {
    const std::string text = FormatValue(word, format);
    const std::optional<std::int32_t> back = ReadInBase(text, ValFormatBase(format));
    VORBEL_FUZZ_CHECK(back.has_value());
    VORBEL_FUZZ_CHECK(static_cast<std::uint16_t>(*back) == word);
    if (format == TValFormat::vfInt) VORBEL_FUZZ_CHECK(*back == static_cast<std::int16_t>(word));
  }
  VORBEL_FUZZ_CHECK(FormatWord(word, TNumBase{7}) == FormatWord(word, TNumBase::nbHex));
  VORBEL_FUZZ_CHECK(FormatValue(word, TValFormat{-1}) == FormatValue(word, TValFormat::vfHex));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  CheckDecimalTexts(input.ConsumeIntegral<std::int32_t>());
  CheckWordTexts(input.ConsumeIntegral<std::uint16_t>());

  const std::uint32_t bits = input.ConsumeIntegral<std::uint32_t>();
  const int digits = input.ConsumeIntegralInRange<int>(-2, 40);
  const std::string binary = IntToBin(bits, digits);
  if (digits > 0) {
    VORBEL_FUZZ_CHECK(binary.size() == static_cast<std::size_t>(digits));
    const std::uint32_t low = digits >= 32 ? bits : bits & ((1U << digits) - 1U);
    VORBEL_FUZZ_CHECK(BinToInt(binary) == low);
  } else {
    VORBEL_FUZZ_CHECK(BinToInt(binary) == bits);
  }
  const std::string hex = IntToHex(bits, digits);
  VORBEL_FUZZ_CHECK(hex.size() >= static_cast<std::size_t>(std::max(digits, 1)));
  VORBEL_FUZZ_CHECK(ReadInt("$" + hex) == static_cast<std::int32_t>(bits));

  // Bases outside the menu too: a field's tag is only an integer.
  const auto from = static_cast<TNumBase>(input.ConsumeIntegralInRange<int>(-1, 3));
  const auto to = static_cast<TNumBase>(input.ConsumeIntegralInRange<int>(-1, 3));
  const std::string text = input.ConsumeRemainingBytesAsString();
  CheckReadings(text, from);
  CheckConversion(text, from, to);
  return 0;
}
