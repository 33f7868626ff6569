// Fuzzes the translation file: an arbitrary "language.ini" is read as start-up reads it, every
// interface text of section "intf" and texts from the input are looked up, and the message list
// is taken from section "txt". A text that holds "=" or a line break is never translated; a
// translated text is found without its blanks too; the message texts are one per line that is not
// blank, each without "=" and blanks at either end, and the numbered messages use them.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/unit_translate.h"
#include "engine/unit_messages.h"
#include "files/unit_cp1251.h"
#include "files/unit_ini.h"
#include "fuzz_check.h"

namespace {

using namespace vorbel;

const std::string& LanguageFile() {
  static const std::string file = fuzz::ScratchFile("language.ini");
  return file;
}

void CheckLookup(const TTranslation& translation, const std::string& text) {
  const std::optional<std::string> found = translation.Lookup(text);
  if (text.find_first_of("=\r\n") != std::string::npos || TrimBlanks(text).empty()) {
    VORBEL_FUZZ_CHECK(!found);
  }
  VORBEL_FUZZ_CHECK(translation.Translate(text) == found.value_or(text));
  if (found) VORBEL_FUZZ_CHECK(translation.Lookup(" " + text + " ") == found);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string probe = input.ConsumeRandomLengthString(40);
  const std::string bytes = input.ConsumeRemainingBytesAsString();
  const std::string& fileName = LanguageFile();
  {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.good()) std::abort();
  }
  TIniFile ini;
  ini.Parse(Cp1251OrUtf8Text(bytes));  // as the program reads the file

  std::vector<std::string> messages;
  LoadLanguage(fileName, [&](const TTranslation& translation) {
    CheckLookup(translation, probe);
    for (const auto& [key, value] : ini.SectionValues("intf")) {
      CheckLookup(translation, key);
      if (key.find_first_of("=\r\n") == std::string::npos && Utf8ToCp1251Exact(key)) {
        VORBEL_FUZZ_CHECK(translation.Lookup(key) == value);
      }
    }
    messages = translation.MessageTexts();
  });

  VORBEL_FUZZ_CHECK(messages.size() == ini.SectionLines("txt").size());
  for (const std::string& text : messages) {
    VORBEL_FUZZ_CHECK(text.find('=') == std::string::npos);
    VORBEL_FUZZ_CHECK(TrimBlanks(text) == text);
  }
  for (int number = -1; number <= kMessageCount; ++number) {
    const bool listed = number >= 0 && static_cast<std::size_t>(number) < messages.size();
    VORBEL_FUZZ_CHECK(MessageText(number) == (listed ? messages[static_cast<std::size_t>(number)]
                                                     : BuiltinMessageText(number)));
  }
  ResetMessageTexts();
  return 0;
}
