/*
 * Computes the two Modbus check sums and converts bytes to hexadecimal text and back. The CRC
 * reads a table built at compile time; the text routines share one digit string for writing and
 * one digit reader for parsing. No state is kept between calls, and no error is reported:
 * characters that are not hexadecimal are dropped.
 */
#include "engine/unit_utils.h"

#include <array>

namespace vorbel {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// One table entry is what eight rounds of the bit-by-bit CRC make of a byte, so a lookup per
// byte gives the same result as the shift loop, about four times faster (bench_crc).
constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned n = 0; n < table.size(); ++n) {
    auto crc = static_cast<std::uint16_t>(n);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1U) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001U)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    table[n] = crc;
  }
  return table;
}

// Being constexpr, the table is ready before any code runs, so Crc16 needs no set-up call.
constexpr std::array<std::uint16_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

std::uint16_t Crc16(std::span<const std::uint8_t> bytes) {
  std::uint16_t crc = 0xFFFF;
  for (const std::uint8_t b : bytes) {
    // The low byte of the sum, mixed with the next byte, picks the entry, while the high byte
    // moves down. An empty span leaves FFFFh.
    crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ b) & 0xFFU]);
  }
  return crc;
}

std::uint8_t Lrc(const TBytes& bytes) {
  unsigned sum = 0;
  for (const std::uint8_t b : bytes)
    sum += b;
  // 01 03 00 00 00 0A adds up to 0Eh and gives F2h. A low byte of 0 gives 100h, which the cast
  // cuts to 0.
  return static_cast<std::uint8_t>(0x100U - (sum & 0xFFU));
}

std::string HexDump(std::span<const std::uint8_t> bytes, THexStyle style) {
  std::string text;
  const bool spaced = style == THexStyle::Spaced;
  // The exact length: six spaced bytes take 18 characters plus the extra blank after the fourth.
  text.reserve(bytes.size() * (spaced ? 3 : 2) + (spaced ? bytes.size() / 4 : 0));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    text += kHexDigits[bytes[i] >> 4];
    text += kHexDigits[bytes[i] & 0x0FU];
    if (spaced) text += (i % 4 == 3) ? "  " : " ";
  }
  return text;
}

std::string KeepHexDigits(std::string_view text) {
  std::string digits;
  digits.reserve(text.size());
  for (const char c : text) {
    if (HexDigitValue(c) >= 0) digits += c;
  }
  return digits;
}

TBytes HexToBytes(std::string_view text) {
  TBytes bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const int high = HexDigitValue(text[i]);
    const int low = HexDigitValue(text[i + 1]);
    if (high >= 0 && low >= 0) bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string HexByte(std::uint8_t value) {
  return std::string{kHexDigits[value >> 4], kHexDigits[value & 0x0FU]};
}

}  // namespace vorbel
