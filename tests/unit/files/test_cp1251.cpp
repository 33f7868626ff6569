// Windows-1251 against the system's own converter, the Russian texts of the program, and the
// characters the code page cannot hold.
#include "files/unit_cp1251.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <clocale>
#include <cstdint>
#include <cwctype>
#include <string>
#include <vector>

#include "engine/unit_messages.h"

namespace vorbel {
namespace {

// The character of one Windows-1251 byte according to glibc, or nothing when it has none.
std::optional<std::string> SystemDecode(std::uint8_t byte) {
  // iconv_open takes the target encoding first and the source second, so this converter turns
  // Windows-1251 into UTF-8.
  iconv_t cd = ::iconv_open("UTF-8", "WINDOWS-1251");
  // A failed iconv_open returns -1 cast to the handle type, not a null handle. A system without
  // this converter would then show up as a failed check for each byte but 0x98.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* inPtr = in;
  char* outPtr = out;
  std::size_t inLeft = 1;
  std::size_t outLeft = sizeof out;
  const std::size_t result = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  ::iconv_close(cd);
  if (result == static_cast<std::size_t>(-1)) return std::nullopt;
  // iconv lowers outLeft by what it wrote: 0xC0 becomes the two bytes D0 90, outLeft drops from 8
  // to 6, and the length is 2.
  return std::string(out, sizeof out - outLeft);
}

// Decodes by the current LC_CTYPE, so it needs the UTF-8 locale that the fixture sets. Malformed
// or incomplete input makes n a huge value, which fails the length check.
char32_t OnlyCharacter(const std::string& utf8) {
  std::mbstate_t state{};
  wchar_t c = 0;
  const std::size_t n = std::mbrtowc(&c, utf8.data(), utf8.size(), &state);
  // mbrtowc counts the null character as 0 bytes.
  EXPECT_EQ(n == 0 ? 1 : n, utf8.size()) << utf8;
  return static_cast<char32_t>(c);
}

std::string Utf8Of(char32_t c) {
  char out[MB_LEN_MAX] = {};
  std::mbstate_t state{};
  const std::size_t n = std::wcrtomb(out, static_cast<wchar_t>(c), &state);
  return std::string(out, n);
}

class Cp1251System : public ::testing::Test {
 protected:
  void SetUp() override {
    // With a null pointer setlocale only asks for the name. The name is copied because the next
    // setlocale call may overwrite the returned text.
    FOldLocale = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  }
  void TearDown() override { std::setlocale(LC_CTYPE, FOldLocale.c_str()); }

 private:
  std::string FOldLocale;
};

TEST_F(Cp1251System, EveryByteDecodesAsTheSystemConverterAndEncodesBack) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const std::string single(1, static_cast<char>(byte));
    const std::optional<std::string> expected = SystemDecode(byte);
    // For the byte without a character the program's decoder gives U+FFFD, whose UTF-8 form is EF
    // BF BD.
    if (!expected) {
      EXPECT_EQ(b, 0x98) << "the only undefined byte";
      EXPECT_EQ(Cp1251ToUtf8(single), "\xEF\xBF\xBD");
      continue;
    }
    EXPECT_EQ(Cp1251ToUtf8(single), *expected) << "byte " << b;
    EXPECT_EQ(Utf8ToCp1251(*expected), single) << "byte " << b;
    EXPECT_EQ(Utf8ToCp1251Exact(*expected), single) << "byte " << b;
  }
}

TEST_F(Cp1251System, LowerCaseFollowsTheUnicodeLowerCaseOfEveryLetter) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const std::optional<std::string> character = SystemDecode(byte);
    if (!character) {
      EXPECT_EQ(Cp1251Lower(byte), byte);
      continue;
    }
    // The expected result takes the way through Unicode: 0xC0 is U+0410, its lower case is U+0430,
    // and that is byte 0xE0.
    const auto lower =
        static_cast<char32_t>(std::towlower(static_cast<std::wint_t>(OnlyCharacter(*character))));
    // The exact conversion is used so that a lower-case letter missing from the page fails the
    // assertion instead of passing on as a question mark.
    const std::optional<std::string> lowerByte = Utf8ToCp1251Exact(Utf8Of(lower));
    ASSERT_TRUE(lowerByte.has_value()) << "byte " << b;
    EXPECT_EQ(Cp1251Lower(byte), static_cast<std::uint8_t>((*lowerByte)[0])) << "byte " << b;
  }
}

TEST(Cp1251, RussianTextsOfTheProgramSurviveTheFile) {
  std::vector<std::string> texts = {"Адрес:", "Регистры", "Команды", "Конфигуратор",
                                    "Поиск",  "Ошибки",   "Ёлка ёж", "№ 5 «кавычки» — тире"};
  for (int n = 0; n < kMessageCount; ++n)
    texts.push_back(BuiltinMessageText(n));
  for (const std::string& text : texts) {
    const std::string bytes = Utf8ToCp1251(text);
    EXPECT_EQ(Cp1251ToUtf8(bytes), text);
    EXPECT_EQ(Utf8ToCp1251Exact(text), bytes) << text;
  }
  // Fixed bytes catch what the round trip cannot: two conversions with matching mistakes would
  // still give the text back.
  EXPECT_EQ(Utf8ToCp1251("Адрес:"), "\xC0\xE4\xF0\xE5\xF1:");
  EXPECT_EQ(Utf8ToCp1251("Ёё"), "\xA8\xB8");
}

TEST(Cp1251, WhatThePageCannotHoldBecomesAQuestionMark) {
  struct TCase {
    const char* Name;
    std::string Utf8;
    std::string Bytes;
  };
  // A valid character the page lacks gives one question mark, however many bytes it has; a
  // malformed sequence gives one for each byte. So E2 82 before a letter gives two, and the letter
  // itself is kept as C6.
  const std::vector<TCase> cases = {
      {"arrow", "a\u2192b", "a?b"},
      {"two CJK characters", "\u65E5\u672C", "??"},
      {"character beyond the basic plane", "x\U0001F600y", "x?y"},
      {"replacement character", "\uFFFD", "?"},
      {"C1 control that byte 0x98 is not", "\u0098", "?"},
      {"lone continuation byte", "a\x80z", "a?z"},
      {"sequence cut short", "\xD0", "?"},
      {"cut short before the next letter", "\xE2\x82Ж", "??\xC6"},
      {"overlong slash", "\xC0\xAF", "??"},
      {"surrogate", "\xED\xA0\x80", "???"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "????"},
      {"invalid lead byte", "\xFF", "?"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Utf8ToCp1251(c.Utf8), c.Bytes) << c.Name;
    EXPECT_FALSE(Utf8ToCp1251Exact(c.Utf8).has_value()) << c.Name;
  }
}

}  // namespace
}  // namespace vorbel
