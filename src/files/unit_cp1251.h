// Windows-1251, the code page of every text file the program reads or writes, and UTF-8, the
// encoding of every string inside the program. Conversions are total: nothing fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorbel {

// Byte 0x98 has no character in Windows-1251; it reads as U+FFFD, the replacement character,
// so that a stray byte stays visible instead of turning into a plausible letter.
std::string Cp1251ToUtf8(std::string_view bytes);

// A character that Windows-1251 cannot hold, and a byte of malformed UTF-8, become "?".
std::string Utf8ToCp1251(std::string_view utf8);

// As Utf8ToCp1251, but nothing when some character has no Windows-1251 byte or the UTF-8 is
// malformed: a name looked up in a file must not match another name by way of a "?".
std::optional<std::string> Utf8ToCp1251Exact(std::string_view utf8);

// The bytes of a text file as Windows-1251: a file that is well-formed UTF-8 with some
// character beyond ASCII, or that starts with the UTF-8 byte order mark, is what a Linux editor
// writes and is converted; anything else is taken as Windows-1251 already. Two Cyrillic letters
// in a row are never well-formed UTF-8 in Windows-1251, so a Russian file cannot be mistaken.
std::string Cp1251OrUtf8Text(std::string_view bytes);

// Lower case of one Windows-1251 byte: Latin and Cyrillic letters, Ё and the other Slavic
// letters of the page. Names in the program's files are compared through it.
std::uint8_t Cp1251Lower(std::uint8_t byte);

}  // namespace vorbel
