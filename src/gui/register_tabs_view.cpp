/*
 * Keeps one TSheet record per register tab and carries traffic both ways between its widgets and
 * the register page. Requests come in by sheet id and go through Find; for an unknown sheet they
 * do nothing or return an empty value. User input arrives through Qt signals and eventFilter and
 * leaves through callbacks, which ConnectRegisterPage sets and which may be empty. FActive follows
 * the shown tab, and methods here that switch tabs or tick the box block the widget's signals, so
 * that their own changes do not come back as callbacks.
 */
#include "gui/register_tabs_view.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <utility>

#include "gui/main_window.h"
#include "gui/register_cell_delegate.h"
#include "gui/register_tab_page.h"
#include "gui/register_table_model.h"
#include "registers/register_page.h"
#include "registers/unit_RegsClass.h"

namespace vorbel {

namespace {

// The control must exist and be of the asked type: qobject_cast gives null otherwise, and the
// callers use the result unchecked.
template <typename TWidget>
TWidget* Designed(const TMainWindow& window, TControl control) {
  auto* widget = qobject_cast<TWidget*>(window.Control(control));
  Q_ASSERT(widget);
  return widget;
}

}  // namespace

TQtRegisterTabsView::TQtRegisterTabsView(TMainWindow& window)
    : QObject(nullptr),
      FWindow(&window),
      FTabs(Designed<QTabWidget>(window, TControl::PageControl2)),
      FGridMenu(window.findChild<QMenu*>(QStringLiteral("PopupMenu3"))) {
  TSheet designed;
  designed.Id = kDesignedSheet;
  designed.Page = Designed<QWidget>(window, TControl::ts1);
  designed.Grid = Designed<QTableView>(window, TControl::RegistryGrid);
  designed.SaveBox = Designed<QCheckBox>(window, TControl::Reg1SaveBox);
  designed.FileEdit = Designed<QLineEdit>(window, TControl::Reg1FileEdit);
  designed.FileButton = Designed<QToolButton>(window, TControl::btn1);
  // AttachGrid writes the new model into the record, so it has to run before the record is copied
  // into FSheets.
  AttachGrid(designed);
  ConnectLogWidgets(designed);
  FSheets.push_back(designed);
  // The starting tab is read before the signal is connected, so it is taken over without a tab
  // change being reported.
  FActive = SheetAt(FTabs->currentIndex());
  connect(FTabs, &QTabWidget::currentChanged, this, &TQtRegisterTabsView::TabChanged);
}

TQtRegisterTabsView::~TQtRegisterTabsView() = default;

// Finds the record by id; one whose page pointer has become null counts as not found. The result
// points into FSheets, so it must not be kept across a change of that list.
const TQtRegisterTabsView::TSheet* TQtRegisterTabsView::Find(TSheetId sheet) const {
  const auto found = std::find_if(FSheets.begin(), FSheets.end(),
                                  [sheet](const TSheet& s) { return s.Id == sheet; });
  return found == FSheets.end() || !found->Page ? nullptr : &*found;
}

// Compares page widgets rather than positions, so the order of the tabs need not be that of
// FSheets. An index of -1, which Qt gives when there is no tab, yields nothing.
std::optional<TSheetId> TQtRegisterTabsView::SheetAt(int index) const {
  if (!FTabs || index < 0) return std::nullopt;
  const QWidget* page = FTabs->widget(index);
  for (const TSheet& sheet : FSheets) {
    if (sheet.Page == page) return sheet.Id;
  }
  return std::nullopt;
}

QWidget* TQtRegisterTabsView::Page(TSheetId sheet) const {
  const TSheet* found = Find(sheet);
  return found ? found->Page.data() : nullptr;
}

QTableView* TQtRegisterTabsView::Grid(TSheetId sheet) const {
  const TSheet* found = Find(sheet);
  return found ? found->Grid.data() : nullptr;
}

TRegisterTableModel* TQtRegisterTabsView::Model(TSheetId sheet) const {
  const TSheet* found = Find(sheet);
  return found ? found->Model.data() : nullptr;
}

QCheckBox* TQtRegisterTabsView::SaveBox(TSheetId sheet) const {
  const TSheet* found = Find(sheet);
  return found ? found->SaveBox.data() : nullptr;
}

QLineEdit* TQtRegisterTabsView::FileEdit(TSheetId sheet) const {
  const TSheet* found = Find(sheet);
  return found ? found->FileEdit.data() : nullptr;
}

QToolButton* TQtRegisterTabsView::FileButton(TSheetId sheet) const {
  const TSheet* found = Find(sheet);
  return found ? found->FileButton.data() : nullptr;
}

int TQtRegisterTabsView::FontColumnWidth(const QFontMetrics& metrics, int designed) {
  return FontColumnWidth(metrics.horizontalAdvance(QLatin1Char('0')), designed);
}

// Scales the designed width by the ratio of the digit widths and rounds up, so that no text loses
// a pixel. If the designed digit were 7 wide, a digit of 9 would turn 50 into (450 + 6) / 7 = 65.
// A narrower font keeps the designed width.
int TQtRegisterTabsView::FontColumnWidth(int digit, int designed) {
  return std::max(designed, (designed * digit + kDesignedDigitWidth - 1) / kDesignedDigitWidth);
}

int TQtRegisterTabsView::FontRowHeight(const QFontMetrics& metrics) {
  // The text starts 2 pixels below the cell's top and may reach into the grid line below.
  return std::max(kDefaultRowHeight, metrics.height() + 1);
}

// Gives the grid its sizes, model, delegate and event filters, the same for the designed tab and
// for added ones. It sets sheet.Model, so the caller stores the record afterwards.
void TQtRegisterTabsView::AttachGrid(TSheet& sheet) {
  QTableView* grid = sheet.Grid;
  // Rows and columns have the sizes the register monitor lays out; the operator cannot drag
  // them. Qt raises a section to the style's smallest size, which some desktops' fonts make
  // higher than the designed row, so the row height is set again once that limit is off.
  for (QHeaderView* header : {grid->horizontalHeader(), grid->verticalHeader()}) {
    header->setMinimumSectionSize(kGridLineWidth);
    header->setSectionResizeMode(QHeaderView::Fixed);
  }
  // A Qt section includes its grid line, so the line is added to the cell height here and taken
  // off again in GridDefaultRowHeight.
  grid->verticalHeader()->setDefaultSectionSize(FontRowHeight(grid->fontMetrics()) +
                                                kGridLineWidth);
  grid->setWordWrap(false);

  // The grid is the model's parent and deletes it, so the view needs no clean-up of its own.
  sheet.Model = new TRegisterTableModel(grid);
  grid->setModel(sheet.Model);
  // The grid keeps the delegate after the view is gone; it then draws no flash.
  const QPointer<TQtRegisterTabsView> view(this);
  sheet.Model->Note = [view](std::uint8_t function, const TRegArray& values, std::size_t at) {
    return view && view->Notes ? view->Notes(function, values, at) : std::string();
  };
  // Model and delegate are both children of the grid, so the delegate watches the model through a
  // guarded pointer instead of relying on the order of their destruction.
  const QPointer<TRegisterTableModel> model(sheet.Model);
  grid->setItemDelegate(new TRegisterCellDelegate(
      [view]() -> const TEchoFlash* { return view && view->Flash ? &view->Flash() : nullptr; },
      [model](int column, int row) { return model && model->IsFollower(column, row); },
      [model] { return model && model->Snapshot() && model->Snapshot()->Stale; }, grid));

  // Without tracking, Qt sends move events only while a button is held, and OnGridMouseMove would
  // miss the plain movement of the pointer. Mouse and resize events go to the viewport, key
  // presses to the grid, hence a filter on each.
  grid->viewport()->setMouseTracking(true);
  grid->viewport()->installEventFilter(this);
  // Tab goes on to the next control, as everywhere else in the window; the arrows move between
  // cells, Enter and F2 open the write dialog, Ctrl+C copies (GridKeyPress).
  grid->setTabKeyNavigation(false);
  grid->installEventFilter(this);
}

// The callbacks are looked up when a signal comes, not when it is connected, so they can be set
// later. The toggled signal also follows a change by program, which is why SetSaveBoxChecked
// blocks it.
void TQtRegisterTabsView::ConnectLogWidgets(const TSheet& sheet) {
  connect(sheet.SaveBox, &QCheckBox::toggled, this, [this] {
    if (OnSaveBoxClick) OnSaveBoxClick();
  });
  connect(sheet.FileButton, &QToolButton::clicked, this, [this] {
    if (OnFileButtonClick) OnFileButtonClick();
  });
}

// Adds a tab in the likeness of the designed one, with an empty caption until SetCaption is
// called. The designed sheet must still exist, since its page is read here.
TSheetId TQtRegisterTabsView::CreatePage() {
  const TSheet* designed = Find(kDesignedSheet);
  auto* page = new TRegisterTabPage(*designed->Page);
  {
    // A currentChanged sent from here would reach TabChanged while the new page has no record in
    // FSheets yet.
    const QSignalBlocker quiet(FTabs);
    FTabs->addTab(page, QString());
  }
  TSheet sheet;
  // Ids only count upwards, so the id of a destroyed page is not given to a later one.
  sheet.Id = ++FLastId;
  sheet.Page = page;
  sheet.Grid = page->Grid();
  sheet.SaveBox = page->SaveBox();
  sheet.FileEdit = page->FileEdit();
  sheet.FileButton = page->FileButton();
  AttachGrid(sheet);
  ConnectLogWidgets(sheet);
  // A scroll area reports this position in its viewport's coordinates, so it is the viewport that
  // maps it to the screen.
  connect(sheet.Grid, &QWidget::customContextMenuRequested, this,
          [this, grid = sheet.Grid](const QPoint& pos) {
            if (FGridMenu && grid) FGridMenu->popup(grid->viewport()->mapToGlobal(pos));
          });
  FSheets.push_back(sheet);
  return sheet.Id;
}

void TQtRegisterTabsView::DestroyPage(TSheetId sheet) {
  // The designed page stays, because CreatePage copies from it.
  if (sheet == kDesignedSheet) return;
  const auto found = std::find_if(FSheets.begin(), FSheets.end(),
                                  [sheet](const TSheet& s) { return s.Id == sheet; });
  if (found == FSheets.end()) return;
  // The page pointer is taken out first, since erasing the record destroys the place it was read
  // from.
  QWidget* page = found->Page;
  FSheets.erase(found);
  if (page) {
    {
      // Removing the shown tab makes Qt choose another. TabChanged must not report that as a
      // switch by the operator, so FActive is put right at the end instead.
      const QSignalBlocker quiet(FTabs);
      FTabs->removeTab(FTabs->indexOf(page));
    }
    // Only the menu of the tab control removes a tab, never an event of the page's own widgets.
    delete page;
  }
  if (FActive == sheet) FActive = SheetAt(FTabs->currentIndex());
}

// FActive is set by hand because the blocked signal does not reach TabChanged; neither tab
// callback runs.
void TQtRegisterTabsView::SetActivePage(TSheetId sheet) {
  const TSheet* found = Find(sheet);
  if (!found) return;
  FActive = sheet;
  const QSignalBlocker quiet(FTabs);
  FTabs->setCurrentWidget(found->Page);
}

// Qt already shows the new tab when this runs, but FActive still names the old one. OnTabChanging
// is therefore called before the assignment, while the tab being left is still the active sheet,
// and OnTabChange after it.
void TQtRegisterTabsView::TabChanged(int index) {
  const std::optional<TSheetId> shown = SheetAt(index);
  if (shown == FActive) return;
  if (OnTabChanging) OnTabChanging();
  FActive = shown;
  if (OnTabChange) OnTabChange();
}

void TQtRegisterTabsView::SetCaption(TSheetId sheet, const std::string& caption) {
  if (const TSheet* found = Find(sheet))
    FTabs->setTabText(FTabs->indexOf(found->Page), QString::fromStdString(caption));
}

void TQtRegisterTabsView::SetPageHint(TSheetId sheet, const std::string& hint) {
  if (const TSheet* found = Find(sheet))
    FTabs->setTabToolTip(FTabs->indexOf(found->Page), QString::fromStdString(hint));
}

int TQtRegisterTabsView::GridClientHeight(TSheetId sheet) const {
  const QTableView* grid = Grid(sheet);
  return grid ? grid->viewport()->height() : 0;
}

int TQtRegisterTabsView::GridDefaultRowHeight(TSheetId sheet) const {
  const QTableView* grid = Grid(sheet);
  return grid ? grid->verticalHeader()->defaultSectionSize() - kGridLineWidth : 0;
}

void TQtRegisterTabsView::SetGridColumnWidth(TSheetId sheet, int width) {
  QTableView* grid = Grid(sheet);
  if (!grid) return;
  // The digit width of the grid's font, measured once per font rather than at every poll.
  const TSheet* found = Find(sheet);
  // A width of 0 means not measured yet. The font is compared too, so a change of the grid's font
  // leads to a new measurement.
  if (found->DigitWidth == 0 || found->DigitFont != grid->font()) {
    found->DigitFont = grid->font();
    found->DigitWidth = grid->fontMetrics().horizontalAdvance(QLatin1Char('0'));
  }
  width = FontColumnWidth(found->DigitWidth, width);
  // Every layout sets the width; resizing thousands of columns only when it changes.
  QHeaderView* header = grid->horizontalHeader();
  if (header->defaultSectionSize() != width + kGridLineWidth) {
    header->setDefaultSectionSize(width + kGridLineWidth);
    // Narrower or wider columns change how many pairs cover the viewport, so the filling is worked
    // out again.
    FillWidth(*found);
  }
}

void TQtRegisterTabsView::ShowGrid(TSheetId sheet, std::shared_ptr<const TGridSnapshot> snapshot) {
  const TSheet* found = Find(sheet);
  if (!found || !found->Model) return;
  // The count is read before the snapshot is replaced. If it stays the same, the number of filling
  // pairs still holds and only the scroll bar is checked, which keeps a poll cheap.
  const int pairs = found->Model->LayoutPairs();
  found->Model->SetSnapshot(std::move(snapshot));
  if (found->Model->LayoutPairs() != pairs)
    FillWidth(*found);
  else
    KeepScrollBarOffWhileFilling(*found);
}

// The limit is the largest of the designed width, the window's set minimum and the minimum its
// layout asks for; a window exactly that wide does not count as wider.
bool TQtRegisterTabsView::WiderThanDesigned() const {
  if (!FWindow) return false;
  const int smallest =
      std::max({kDesignedWindowWidth, FWindow->minimumWidth(), FWindow->minimumSizeHint().width()});
  return FWindow->width() > smallest;
}

void TQtRegisterTabsView::FillWidth(const TSheet& sheet) const {
  QTableView* grid = sheet.Grid;
  TRegisterTableModel* model = sheet.Model;
  if (!grid || !model) return;
  const int pairWidth = 2 * grid->horizontalHeader()->defaultSectionSize();
  // Rounds up to whole pairs: a viewport 500 wide with sections of 60 needs (500 + 119) / 120 = 5.
  // A layout of 3 pairs then gets 2 empty ones, the last partly beyond the edge.
  const int covering = (grid->viewport()->width() + pairWidth - 1) / pairWidth;
  // The window's smallest size is asked for only when the registers leave room: a large tab's
  // resizes and polls cost no layout of the window.
  model->SetFillPairs(covering > model->LayoutPairs() && WiderThanDesigned() ? covering : 0);
  KeepScrollBarOffWhileFilling(sheet);
}

// The last filling pair may stick out past the viewport, and a scroll bar as needed would then
// appear just to reach empty cells. The policy is set only when it differs.
void TQtRegisterTabsView::KeepScrollBarOffWhileFilling(const TSheet& sheet) {
  const Qt::ScrollBarPolicy policy =
      sheet.Model->Filling() ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
  if (sheet.Grid->horizontalScrollBarPolicy() != policy)
    sheet.Grid->setHorizontalScrollBarPolicy(policy);
}

void TQtRegisterTabsView::RepaintGrid(TSheetId sheet) {
  if (QTableView* grid = Grid(sheet)) grid->viewport()->update();
}

// Takes a point of the whole grid, with the scroll offsets included, as eventFilter hands them to
// OnGridMouseMove. A point beyond the last row or column gives nothing, as does a negative one.
std::optional<TGridCell> TQtRegisterTabsView::CellAt(TSheetId sheet, int x, int y) const {
  const QTableView* grid = Grid(sheet);
  if (!grid || x < 0 || y < 0) return std::nullopt;
  // The headers take points of the viewport and add their scroll offsets themselves.
  const QHeaderView* columns = grid->horizontalHeader();
  const QHeaderView* rows = grid->verticalHeader();
  const int column = columns->logicalIndexAt(x - columns->offset());
  const int row = rows->logicalIndexAt(y - rows->offset());
  if (column < 0 || row < 0) return std::nullopt;
  return TGridCell{column, row};
}

// Gives the smallest rectangle around the selection, or the current cell when nothing is selected.
// Selecting column 1, row 3 and column 5, row 1 gives columns 1 to 5 and rows 1 to 3, so cells
// that are not selected can be inside.
TGridRect TQtRegisterTabsView::GridSelection(TSheetId sheet) const {
  const QTableView* grid = Grid(sheet);
  if (!grid || !grid->selectionModel()) return {};
  const QItemSelection selection = grid->selectionModel()->selection();
  if (selection.isEmpty()) {
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid()) return {};
    return {current.column(), current.row(), current.column(), current.row()};
  }
  TGridRect rect{selection.first().left(), selection.first().top(), selection.first().right(),
                 selection.first().bottom()};
  for (const QItemSelectionRange& range : selection) {
    rect.Left = std::min(rect.Left, range.left());
    rect.Top = std::min(rect.Top, range.top());
    rect.Right = std::max(rect.Right, range.right());
    rect.Bottom = std::max(rect.Bottom, range.bottom());
  }
  return rect;
}

void TQtRegisterTabsView::SetClipboardText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

bool TQtRegisterTabsView::SaveBoxChecked(TSheetId sheet) const {
  const QCheckBox* box = SaveBox(sheet);
  return box && box->isChecked();
}

void TQtRegisterTabsView::SetSaveBoxChecked(TSheetId sheet, bool checked) {
  if (QCheckBox* box = SaveBox(sheet)) {
    // Otherwise toggled would call OnSaveBoxClick as if the operator had clicked.
    const QSignalBlocker quiet(box);
    box->setChecked(checked);
  }
}

std::string TQtRegisterTabsView::FileEditText(TSheetId sheet) const {
  const QLineEdit* field = FileEdit(sheet);
  return field ? field->text().toStdString() : std::string{};
}

void TQtRegisterTabsView::SetFileEditText(TSheetId sheet, const std::string& text) {
  if (QLineEdit* field = FileEdit(sheet)) field->setText(QString::fromStdString(text));
}

void TQtRegisterTabsView::SetFileEditEnabled(TSheetId sheet, bool enabled) {
  if (QLineEdit* field = FileEdit(sheet)) field->setEnabled(enabled);
}

// Returns true when the key is dealt with, which makes eventFilter keep it from the grid. Copying
// and the opening keys are consumed even if no callback is set.
bool TQtRegisterTabsView::GridKeyPress(const TSheet& sheet, const QKeyEvent& key) {
  if (key.matches(QKeySequence::Copy)) {
    if (OnGridCopy) OnGridCopy();
    return true;
  }
  // The Enter of the number pad carries the keypad modifier, which must not count as a held key.
  const bool plain = (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  const bool opens =
      key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_F2;
  if (!plain || !opens) return false;
  const QModelIndex current = sheet.Grid->currentIndex();
  if (!current.isValid()) return true;
  // The dialog takes its register from the pointer position, as for a double-click: the
  // current cell's middle stands in for it.
  const QPoint middle = sheet.Grid->visualRect(current).center();
  // The id is copied because the callbacks may change FSheets, after which the sheet reference may
  // no longer hold.
  const TSheetId id = sheet.Id;
  // visualRect is in viewport coordinates, so the scroll offsets are added as for a real pointer
  // movement. The move has to come before the double-click, which relies on the position it
  // leaves.
  if (OnGridMouseMove)
    OnGridMouseMove(middle.x() + sheet.Grid->horizontalHeader()->offset(),
                    middle.y() + sheet.Grid->verticalHeader()->offset());
  if (OnGridDblClick) OnGridDblClick(id);
  return true;
}

// Sorts events by the widget they were sent to: keys by grid, resizes and mouse events by
// viewport. Apart from the keys that GridKeyPress consumes, it returns false, so the grid still
// handles the event itself.
bool TQtRegisterTabsView::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress) {
    for (const TSheet& sheet : FSheets)
      if (sheet.Grid == watched) return GridKeyPress(sheet, *static_cast<QKeyEvent*>(event));
    return false;
  }
  if (type == QEvent::Resize) {
    for (const TSheet& sheet : FSheets)
      if (sheet.Grid && sheet.Grid->viewport() == watched) FillWidth(sheet);
    return false;
  }
  if (type != QEvent::MouseMove && type != QEvent::MouseButtonDblClick) return false;
  for (const TSheet& sheet : FSheets) {
    if (!sheet.Grid || sheet.Grid->viewport() != watched) continue;
    // Id and position are copied before the first callback, and the loop is left right after the
    // last one, so neither the record nor the iterator is used once FSheets may have changed.
    const TSheetId id = sheet.Id;
    const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
    const int x = pos.x() + sheet.Grid->horizontalHeader()->offset();
    const int y = pos.y() + sheet.Grid->verticalHeader()->offset();
    // A double-click reports its position first as well, so the register under the pointer is
    // known when the click is handled.
    if (OnGridMouseMove) OnGridMouseMove(x, y);
    // The write dialog opens here; polls that run meanwhile may change FSheets.
    if (type == QEvent::MouseButtonDblClick && OnGridDblClick) OnGridDblClick(id);
    break;
  }
  return false;
}

// Ties the view's callbacks to the page and the flash to the registers. Both are captured by
// reference, so they must live as long as the callbacks can be called.
void ConnectRegisterPage(TQtRegisterTabsView& tabs, TRegisterPage& page,
                         const TQRegsClass& registers) {
  tabs.OnTabChanging = [&page] { page.PageControl2Changing(); };
  tabs.OnTabChange = [&page] { page.PageControl2Change(); };
  tabs.Flash = [&registers]() -> const TEchoFlash& { return registers.Flash(); };
  tabs.OnGridMouseMove = [&page](int x, int y) { page.RegistryGridMouseMove(x, y); };
  tabs.OnGridDblClick = [&page](TSheetId sheet) { page.RegistryGridDblClick(sheet); };
  tabs.OnGridCopy = [&page] { page.CopyTableItemClick(); };
  tabs.OnSaveBoxClick = [&page] { page.Reg1SaveBoxClick(); };
  tabs.OnFileButtonClick = [&page] { page.btn1Click(); };
}

}  // namespace vorbel
