// Fakes of the register page's Qt side: the tab control with its pages and grids, and the write
// dialog with scripted answers.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "registers/form_setRegVal.h"
#include "registers/register_grid.h"
#include "registers/register_view.h"

namespace vorbel::testing {

// The tab control: pages in their order, each with the state of its grid and log widgets. Cells
// map to pixels without scrolling: column width plus one, row height plus one.
class FakeTabsView final : public IRegisterTabsView {
 public:
  struct TPage {
    TSheetId Id = 0;
    std::string Caption;
    int ClientHeight = 191;
    int RowHeight = 17;
    int ColumnWidth = 64;
    std::shared_ptr<const TGridSnapshot> Shown;
    int Fillings = 0;
    int Repaints = 0;
    bool SaveChecked = false;
    std::string FileText = "RegOut.txt";
    bool FileEnabled = true;
    TGridRect Selection;
  };

  FakeTabsView() {
    TPage designed;
    designed.Id = 1;
    designed.Caption = "Default";
    Pages.push_back(designed);
  }

  TSheetId DesignedSheet() const override { return 1; }
  TSheetId CreatePage() override {
    TPage page;
    page.Id = ++LastId;
    page.FileText = {};
    Pages.push_back(page);
    return page.Id;
  }
  void DestroyPage(TSheetId sheet) override {
    std::erase_if(Pages, [&](const TPage& page) { return page.Id == sheet; });
    if (Active == sheet) Active.reset();
  }
  std::optional<TSheetId> ActivePage() const override { return Active; }
  void SetActivePage(TSheetId sheet) override { Active = sheet; }
  void SetCaption(TSheetId sheet, const std::string& caption) override {
    Page(sheet).Caption = caption;
  }
  int GridClientHeight(TSheetId sheet) const override { return Page(sheet).ClientHeight; }
  int GridDefaultRowHeight(TSheetId sheet) const override { return Page(sheet).RowHeight; }
  void SetGridColumnWidth(TSheetId sheet, int width) override { Page(sheet).ColumnWidth = width; }
  void SetPageHint(TSheetId sheet, const std::string& hint) override { Hints[sheet] = hint; }
  void ShowGrid(TSheetId sheet, std::shared_ptr<const TGridSnapshot> snapshot) override {
    Page(sheet).Shown = std::move(snapshot);
    ++Page(sheet).Fillings;
  }
  void RepaintGrid(TSheetId sheet) override { ++Page(sheet).Repaints; }
  std::optional<TGridCell> CellAt(TSheetId sheet, int x, int y) const override {
    const TPage& page = Page(sheet);
    if (!page.Shown || x < 0 || y < 0) return std::nullopt;
    const TGridCell cell{x / (page.ColumnWidth + 1), y / (page.RowHeight + 1)};
    if (cell.Column >= page.Shown->Layout.ColumnCount() || cell.Row >= page.Shown->Layout.Rows) {
      return std::nullopt;
    }
    return cell;
  }
  TGridRect GridSelection(TSheetId sheet) const override { return Page(sheet).Selection; }
  void SetClipboardText(const std::string& text) override { Clipboard = text; }
  bool SaveBoxChecked(TSheetId sheet) const override { return Page(sheet).SaveChecked; }
  void SetSaveBoxChecked(TSheetId sheet, bool checked) override {
    Page(sheet).SaveChecked = checked;
  }
  std::string FileEditText(TSheetId sheet) const override { return Page(sheet).FileText; }
  void SetFileEditText(TSheetId sheet, const std::string& text) override {
    Page(sheet).FileText = text;
  }
  void SetFileEditEnabled(TSheetId sheet, bool enabled) override {
    Page(sheet).FileEnabled = enabled;
  }

  TPage& Page(TSheetId sheet) {
    for (TPage& page : Pages) {
      if (page.Id == sheet) return page;
    }
    throw std::out_of_range("no such page");
  }
  const TPage& Page(TSheetId sheet) const { return const_cast<FakeTabsView*>(this)->Page(sheet); }
  // The text a cell of the page's grid shows now.
  std::string Cell(TSheetId sheet, int column, int row) const {
    const TPage& page = Page(sheet);
    return page.Shown ? CellText(*page.Shown, column, row) : std::string{};
  }
  TPage& ActivePageState() { return Page(*Active); }

  std::vector<TPage> Pages;
  std::optional<TSheetId> Active = 1;
  // The hint of each page's tab (its tool tip); none set yet: no entry.
  std::map<TSheetId, std::string> Hints;
  std::string Clipboard;
  TSheetId LastId = 1;
};

class FakeSetRegForm final : public ISetRegForm {
 public:
  struct TShown {
    std::string Caption;
    std::string ValueText;
    TNumBase Base;
  };
  TSetRegResult Execute(const std::string& addrCaption, const std::string& valueText,
                        TNumBase base) override {
    Shown.push_back({addrCaption, valueText, base});
    TSetRegResult result = Answer;
    if (!KeepValue) {
      result.ValueText = valueText;
      result.Base = base;
    }
    return result;
  }
  std::vector<TShown> Shown;
  // What the operator does: OK or Cancel, the function; the value as shown unless KeepValue.
  TSetRegResult Answer{true, {}, TNumBase::nbHex, 1};
  bool KeepValue = false;
};

}  // namespace vorbel::testing
