/*
 * Finds the language file, parses it once and answers from it in two ways: an interface text by
 * its own wording, the message texts by position. LoadLanguage empties the message list, hands the
 * parsed translation to the window walk and fills the list last.
 */
#include "app/unit_translate.h"

#include <filesystem>

#include "engine/unit_messages.h"
#include "files/unit_cp1251.h"
#include "files/unit_text_file.h"

namespace vorbel {
namespace {

constexpr std::string_view kInterface = "intf";
constexpr std::string_view kMessages = "txt";
constexpr std::string_view kLanguageFile = "language.ini";

}  // namespace

std::string LanguageFileName(const std::string& programFolder, const std::string& userFolder) {
  std::string inProgramFolder = programFolder + std::string(kLanguageFile);
  std::error_code ignored;
  // With the error_code overload exists() does not throw; a path that cannot be examined counts as
  // absent.
  if (userFolder.empty() || std::filesystem::exists(inProgramFolder, ignored)) {
    return inProgramFolder;
  }
  return userFolder + std::string(kLanguageFile);
}

TTranslation::TTranslation(const std::string& fileName) {
  std::string bytes;
  if (ReadWholeFile(fileName, bytes)) FFile.Parse(Cp1251OrUtf8Text(bytes));
}

std::optional<std::string> TTranslation::Lookup(std::string_view text) const {
  if (text.find_first_of("=\r\n") != std::string_view::npos) return std::nullopt;
  const std::string_view key = TrimBlanks(text);
  // ValueExists comes first, since a read with an empty default could not tell a missing key from
  // an empty value.
  if (key.empty() || !FFile.ValueExists(kInterface, key)) return std::nullopt;
  return FFile.ReadString(kInterface, key, {});
}

std::string TTranslation::Translate(const std::string& text) const {
  return Lookup(text).value_or(text);
}

std::vector<std::string> TTranslation::MessageTexts() const {
  std::vector<std::string> texts;
  for (const std::string& line : FFile.SectionLines(kMessages)) {
    // A line "=x" gives an empty text but still takes its number, so later messages keep theirs.
    texts.emplace_back(TrimBlanks(std::string_view(line).substr(0, line.find('='))));
  }
  return texts;
}

void LoadLanguage(const std::string& fileName,
                  const std::function<void(const TTranslation&)>& translateWindows) {
  SetMessageTexts({});
  const TTranslation translation(fileName);
  if (translateWindows) translateWindows(translation);
  SetMessageTexts(translation.MessageTexts());
}

}  // namespace vorbel
