// Qt's own texts (the buttons of message boxes and dialogs, the file dialog) in the interface's
// language: Russian, the program's own, unless a translation file replaces the interface.
#pragma once

#include <QString>
#include <QTranslator>
#include <string>

namespace vorbel {

class TQtTexts {
 public:
  // Installs Qt's Russian texts for the application when no translation file exists under the
  // name; with one, Qt keeps its English. Missing Qt translations leave Qt's English.
  explicit TQtTexts(const std::string& languageFileName);
  ~TQtTexts();
  TQtTexts(const TQtTexts&) = delete;
  TQtTexts& operator=(const TQtTexts&) = delete;

  // Whether Qt's Russian texts were found and installed.
  bool Russian() const { return FInstalled; }

  // The folder Qt's translations are looked up in: Qt's own, as Debian's qt6-translations-l10n
  // installs them.
  static QString Folder();

 private:
  QTranslator FTranslator;
  bool FInstalled = false;
};

}  // namespace vorbel
