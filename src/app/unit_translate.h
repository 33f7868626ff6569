// The translation file "language.ini": interface texts looked up under their built-in wording
// in section "intf", and the numbered message texts of section "txt". The walk over the windows'
// controls belongs to the window; it asks this unit for each text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/unit_ini.h"

namespace vorbel {

// "language.ini" in the program's folder when it is there, otherwise in the user's settings
// folder (where an installed program keeps its settings).
std::string LanguageFileName(const std::string& programFolder, const std::string& userFolder);

class TTranslation {
 public:
  // Nothing translated, no message texts.
  TTranslation() = default;
  // A missing or unreadable file translates nothing.
  explicit TTranslation(const std::string& fileName);

  // The translation of an interface text: the value of the key that is the text without blanks
  // at either end, in section "intf". Nothing for an empty text, a text that holds "=" or a line
  // break (no key can hold those), or a text the file does not translate.
  std::optional<std::string> Lookup(std::string_view text) const;
  // Lookup, or the text unchanged.
  std::string Translate(const std::string& text) const;

  // Section "txt", one message per line that is not blank, numbered from 0: the part of the line
  // before its first "=" (the whole line when it has none), without blanks at either end.
  std::vector<std::string> MessageTexts() const;

 private:
  TIniFile FFile;
};

// The translation step of start-up: the message list is created empty, the file is read,
// translateWindows walks the main window and then the register write dialog with it, and the
// message list receives the texts of "txt".
void LoadLanguage(const std::string& fileName,
                  const std::function<void(const TTranslation&)>& translateWindows);

}  // namespace vorbel
