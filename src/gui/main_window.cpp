/*
 * Stands between the form's widgets and the logic behind the window, with TControl values naming
 * the widgets. The constructor builds the form, looks its objects up by name into FControls and
 * only then connects their signals. Events go out through Report() or Fire(); the getters and
 * setters work the other way, finding the object in FControls and acting by its widget class.
 * Messages, questions and file choices ask TModalAnswers first and open a dialog only when it has
 * no answer. Many setters raise the same change signals as the operator's input, so a call from
 * the logic can bring an event back to it.
 */
#include "gui/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <utility>

#include "app/main.h"
#include "build_info.h"
#include "gui/base_hint.h"
#include "gui/check_strip.h"
#include "gui/control_names.h"
#include "gui/drop_down_combo_box.h"
#include "gui/link_indicator.h"
#include "gui/link_label.h"
#include "gui/link_status_bar.h"
#include "gui/log_view.h"
#include "gui/modal_answers.h"
#include "gui/page_control.h"
#include "gui/search_scans_panel.h"
#include "gui/tls_files_dialog.h"
#include "links/link_framing.h"
#include "traffic/frame_summary.h"
#include "ui_mainwindow.h"

namespace vorbel {

namespace {

QString ToQt(const std::string& text) {
  return QString::fromStdString(text);
}

std::string FromQt(const QString& text) {
  return text.toStdString();
}

QColor ToQColor(TColor colour) {
  return {colour.R, colour.G, colour.B};
}

// The number carried in the "tag" property: a number base, a value format, a start address.
int Tag(const QObject* object) {
  // An object without the property reads as 0 here; Base() tells that case apart.
  return object->property("tag").toInt();
}

// A page of a tab widget: its tab widget and index, or none for any other widget.
std::pair<QTabWidget*, int> TabOf(QObject* object) {
  auto* page = qobject_cast<QWidget*>(object);
  // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
  // grandparent, not its parent.
  if (!page || !qobject_cast<QStackedWidget*>(page->parentWidget())) return {nullptr, -1};
  auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget());
  if (!tabs) return {nullptr, -1};
  return {tabs, tabs->indexOf(page)};
}

// A point of a widget's contents on the screen; scroll areas report points of their viewport.
QPoint GlobalPos(const QWidget* widget, const QPoint& pos) {
  if (const auto* area = qobject_cast<const QAbstractScrollArea*>(widget))
    return area->viewport()->mapToGlobal(pos);
  return widget->mapToGlobal(pos);
}

bool IsEnter(const QKeyEvent* key) {
  return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Whatever other modifiers are held.
bool IsCtrlD(const QKeyEvent* key) {
  return key->key() == Qt::Key_D && (key->modifiers() & Qt::ControlModifier);
}

// The keypad's arrows count too; Shift, Ctrl and Alt with an arrow keep their usual meaning.
std::optional<TControlEvent> ArrowEvent(const QKeyEvent* key) {
  if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return std::nullopt;
  if (key->key() == Qt::Key_Up) return TControlEvent::ceUp;
  if (key->key() == Qt::Key_Down) return TControlEvent::ceDown;
  return std::nullopt;
}

}  // namespace

TMainWindow::TMainWindow(const QStringList& arguments, QWidget* parent)
    : QWidget(parent), FUi(std::make_unique<Ui::MainForm>()) {
  // The lookup by name further down searches the window's children, so the widgets it is to find
  // must have been created before it.
  FUi->setupUi(this);
  AddSearchScans(*FUi->TabSheet6Layout);
  // The dialog chooses files through this window, and so shares the last file name and the
  // scripted answers of ChooseFileIn().
  FTlsFiles = new TTlsFilesDialog(
      *this, [this](const std::string& name) { return ChooseFileToOpen(name); });
  for (const auto& [control, name] : kControlNames) {
    QObject* object = findChild<QObject*>(QLatin1String(name));
    // A name that matches no object stops a debug build here. Q_ASSERT_X does nothing in a release
    // build, where the entry then holds a null pointer that fails each qobject_cast.
    Q_ASSERT_X(object, "TMainWindow", name);
    // Entered before the base hint is shown, because Base() finds the field through this map.
    FControls.emplace(control, object);
    // The designed bases of the number fields are their tags.
    auto* field = qobject_cast<QLineEdit*>(object);
    if (field != nullptr && field->property("tag").isValid()) ShowBaseHint(*field, Base(control));
  }
  SetUpWidgets(arguments);
  ConnectEvents();
  ConnectMenus();
}

// Defined here because the unique_ptr can delete Ui::MainForm only where that type is complete, as
// ui_mainwindow.h makes it.
TMainWindow::~TMainWindow() = default;

void TMainWindow::SetUpWidgets(const QStringList& arguments) {
  setWindowTitle(ToQt("Vorbel v" + VersionText()));
  std::vector<std::string> words;
  for (const QString& argument : arguments)
    words.push_back(FromQt(argument));
  // Set while the window is not yet shown: changing the window flags of a visible widget hides it.
  if (HasTopSwitch(words)) setWindowFlag(Qt::WindowStaysOnTopHint);

  // The form cannot carry the carriage return of this hint: uic keeps only the line feed.
  FUi->AddrComboBox->setToolTip(QStringLiteral("COM #\r\nhost/IP(:port)"));

  // On the two logs the new font raises a FontChange event, at which TLogView measures again and,
  // for a fixed-pitch font, counts characters instead of shaping text.
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  for (QWidget* widget :
       std::initializer_list<QWidget*>{FUi->SpeedBox, FUi->ParityBox, FUi->Memo1, FUi->ErrorMemo})
    widget->setFont(fixed);
  // The console log lies on the window's face colour, the other logs on the field colour.
  FUi->Memo1->viewport()->setBackgroundRole(QPalette::Window);

  QStyle* look = style();
  FUi->SpeedButton6->setIcon(look->standardIcon(QStyle::SP_ArrowRight));
  FUi->SearchButton->setIcon(look->standardIcon(QStyle::SP_FileDialogContentsView));
  FUi->BitBtn1->setIcon(look->standardIcon(QStyle::SP_ArrowUp));
  FUi->BitBtn2->setIcon(look->standardIcon(QStyle::SP_ArrowDown));

  ShowWebLink(FUi->Label17, QString::fromUtf8(build::kWebAddress));
  ShowMailLink(FUi->Label18, QString::fromUtf8(build::kMailAddress));
}

// Every control reports its events by control and kind, and the logic's routing table decides
// where each goes: a change as the widget signals it (setters included, as in the window's
// design), a click only as the operator makes it. The items of the menus that act on what they
// were opened on (DigSysMenu, "Очистить") report with it instead.
void TMainWindow::ConnectEvents() {
  // The order of the casts matters: a QCheckBox is a QAbstractButton too and must be caught first,
  // so that it reports toggled, which setChecked() raises as well, and not clicked.
  for (const auto& [control, object] : FControls) {
    // Makes a slot with its own copies of the control and the event kind, since it runs long after
    // the loop has moved on.
    const auto report = [this, control](TControlEvent event) {
      return [this, control, event] { Report(control, event); };
    };
    if (auto* box = qobject_cast<QCheckBox*>(object)) {
      connect(box, &QCheckBox::toggled, this, report(TControlEvent::ceChange));
    } else if (auto* button = qobject_cast<QAbstractButton*>(object)) {
      connect(button, &QAbstractButton::clicked, this, report(TControlEvent::ceClick));
    } else if (auto* edit = qobject_cast<QLineEdit*>(object)) {
      connect(edit, &QLineEdit::textChanged, this, report(TControlEvent::ceChange));
      WatchKeys(edit, control);
    } else if (auto* list = qobject_cast<QComboBox*>(object)) {
      // An editable box can change its text without changing its index, so it reports the text; a
      // fixed list reports the index. Only the editable one has its keys watched.
      if (list->isEditable()) {
        connect(list, &QComboBox::editTextChanged, this, report(TControlEvent::ceChange));
        WatchKeys(list, control);
      } else {
        connect(list, &QComboBox::currentIndexChanged, this, report(TControlEvent::ceChange));
      }
      if (auto* dropDown = qobject_cast<TDropDownComboBox*>(list))
        connect(dropDown, &TDropDownComboBox::DroppingDown, this,
                report(TControlEvent::ceDropDown));
    } else if (auto* spin = qobject_cast<QSpinBox*>(object)) {
      connect(spin, &QSpinBox::textChanged, this, report(TControlEvent::ceChange));
    } else if (auto* tabs = qobject_cast<QTabWidget*>(object)) {
      connect(tabs, &QTabWidget::currentChanged, this, report(TControlEvent::ceChange));
    } else if (auto* item = qobject_cast<QAction*>(object)) {
      if (item->actionGroup() != FUi->DigSysGroup && item != FUi->N1)
        connect(item, &QAction::triggered, this, report(TControlEvent::ceClick));
    }
  }

  connect(FUi->TlsFilesButton, &QPushButton::clicked, FTlsFiles, &TTlsFilesDialog::Present);
  connect(FUi->FramingBox, &QComboBox::currentIndexChanged, this,
          [this] { EnableTlsForFraming(); });
  // The signal comes only when the index changes, so the state for the framing selected at the
  // start is set by this call.
  EnableTlsForFraming();

  connect(FUi->StatusBar, &TLinkStatusBar::MouseReleased, this,
          [this](int x) { Fire([x](IMainWindowEvents& events) { events.StatusBarMouseUp(x); }); });
  // Opening the error page takes off the mark that AppendErrorLine() puts on its tab.
  connect(FUi->PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == static_cast<int>(TMainPage::Errors))
      FUi->PageControl1->MarkTabBar()->SetMarked(index, false);
  });
}

// An editable combo box keeps the focus itself (its line edit's focus proxy is the box) and
// hands the keys to its line edit by a direct call, past any filter there: the keys of a
// keyboard are seen on the box alone. Keys sent to the line edit itself and ignored by it
// (Enter, Ctrl+D) come up to the box as well.
void TMainWindow::WatchKeys(QWidget* field, TControl control) {
  // eventFilter() gets only the watched object, and this map leads from it back to the control.
  FKeyFields.emplace(field, control);
  field->installEventFilter(this);
}

bool TMainWindow::Report(TControl control, TControlEvent event) {
  // False means that no receiver is set or that it did not take the event; eventFilter() then lets
  // the key go on to the widget.
  return FEvents != nullptr && FEvents->ControlEvent(control, event);
}

void TMainWindow::ConnectMenus() {
  using E = IMainWindowEvents;
  Ui::MainForm& ui = *FUi;

  connect(ui.StatusBar, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { FUi->PopupMenu2->popup(GlobalPos(FUi->StatusBar, pos)); });

  ConnectLogMenu(ui.Memo1, TControl::Memo1);
  ConnectLogMenu(ui.ErrorMemo, TControl::ErrorMemo);
  // The lines stay as they are written; an exception reply's shows its reading on hover.
  ui.ErrorMemo->LineHint = [](const std::string& line) { return ErrorLineHint(line); };
  // One menu serves both logs. ConnectLogMenu() notes the owner when the menu opens, and it is
  // copied here at the moment the item is triggered.
  connect(ui.N1, &QAction::triggered, this,
          [this] { Fire([owner = FLogMenuOwner](E& events) { events.N1Click(owner); }); });

  connect(ui.RegistryGrid, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { FUi->PopupMenu3->popup(GlobalPos(FUi->RegistryGrid, pos)); });
  connect(ui.PageControl2, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { FUi->PopupMenu4->popup(GlobalPos(FUi->PageControl2, pos)); });

  ConnectDigSysMenu(ui.DeviceEdit, TControl::DeviceEdit);
  ConnectDigSysMenu(ui.AddrEdit, TControl::AddrEdit);
  ConnectDigSysMenu(ui.CntEdit, TControl::CntEdit);
  ConnectDigSysMenu(ui.ConfigAddrEdit, TControl::ConfigAddrEdit);
  ConnectDigSysMenu(ui.ConfigCntEdit, TControl::ConfigCntEdit);
  // The base items are connected once for whichever field opens the menu. A choice goes to
  // FDigSysChoice, which the last opener has set.
  for (QAction* item : ui.DigSysGroup->actions()) {
    const auto base = static_cast<TNumBase>(Tag(item));
    connect(item, &QAction::triggered, this, [this, base] {
      if (FDigSysChoice) FDigSysChoice(base);
    });
  }
}

void TMainWindow::ConnectDigSysMenu(QLineEdit* field, TControl control) {
  // Without this policy the field would show its own menu and never emit
  // customContextMenuRequested.
  field->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(field, &QWidget::customContextMenuRequested, this,
          [this, field, control](const QPoint& pos) {
            // popup() returns at once, so the choice arrives later, through this function. It is
            // replaced at each opening and remembers the field's control.
            FDigSysChoice = [this, control](TNumBase base) {
              Fire([control, base](IMainWindowEvents& events) { events.Bin1Click(control, base); });
            };
            // Sent before the menu is shown, so that whatever the receiver changes in it is
            // already there when it appears.
            Fire([control](IMainWindowEvents& events) { events.DigSysMenuPopup(control); });
            AddFieldEditItems(field);
            FUi->DigSysMenu->popup(field->mapToGlobal(pos));
          });
}

// A number field's menu is the base menu, which replaced the field's own: the edit items come
// back above the base items, acting on the field.
void TMainWindow::AddFieldEditItems(QLineEdit* field) {
  // Edit items left from an earlier opening go with their menu, so that they do not stand in
  // DigSysMenu twice.
  delete FFieldEditMenu;
  FFieldEditMenu = field->createStandardContextMenu();
  // The flags are passed along because setParent() without them clears the window type, and the
  // menu would become an ordinary child widget.
  FFieldEditMenu->setParent(this, FFieldEditMenu->windowFlags());
  QMenu* menu = FUi->DigSysMenu;
  // With a base item at the top the order becomes edit items, separator, base items. A null
  // pointer makes insertActions() and insertSeparator() append instead.
  QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().constFirst();
  menu->insertActions(first, FFieldEditMenu->actions());
  // The deletion on hiding is a deferred one: a menu hides before it triggers the clicked item,
  // and that item must still exist then.
  menu->insertSeparator(first)->setParent(FFieldEditMenu);
  // Deleting the menu takes its actions, and the separator, out of DigSysMenu.
  connect(menu, &QMenu::aboutToHide, FFieldEditMenu, &QObject::deleteLater,
          Qt::SingleShotConnection);
}

void TMainWindow::ConnectLogMenu(TLogView* log, TControl control) {
  connect(log, &QWidget::customContextMenuRequested, this, [this, log, control](const QPoint& pos) {
    FLogMenuOwner = control;
    FUi->PopupMenu1->popup(GlobalPos(log, pos));
  });
}

void TMainWindow::PopupDigSysMenu(QLineEdit& field, const QPoint& globalPos, TNumBase fieldBase,
                                  std::function<void(TNumBase)> onChoice) {
  // For a field handled by the caller, not by a TControl: no DigSysMenuPopup event is sent, so the
  // current base is checked here. setChecked() does not emit triggered, so this does not count as
  // a choice.
  for (QAction* item : FUi->DigSysGroup->actions())
    item->setChecked(Tag(item) == static_cast<int>(fieldBase));
  FDigSysChoice = std::move(onChoice);
  AddFieldEditItems(&field);
  FUi->DigSysMenu->popup(globalPos);
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto field = FKeyFields.find(watched);
    if (field != FKeyFields.end()) {
      // A key that the logic takes ends here and the widget never sees it; a handled Up, for
      // instance, does not also move a combo box to its previous item. A key it declines falls
      // through to the next test and then to the widget.
      const auto* key = static_cast<QKeyEvent*>(event);
      if (IsEnter(key) && Report(field->second, TControlEvent::ceEnter)) return true;
      if (IsCtrlD(key) && Report(field->second, TControlEvent::ceCtrlD)) return true;
      if (const auto arrow = ArrowEvent(key); arrow && Report(field->second, *arrow)) return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TMainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous events come from the window system, as when a minimised window is restored; only a
  // show made by the program is reported as FormShow.
  if (event->spontaneous()) return;
  Fire([](IMainWindowEvents& events) { events.FormShow(); });
  // Centred on the first show only, so a window hidden and shown again stays where the operator
  // left it. It comes after FormShow, so a size set there is already counted.
  if (!FPlaced) {
    FPlaced = true;
    if (const QScreen* display = screen()) {
      // The geometry with its frame is used because move() places the frame's corner, not that of
      // the client area.
      QRect frame = frameGeometry();
      frame.moveCenter(display->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  ApplySmallestOuterSize();
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  // The event is accepted whatever the receiver does, so FormClose is a notice and cannot keep the
  // window open.
  Fire([](IMainWindowEvents& events) { events.FormClose(); });
  event->accept();
}

void TMainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Fire([](IMainWindowEvents& events) { events.FormResize(); });
}

void TMainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  ApplySmallestOuterSize();
}

// Qt bounds the client area, the smallest size is the outer one; the frame is known only once
// the window is on the screen (and may change when the window manager decorates it).
void TMainWindow::ApplySmallestOuterSize() {
  if (!isWindow()) return;
  // Before the native window exists there is no handle and the frame counts as zero; showing or
  // moving the window brings the calculation round again.
  const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  // With a frame of 8 pixels left and right, the client area may be 16 pixels narrower than
  // kSmallestOuterWidth.
  const QSize smallest(kSmallestOuterWidth - frame.left() - frame.right(),
                       kSmallestOuterHeight - frame.top() - frame.bottom());
  if (minimumSize() != smallest) setMinimumSize(smallest);
}

void TMainWindow::EnableTlsForFraming() {
  const bool stream = LinkFramingOf(FUi->FramingBox->currentIndex()) != TLinkFraming::lfUdp;
  // Only the enabled state changes: a check mark set earlier stays in the box while UDP is
  // selected.
  FUi->TlsCheckBox->setEnabled(stream);
  FUi->TlsFilesButton->setEnabled(stream);
}

QDialog& TMainWindow::TlsFilesDialog() const {
  return *FTlsFiles;
}

QObject* TMainWindow::Control(TControl control) const {
  const auto found = FControls.find(control);
  // Null for a control that is not in the map. The callers need no test of their own, as
  // qobject_cast turns null into null and they end at their default result.
  return found == FControls.end() ? nullptr : found->second;
}

TLogView* TMainWindow::Log(TControl control) const {
  return qobject_cast<TLogView*>(Control(control));
}

// Takes what each kind of widget shows as its text: the title of a group or menu, the lines of a
// log, the label of a tab for its page. A spin box gives its prefix and suffix too. Any other
// object gives "".
std::string TMainWindow::Text(TControl control) const {
  QObject* object = Control(control);
  if (const auto* label = qobject_cast<QLabel*>(object)) return FromQt(label->text());
  if (const auto* edit = qobject_cast<QLineEdit*>(object)) return FromQt(edit->text());
  if (const auto* list = qobject_cast<QComboBox*>(object)) return FromQt(list->currentText());
  if (const auto* spin = qobject_cast<QSpinBox*>(object)) return FromQt(spin->text());
  if (const auto* button = qobject_cast<QAbstractButton*>(object)) return FromQt(button->text());
  if (const auto* group = qobject_cast<QGroupBox*>(object)) return FromQt(group->title());
  if (const auto* log = qobject_cast<TLogView*>(object)) return FromQt(log->PlainText());
  if (const auto* item = qobject_cast<QAction*>(object)) return FromQt(item->text());
  if (const auto* menu = qobject_cast<QMenu*>(object)) return FromQt(menu->title());
  if (const auto [tabs, index] = TabOf(object); tabs) return FromQt(tabs->tabText(index));
  return {};
}

void TMainWindow::SetText(TControl control, const std::string& text) {
  QObject* object = Control(control);
  const QString value = ToQt(text);
  if (auto* label = qobject_cast<QLabel*>(object)) {
    label->setText(value);
  } else if (auto* edit = qobject_cast<QLineEdit*>(object)) {
    edit->setText(value);
  } else if (auto* list = qobject_cast<QComboBox*>(object)) {
    // An editable box takes any text. A fixed list can only select an item equal to it, and
    // findText() gives -1 for an unknown one, which clears the selection.
    if (list->isEditable())
      list->setEditText(value);
    else
      list->setCurrentIndex(list->findText(value, Qt::MatchExactly));
  } else if (auto* spin = qobject_cast<QSpinBox*>(object)) {
    bool ok = false;
    // Read in the base the box displays: "1F" sets 31 in a hexadecimal box. Text that is not a
    // number in that base leaves the value as it was.
    const int number = value.trimmed().toInt(&ok, spin->displayIntegerBase());
    if (ok) spin->setValue(number);
  } else if (auto* button = qobject_cast<QAbstractButton*>(object)) {
    button->setText(value);
  } else if (auto* group = qobject_cast<QGroupBox*>(object)) {
    group->setTitle(value);
  } else if (auto* log = qobject_cast<TLogView*>(object)) {
    log->Clear();
    // AppendLine("") would add one empty line, so an empty text only clears the log.
    if (!text.empty()) log->AppendLine(text);
  } else if (auto* item = qobject_cast<QAction*>(object)) {
    item->setText(value);
  } else if (auto* menu = qobject_cast<QMenu*>(object)) {
    menu->setTitle(value);
  } else if (const auto [tabs, index] = TabOf(object); tabs) {
    tabs->setTabText(index, value);
  }
}

int TMainWindow::ItemIndex(TControl control) const {
  QObject* object = Control(control);
  if (const auto* list = qobject_cast<QComboBox*>(object)) return list->currentIndex();
  if (const auto* tabs = qobject_cast<QTabWidget*>(object)) return tabs->currentIndex();
  return -1;
}

void TMainWindow::SetItemIndex(TControl control, int index) {
  QObject* object = Control(control);
  // An index outside the list clears the selection instead of being passed on.
  if (auto* list = qobject_cast<QComboBox*>(object))
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
  else if (auto* tabs = qobject_cast<QTabWidget*>(object))
    tabs->setCurrentIndex(index);
}

std::vector<std::string> TMainWindow::Items(TControl control) const {
  std::vector<std::string> items;
  QObject* object = Control(control);
  if (const auto* list = qobject_cast<QComboBox*>(object)) {
    for (int i = 0; i < list->count(); ++i)
      items.push_back(FromQt(list->itemText(i)));
  } else if (const auto* log = qobject_cast<TLogView*>(object)) {
    // One item for each stored line, while Text() gives the same lines joined into one string.
    for (int i = 0; i < log->LineCount(); ++i)
      items.push_back(FromQt(log->LineText(i)));
  } else if (const auto* strip = qobject_cast<TCheckStrip*>(object)) {
    items = strip->Texts();
  }
  return items;
}

void TMainWindow::SetItems(TControl control, const std::vector<std::string>& items) {
  QObject* object = Control(control);
  if (auto* list = qobject_cast<QComboBox*>(object)) {
    // Clearing and refilling moves the index and the text several times; with the signals blocked
    // none of these steps is reported as a change by the operator or the logic.
    const QSignalBlocker quiet(list);
    // Index and text are both read before clear() wipes them.
    const int index = list->currentIndex();
    const QString text = list->currentText();
    QStringList texts;
    for (const std::string& item : items)
      texts.append(ToQt(item));
    list->clear();
    list->addItems(texts);
    // The selection is kept by position, not by text: index 2 survives in a new list of four items
    // but becomes -1 in a list of two.
    list->setCurrentIndex(index < list->count() ? index : -1);
    // Comes last because setCurrentIndex() overwrites the edit text; what was typed is kept even
    // if it is no longer among the items.
    if (list->isEditable()) list->setEditText(text);
  } else if (auto* log = qobject_cast<TLogView*>(object)) {
    log->Clear();
    // An item that holds line breaks becomes several lines, so Items() may return more entries
    // than were set here.
    for (const std::string& item : items)
      log->AppendLine(item);
  } else if (auto* strip = qobject_cast<TCheckStrip*>(object)) {
    strip->SetTexts(items);
  }
}

std::vector<bool> TMainWindow::ItemChecks(TControl control) const {
  // Only a check strip has such marks; for any other control the result is empty, and
  // SetItemChecks() does nothing.
  const auto* strip = qobject_cast<TCheckStrip*>(Control(control));
  return strip ? strip->Checks() : std::vector<bool>{};
}

void TMainWindow::SetItemChecks(TControl control, const std::vector<bool>& checks) {
  if (auto* strip = qobject_cast<TCheckStrip*>(Control(control))) strip->SetChecks(checks);
}

bool TMainWindow::Checked(TControl control) const {
  QObject* object = Control(control);
  if (const auto* button = qobject_cast<QAbstractButton*>(object)) return button->isChecked();
  if (const auto* item = qobject_cast<QAction*>(object)) return item->isChecked();
  return false;
}

void TMainWindow::SetChecked(TControl control, bool checked) {
  QObject* object = Control(control);
  // A check box whose state changes reports ceChange from here. A menu item reports nothing,
  // because only its triggered signal is connected.
  if (auto* button = qobject_cast<QAbstractButton*>(object))
    button->setChecked(checked);
  else if (auto* item = qobject_cast<QAction*>(object))
    item->setChecked(checked);
}

TNumBase TMainWindow::Base(TControl control) const {
  const QObject* object = Control(control);
  bool ok = false;
  const int tag = object ? object->property("tag").toInt(&ok) : 0;
  // A missing control, a tag that is absent or not a number, and a value outside nbBin to nbHex
  // all fall back to decimal. The range test relies on these two being the lowest and highest
  // values of TNumBase.
  if (!ok || tag < static_cast<int>(TNumBase::nbBin) || tag > static_cast<int>(TNumBase::nbHex))
    return TNumBase::nbDec;
  return static_cast<TNumBase>(tag);
}

void TMainWindow::SetBase(TControl control, TNumBase base) {
  QObject* object = Control(control);
  if (object == nullptr) return;
  // The same property that Base() reads. Only the base and its hint change; the digits in the
  // field are not converted here.
  object->setProperty("tag", static_cast<int>(base));
  if (auto* field = qobject_cast<QLineEdit*>(object)) ShowBaseHint(*field, base);
}

bool TMainWindow::Visible(TControl control) const {
  QObject* object = Control(control);
  // A QMenu is a QWidget as well, and one that is hidden until it is opened. It is therefore
  // tested first, and its menu action tells whether it is offered.
  if (const auto* menu = qobject_cast<QMenu*>(object)) return menu->menuAction()->isVisible();
  // isHidden() tells the widget's own setting, whereas isVisible() would also be false while a
  // parent is not shown.
  if (const auto* widget = qobject_cast<QWidget*>(object)) return !widget->isHidden();
  if (const auto* item = qobject_cast<QAction*>(object)) return item->isVisible();
  return false;
}

void TMainWindow::SetVisible(TControl control, bool visible) {
  QObject* object = Control(control);
  if (auto* menu = qobject_cast<QMenu*>(object))
    menu->menuAction()->setVisible(visible);
  else if (auto* widget = qobject_cast<QWidget*>(object))
    widget->setVisible(visible);
  else if (auto* item = qobject_cast<QAction*>(object))
    item->setVisible(visible);
}

TMainPage TMainWindow::ActivePage() const {
  const int index = FUi->PageControl1->currentIndex();
  // A tab widget without a current page gives -1, which becomes 0, so the cast always yields a
  // value from 0 to Errors.
  return static_cast<TMainPage>(std::clamp(index, 0, static_cast<int>(TMainPage::Errors)));
}

void TMainWindow::SetActivePage(TMainPage page) {
  FUi->PageControl1->setCurrentIndex(static_cast<int>(page));
}

std::string TMainWindow::Caption() const {
  return FromQt(windowTitle());
}

void TMainWindow::SetCaption(const std::string& caption) {
  setWindowTitle(ToQt(caption));
}

void TMainWindow::DrawLinkState(bool online, bool redFill) {
  FUi->StatusBar->SetLinkState(online, redFill);
}

void TMainWindow::WriteCounterPanels(const std::array<std::string, 5>& panels) {
  // The texts go to the panels from 1 on, panels[0] to panel 1, and panel 0 is left alone. The
  // second condition stops before an index the status bar does not have.
  for (std::size_t i = 0; i < panels.size() && i + 1 < TLinkStatusBar::kPanelCount; ++i)
    FUi->StatusBar->SetPanelText(static_cast<int>(i) + 1, ToQt(panels[i]));
}

void TMainWindow::SetIndicator(TColor colour) {
  FUi->Shape1->SetColour(ToQColor(colour));
}

void TMainWindow::AppendConsoleLine(const std::string& text, std::optional<TColor> colour) {
  FUi->Memo1->AppendLine(text, colour ? std::optional<QColor>(ToQColor(*colour)) : std::nullopt);
}

void TMainWindow::AppendErrorLine(const std::string& text) {
  FUi->ErrorMemo->AppendLine(text);
  // The tab is marked only while another page is open; the mark goes when the error page is
  // selected.
  if (ActivePage() != TMainPage::Errors)
    FUi->PageControl1->MarkTabBar()->SetMarked(static_cast<int>(TMainPage::Errors), true);
}

void TMainWindow::AppendPlainErrorLine(const std::string& text) {
  // Unlike AppendErrorLine(), this leaves the tab unmarked, so the line draws no attention to
  // itself.
  FUi->ErrorMemo->AppendLine(text);
}

void TMainWindow::ClearLog(TControl memo) {
  // A control that is not a log is passed over without an effect.
  if (TLogView* log = Log(memo)) log->Clear();
}

void TMainWindow::AppendLine(TControl memo, const std::string& text) {
  if (TLogView* log = Log(memo)) log->AppendLine(text);
}

void TMainWindow::ShowMessage(const std::string& text) {
  // An answer prepared for this text takes the place of the box, so the call returns without
  // waiting for the operator.
  if (TModalAnswers::TakeAnswer(TModalKind::mkMessage, text)) return;
  QMessageBox::information(this, windowTitle(), ToQt(text));
}

void TMainWindow::ShowError(const std::string& text) {
  if (TModalAnswers::TakeAnswer(TModalKind::mkError, text)) return;
  QMessageBox::critical(this, windowTitle(), ToQt(text));
}

bool TMainWindow::Ask(const std::string& text) {
  // The optional is tested, not the answer in it: a prepared "no" is an answer too and must not
  // open the box.
  if (const auto answer = TModalAnswers::TakeAnswer(TModalKind::mkAsk, text)) return *answer;
  // Anything but Yes counts as no, including closing the box with Escape.
  return QMessageBox::question(this, windowTitle(), ToQt(text),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::optional<std::string> TMainWindow::ChooseFile(const std::string& initialName) {
  return ChooseFileIn(initialName, false);
}

std::optional<std::string> TMainWindow::ChooseFileToOpen(const std::string& initialName) {
  return ChooseFileIn(initialName, true);
}

std::optional<std::string> TMainWindow::ChooseFileIn(const std::string& initialName, bool open) {
  // The last chosen name goes before the caller's, and both styles share it: a file just opened is
  // the starting point of the next save.
  const std::string start = FLastFileName.empty() ? initialName : FLastFileName;
  std::optional<std::string> chosen;
  if (auto scripted = TModalAnswers::TakeFileName(
          start, open ? TModalKind::mkChooseFileToOpen : TModalKind::mkChooseFile)) {
    chosen = std::move(*scripted);
  } else {
    // Save style: an existing folder, a name that may be new; the logic asks before it
    // overwrites. Open style: an existing file.
    QFileDialog dialog(this);
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(ToQt(start));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      chosen = FromQt(dialog.selectedFiles().constFirst());
  }
  // A cancelled dialog leaves the last name as it was and returns no value.
  if (chosen) FLastFileName = *chosen;
  return chosen;
}

void TMainWindow::ProcessEvents() {
  // Runs whatever is waiting, queued log refreshes and the operator's input alike, so events may
  // reach the logic before this call returns to it.
  QCoreApplication::processEvents();
}

}  // namespace vorbel
