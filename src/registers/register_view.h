// The tab control of the "Регистры" page as the register monitor sees it: the tab pages with
// their grids and log widgets. The Qt page implements it; tests use a fake.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "registers/grid_copy.h"
#include "registers/register_grid.h"

namespace vorbel {

// A tab page of PageControl2; the view gives each page its own id, never reused during a run.
using TSheetId = std::int32_t;

struct TGridCell {
  int Column = 0;
  int Row = 0;
};

class IRegisterTabsView {
 public:
  virtual ~IRegisterTabsView() = default;

  // The designed page ts1 with RegistryGrid, Reg1SaveBox, Reg1FileEdit and btn1.
  virtual TSheetId DesignedSheet() const = 0;
  // A page after the last one holding a grid, an unchecked log check box, a file name field and
  // a file button, laid out and handled like those of ts1. It does not become active.
  virtual TSheetId CreatePage() = 0;
  virtual void DestroyPage(TSheetId sheet) = 0;
  virtual std::optional<TSheetId> ActivePage() const = 0;
  // Makes the page active without the PageControl2Changing and PageControl2Change handlers.
  virtual void SetActivePage(TSheetId sheet) = 0;
  virtual void SetCaption(TSheetId sheet, const std::string& caption) = 0;
  // The tool tip of the page's tab: why its values are stale, "" while they are fresh. Only a
  // view with tabs to point at needs it.
  virtual void SetPageHint(TSheetId /*sheet*/, const std::string& /*hint*/) {}

  // The page's grid.
  virtual int GridClientHeight(TSheetId sheet) const = 0;
  virtual int GridDefaultRowHeight(TSheetId sheet) const = 0;
  virtual void SetGridColumnWidth(TSheetId sheet, int width) = 0;
  // A new filling: the grid takes its column and row counts from the snapshot's layout and asks
  // CellText for the texts of the cells it draws. One notification for the whole grid.
  virtual void ShowGrid(TSheetId sheet, std::shared_ptr<const TGridSnapshot> snapshot) = 0;
  // Redraws the cells, whose colours may have changed (the echo flash).
  virtual void RepaintGrid(TSheetId sheet) = 0;
  // The cell under a point in the grid's pixel coordinates, scrolling included; nothing outside
  // the cells.
  virtual std::optional<TGridCell> CellAt(TSheetId sheet, int x, int y) const = 0;
  // The selected block, or the current cell when no block is selected.
  virtual TGridRect GridSelection(TSheetId sheet) const = 0;
  virtual void SetClipboardText(const std::string& text) = 0;

  // The page's log widgets; setting the file name field's text or the check box runs no handler.
  virtual bool SaveBoxChecked(TSheetId sheet) const = 0;
  // Only a view whose check boxes can be checked needs it: the command line's never are.
  virtual void SetSaveBoxChecked(TSheetId /*sheet*/, bool /*checked*/) {}
  virtual std::string FileEditText(TSheetId sheet) const = 0;
  virtual void SetFileEditText(TSheetId sheet, const std::string& text) = 0;
  virtual void SetFileEditEnabled(TSheetId sheet, bool enabled) = 0;
};

}  // namespace vorbel
