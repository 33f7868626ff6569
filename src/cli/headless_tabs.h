// The "Регистры" page of vorbel-cli without a display: tab pages whose grids are tall enough for
// every register of a tab, so that a poll lays the grid out in one column pair and never stops
// for want of a row; and a register write dialog that no one opens.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "registers/form_setRegVal.h"
#include "registers/register_view.h"

namespace vorbel::cli {

class THeadlessTabs final : public IRegisterTabsView {
 public:
  THeadlessTabs() { FFileEditTexts[kDesignedSheet] = "RegOut.txt"; }

  TSheetId DesignedSheet() const override { return kDesignedSheet; }
  TSheetId CreatePage() override;
  void DestroyPage(TSheetId sheet) override;
  std::optional<TSheetId> ActivePage() const override { return FActive; }
  void SetActivePage(TSheetId sheet) override { FActive = sheet; }
  void SetCaption(TSheetId, const std::string&) override {}

  // Room for 65535 rows.
  int GridClientHeight(TSheetId) const override { return 65535 * (kRowHeight + 1); }
  int GridDefaultRowHeight(TSheetId) const override { return kRowHeight; }
  void SetGridColumnWidth(TSheetId, int) override {}
  void ShowGrid(TSheetId, std::shared_ptr<const TGridSnapshot>) override {}
  void RepaintGrid(TSheetId) override {}
  std::optional<TGridCell> CellAt(TSheetId, int, int) const override { return std::nullopt; }
  TGridRect GridSelection(TSheetId) const override { return {}; }
  void SetClipboardText(const std::string&) override {}

  // Logging stays off: the command line prints what a log would hold.
  bool SaveBoxChecked(TSheetId) const override { return false; }
  std::string FileEditText(TSheetId sheet) const override;
  void SetFileEditText(TSheetId sheet, const std::string& text) override;
  void SetFileEditEnabled(TSheetId, bool) override {}

 private:
  static constexpr TSheetId kDesignedSheet = 0;
  static constexpr int kRowHeight = 18;

  std::map<TSheetId, std::string> FFileEditTexts;
  TSheetId FNextSheet = kDesignedSheet + 1;
  std::optional<TSheetId> FActive = kDesignedSheet;
};

// The write dialog closes with Cancel: the command line builds its writes from the arguments.
class TUnopenedSetRegForm final : public ISetRegForm {
 public:
  TSetRegResult Execute(const std::string&, const std::string&, TNumBase) override { return {}; }
};

}  // namespace vorbel::cli
