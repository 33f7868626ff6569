// The tab control PageControl2 of the "Регистры" page as the register monitor sees it
// (IRegisterTabsView): the designed tab ts1 and the tabs added to it, each with a grid over a
// table model of its last filling and its log widgets, and the events of those widgets, which
// it passes on through the handlers below.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "registers/echo_flash.h"
#include "registers/register_view.h"

class QCheckBox;
class QLineEdit;
class QMenu;
class QTabWidget;
class QTableView;
class QToolButton;

namespace vorbel {

class TMainWindow;
class TQRegsClass;
class TRegisterPage;
class TRegisterTableModel;

class TQtRegisterTabsView final : public QObject, public IRegisterTabsView {
  Q_OBJECT

 public:
  // The tabs of the window's PageControl2; the window may be destroyed first.
  explicit TQtRegisterTabsView(TMainWindow& window);
  ~TQtRegisterTabsView() override;

  // The widgets' events, from every tab's widgets, designed and added. The pointer position is
  // in the pixel coordinates of the grid's cells, scrolling included, as CellAt takes it; a
  // double-click reports its position first.
  std::function<void(int x, int y)> OnGridMouseMove;
  std::function<void(TSheetId)> OnGridDblClick;
  // Ctrl+C (the platform's copy keys) in a grid: the cells as a spreadsheet pastes them, what
  // the grid menu's CopyTableItem does (its "Копировать" keeps the blank-padded text).
  std::function<void()> OnGridCopy;
  std::function<void()> OnSaveBoxClick;
  std::function<void()> OnFileButtonClick;
  // The operator switched tabs: OnTabChanging runs while ActivePage still names the tab being
  // left, OnTabChange once it names the tab now shown. SetActivePage runs neither.
  std::function<void()> OnTabChanging;
  std::function<void()> OnTabChange;
  // The write-echo flash that the grids draw; without it no cell flashes.
  std::function<const TEchoFlash&()> Flash;
  // What the project's map tells of the register at values[at] of a range read with the
  // function, put before the readings in the grid's tool tip; none without it.
  std::function<std::string(std::uint8_t function, const TRegArray& values, std::size_t at)> Notes;

  // A page's widgets; null for a page that does not exist.
  QWidget* Page(TSheetId sheet) const;
  QTableView* Grid(TSheetId sheet) const;
  TRegisterTableModel* Model(TSheetId sheet) const;
  QCheckBox* SaveBox(TSheetId sheet) const;
  QLineEdit* FileEdit(TSheetId sheet) const;
  QToolButton* FileButton(TSheetId sheet) const;

  // IRegisterTabsView
  TSheetId DesignedSheet() const override { return kDesignedSheet; }
  TSheetId CreatePage() override;
  void DestroyPage(TSheetId sheet) override;
  std::optional<TSheetId> ActivePage() const override { return FActive; }
  void SetActivePage(TSheetId sheet) override;
  void SetCaption(TSheetId sheet, const std::string& caption) override;
  void SetPageHint(TSheetId sheet, const std::string& hint) override;
  int GridClientHeight(TSheetId sheet) const override;
  int GridDefaultRowHeight(TSheetId sheet) const override;
  void SetGridColumnWidth(TSheetId sheet, int width) override;
  void ShowGrid(TSheetId sheet, std::shared_ptr<const TGridSnapshot> snapshot) override;
  void RepaintGrid(TSheetId sheet) override;
  std::optional<TGridCell> CellAt(TSheetId sheet, int x, int y) const override;
  TGridRect GridSelection(TSheetId sheet) const override;
  void SetClipboardText(const std::string& text) override;
  bool SaveBoxChecked(TSheetId sheet) const override;
  void SetSaveBoxChecked(TSheetId sheet, bool checked) override;
  std::string FileEditText(TSheetId sheet) const override;
  void SetFileEditText(TSheetId sheet, const std::string& text) override;
  void SetFileEditEnabled(TSheetId sheet, bool enabled) override;

  // The grids' designed row height, and the grid line below each row and right of each column.
  static constexpr int kDefaultRowHeight = 17;
  static constexpr int kGridLineWidth = 1;
  // The designed column widths (110 pixels for 16 binary digits, 70 for the others) and row
  // height were made for an 8-point font whose digits are 6 pixels wide. In a wider font the
  // columns widen in proportion to its digits and the rows grow to its line height, so that
  // "1111111111111110" shows whole; the layout counts rows from the row height it reads back.
  static constexpr int kDesignedDigitWidth = 6;
  static int FontColumnWidth(const QFontMetrics& metrics, int designed);
  static int FontColumnWidth(int digitWidth, int designed);
  static int FontRowHeight(const QFontMetrics& metrics);
  // A window wider than this (and than its smallest size) fills its grids' width with empty
  // column pairs after the registers' (FillWidth); at its designed size a grid has the pairs of
  // its layout alone.
  static constexpr int kDesignedWindowWidth = 469;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static constexpr TSheetId kDesignedSheet = 1;

  struct TSheet {
    TSheetId Id = 0;
    QPointer<QWidget> Page;
    QPointer<QTableView> Grid;
    QPointer<TRegisterTableModel> Model;
    QPointer<QCheckBox> SaveBox;
    QPointer<QLineEdit> FileEdit;
    QPointer<QToolButton> FileButton;
    mutable QFont DigitFont;
    mutable int DigitWidth = 0;
  };

  const TSheet* Find(TSheetId sheet) const;
  std::optional<TSheetId> SheetAt(int index) const;
  // The model, the cell drawing and the mouse events of a grid; the log widgets' events.
  void AttachGrid(TSheet& sheet);
  // Enter, F2 and the copy keys in a grid; true when the key was used.
  bool GridKeyPress(const TSheet& sheet, const QKeyEvent& key);
  void ConnectLogWidgets(const TSheet& sheet);
  // The empty pairs that fill the grid's width, and no horizontal scroll bar while they show:
  // all the registers' pairs then fit, and only the last filling pair runs past the edge.
  void FillWidth(const TSheet& sheet) const;
  static void KeepScrollBarOffWhileFilling(const TSheet& sheet);
  bool WiderThanDesigned() const;
  void TabChanged(int index);

  QPointer<QWidget> FWindow;
  QPointer<QTabWidget> FTabs;
  QPointer<QMenu> FGridMenu;  // PopupMenu3
  std::vector<TSheet> FSheets;
  TSheetId FLastId = kDesignedSheet;
  // The page the register monitor works on; it follows the tab control once OnTabChanging ran.
  std::optional<TSheetId> FActive;
};

// The events of every tab's widgets go to the register page's handlers, and the grids draw the
// register monitor's echo flash; the program and its tests wire the tabs so.
void ConnectRegisterPage(TQtRegisterTabsView& tabs, TRegisterPage& page,
                         const TQRegsClass& registers);

}  // namespace vorbel
