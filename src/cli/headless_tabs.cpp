/*
 * Keeps the file name text of each tab page in a map keyed by sheet number.
 */
#include "cli/headless_tabs.h"

namespace vorbel::cli {

TSheetId THeadlessTabs::CreatePage() {
  // Numbers only count up from 1, after the designed sheet's 0, so a destroyed page's number is
  // not handed out again.
  const TSheetId sheet = FNextSheet++;
  FFileEditTexts[sheet] = "";
  return sheet;
}

void THeadlessTabs::DestroyPage(TSheetId sheet) {
  FFileEditTexts.erase(sheet);
  if (FActive == sheet) FActive.reset();
}

std::string THeadlessTabs::FileEditText(TSheetId sheet) const {
  const auto found = FFileEditTexts.find(sheet);
  return found == FFileEditTexts.end() ? std::string() : found->second;
}

void THeadlessTabs::SetFileEditText(TSheetId sheet, const std::string& text) {
  FFileEditTexts[sheet] = text;
}

}  // namespace vorbel::cli
