// Turning typed text into numbers and numbers into text in the bases of the entry fields
// (binary, decimal, hexadecimal) and the display formats of register values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/unit_types.h"

namespace vorbel {

// The integer reading used everywhere, settings included: leading blanks, an optional sign,
// then decimal digits within the signed 32-bit range, or a hexadecimal prefix ("$", "x", "X",
// "0x", "0X") and up to 8 significant hexadecimal digits taken as a 32-bit pattern ("$FFFFFFFF"
// is -1). Nothing may follow the digits; anything else fails.
std::optional<std::int32_t> ReadInt(std::string_view text);

// Keeps the hexadecimal digits of the text; each "1" at position k from the right sets bit
// k modulo 32, every other digit leaves its bit clear. Never fails; an empty text gives 0.
std::uint32_t BinToInt(std::string_view text);

// The value's bits, most significant first: exactly digits characters when digits > 0 (the low
// bits, zero-filled on the left), otherwise as many as the highest set bit needs ("0" for 0).
std::string IntToBin(std::uint32_t value, int digits);

// The value as upper-case hexadecimal with at least digits digits, zero-filled on the left.
std::string IntToHex(std::uint32_t value, int digits);

// The text read in the base: binary by BinToInt, decimal by ReadInt, hexadecimal by ReadInt of
// "$" + text (so nothing but hexadecimal digits). Nothing for a failed reading or a base outside
// nbBin..nbHex.
std::optional<std::int32_t> ReadInBase(std::string_view text, TNumBase base);

// ReadInBase, or 0 when it fails.
std::int32_t TextToInt(std::string_view text, TNumBase base);

struct TByteReading {
  std::string Hex;  // two upper-case digits, "0A"
  TBytes Byte;      // the one-byte string holding the value
};

// A device identifier: the text read in the base, accepted when the value taken as unsigned
// 32-bit is below 256 (so "-1" fails).
std::optional<TByteReading> TextToByte(std::string_view text, TNumBase base);

// The text read in base from and written, as unsigned 32-bit, in base to: binary without leading
// zeros, unsigned decimal, or upper-case hexadecimal with at least two digits. A text that does
// not read, or a base outside nbBin..nbHex, comes back unchanged.
std::string ConvertBase(const std::string& text, TNumBase from, TNumBase to);

// Register address and tab caption text: 16 binary digits, unsigned decimal, or 4 upper-case
// hexadecimal digits. A base outside nbBin..nbHex shows hexadecimal, as the settings read it.
std::string FormatWord(std::uint16_t value, TNumBase base);

// Register value text: 16 binary digits, unsigned decimal, signed 16-bit decimal, or 4 upper-case
// hexadecimal digits. A format outside vfBin..vfHex shows hexadecimal, as the settings read it.
std::string FormatValue(std::uint16_t value, TValFormat format);

// The base in which a value shown in the format is typed back: vfWord and vfInt are decimal;
// a format outside vfBin..vfHex is hexadecimal like vfHex.
TNumBase ValFormatBase(TValFormat format);

}  // namespace vorbel
