// Check sums and byte text routines shared by the whole program: the Modbus CRC-16 and LRC, the
// hex dump of a byte string, and the reading of typed hexadecimal text back into bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/unit_types.h"

namespace vorbel {

// Spaced: "01 03 00 00  00 0A " for logs and labels; Packed: "01030000000A" for ASCII frames.
enum class THexStyle { Spaced, Packed };

// Modbus CRC-16 (reflected polynomial A001h, initial FFFFh, no final XOR). Appended low byte
// first, it makes the CRC of the whole frame 0.
std::uint16_t Crc16(std::span<const std::uint8_t> bytes);

// Two's complement of the byte sum, so that the bytes plus the LRC add up to 0 modulo 256.
std::uint8_t Lrc(const TBytes& bytes);

// Two upper-case digits per byte; Spaced puts one blank after each byte and two after every
// fourth, so a non-empty dump ends in one or two blanks.
std::string HexDump(std::span<const std::uint8_t> bytes, THexStyle style = THexStyle::Spaced);

// The text without every character that is not a hexadecimal digit; letters keep their case.
std::string KeepHexDigits(std::string_view text);

// Reads the text in pairs of characters by position: a pair of hexadecimal digits gives a byte,
// any other pair is skipped, an odd last character is ignored. Callers that accept blanks run
// KeepHexDigits first, since "01 03" pairs up as "01", " 0" and a lone "3".
TBytes HexToBytes(std::string_view text);

// The value of an ASCII hexadecimal digit in either case, or -1 for any other character.
int HexDigitValue(char c);

// The byte as two upper-case hexadecimal digits ("0A").
std::string HexByte(std::uint8_t value);

}  // namespace vorbel
