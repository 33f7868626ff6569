/*
 * Converts text between Windows-1251 and UTF-8 by way of Unicode code points. Decode and Encode
 * share one table for the bytes 0x80 to 0xBF and compute the rest, and the lower-case table is
 * built from them at compile time. In the other direction ReadUtf8 checks each sequence and
 * Convert puts "?" for what it cannot carry over, reporting whether that happened; the public
 * functions differ in what they do with that report.
 */
#include "files/unit_cp1251.h"

#include <array>

namespace vorbel {
namespace {

constexpr char32_t kUndefined = 0xFFFD;

// Characters of the bytes 0x80 to 0xBF; 0xC0 to 0xFF are А to я in alphabet order (without Ё).
constexpr std::array<char32_t, 64> kUpperHalf = {
    0x0402,     0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC,     0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452,     0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    kUndefined, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0,     0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401,     0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0,     0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451,     0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// The letters from 0xC0 on need no table: 0xC0 gives U+0410 and 0xFF gives U+044F.
constexpr char32_t Decode(std::uint8_t byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xC0) return 0x0410 + (byte - 0xC0);
  return kUpperHalf[byte - 0x80];
}

// The byte of a character, or nothing when the page has none.
constexpr std::optional<std::uint8_t> Encode(char32_t c) {
  if (c < 0x80) return static_cast<std::uint8_t>(c);
  if (c >= 0x0410 && c <= 0x044F) return static_cast<std::uint8_t>(0xC0 + (c - 0x0410));
  // The table holds U+FFFD in the place of byte 0x98, so without this test the search below would
  // encode it as that byte.
  if (c == kUndefined) return std::nullopt;
  for (std::size_t i = 0; i < kUpperHalf.size(); ++i) {
    if (kUpperHalf[i] == c) return static_cast<std::uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

constexpr char32_t UnicodeLower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0x0410 && c <= 0x042F) return c + 0x20;  // А..Я
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;  // Ѐ..Џ
  if (c == 0x0490) return 0x0491;                   // Ґ
  return c;
}

// Goes through Unicode and back: 0xA8 decodes to U+0401, is lowered to U+0451 and encodes as 0xB8.
// Byte 0x98 has no encodable character and so maps to itself.
constexpr std::array<std::uint8_t, 256> MakeLowerTable() {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t b = 0; b < table.size(); ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    table[b] = Encode(UnicodeLower(Decode(byte))).value_or(byte);
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kLower = MakeLowerTable();

// U+0410 becomes the two bytes D0 90.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Every character of the page lies in the basic plane.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Reads one UTF-8 character at text[pos]; nothing for a malformed sequence, an overlong form,
// a surrogate or a value above U+10FFFF. `length` is the number of bytes taken on success.
std::optional<char32_t> ReadUtf8(std::string_view text, std::size_t pos, std::size_t& length) {
  const auto lead = static_cast<std::uint8_t>(text[pos]);
  char32_t c = 0;
  // The smallest value that needs the sequence's length. C0 80 decodes to 0, which is below 0x80,
  // and is refused as overlong.
  char32_t least = 0;
  if (lead < 0x80) {
    length = 1;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    c = lead & 0x1F;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    c = lead & 0x0F;
    least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    c = lead & 0x07;
    least = 0x10000;
  } else {
    return std::nullopt;
  }
  // Callers pass pos below text.size(), so the subtraction cannot wrap; a sequence cut off by the
  // end of the text is refused before its missing bytes are read.
  if (text.size() - pos < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return c;
}

// Converts to Windows-1251; false when some character had to become "?".
bool Convert(std::string_view utf8, std::string& out) {
  bool exact = true;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    std::size_t length = 1;
    const std::optional<char32_t> c = ReadUtf8(utf8, pos, length);
    const std::optional<std::uint8_t> byte = c ? Encode(*c) : std::nullopt;
    if (byte) {
      out += static_cast<char>(*byte);
    } else {
      out += '?';
      exact = false;
    }
    // After a failure length may already hold the length that the lead byte announced, so exactly
    // one byte is skipped instead. The cut-off sequence E2 82 therefore gives two "?", and a valid
    // character right after a bad byte is still read.
    pos += c ? length : 1;
  }
  return exact;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view bytes) {
  std::string out;
  // Two bytes per character suit Cyrillic text; characters from U+0800 up take three, and the
  // string then grows by itself.
  out.reserve(bytes.size() * 2);
  for (const char ch : bytes)
    AppendUtf8(out, Decode(static_cast<std::uint8_t>(ch)));
  return out;
}

std::string Utf8ToCp1251(std::string_view utf8) {
  std::string out;
  Convert(utf8, out);
  return out;
}

std::optional<std::string> Utf8ToCp1251Exact(std::string_view utf8) {
  std::string out;
  if (!Convert(utf8, out)) return std::nullopt;
  return out;
}

std::string Cp1251OrUtf8Text(std::string_view bytes) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  const bool marked = bytes.starts_with(kByteOrderMark);
  if (marked) bytes.remove_prefix(kByteOrderMark.size());
  bool wide = false;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t length = 1;
    // One malformed sequence anywhere decides for the whole text: the bytes are returned
    // unconverted, even if valid multi-byte characters came before it.
    if (!ReadUtf8(bytes, pos, length)) return std::string(bytes);
    wide = wide || length > 1;
    pos += length;
  }
  // Pure ASCII is the same in both encodings, so without a mark it is copied as it is.
  return marked || wide ? Utf8ToCp1251(bytes) : std::string(bytes);
}

std::uint8_t Cp1251Lower(std::uint8_t byte) {
  return kLower[byte];
}

}  // namespace vorbel
