#include "gui/qt_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <filesystem>

namespace vorbel {

TQtTexts::TQtTexts(const std::string& languageFileName) {
  std::error_code ignored;
  if (std::filesystem::exists(languageFileName, ignored)) return;
  // "qtbase" holds the texts of the widgets; "qt_ru" would pull in every module's.
  if (!FTranslator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                        Folder()))
    return;
  FInstalled = QCoreApplication::installTranslator(&FTranslator);
}

TQtTexts::~TQtTexts() {
  if (FInstalled) QCoreApplication::removeTranslator(&FTranslator);
}

QString TQtTexts::Folder() {
  return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

}  // namespace vorbel
