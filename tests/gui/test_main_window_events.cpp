// The main window reports each widget event as its control's event, or with the arguments of
// the few events that carry more, and nothing else; setters report the changes that the
// operator's change would report, and only those.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

#include "gui/gui_test.h"
#include "gui/link_status_bar.h"
#include "gui/log_view.h"
#include "gui/main_window.h"
#include "gui/recording_events.h"

namespace vorbel::test {

namespace {

using TAction = std::function<void(TMainWindow&)>;

// As a QStringList the calls can be compared with the expected ones by QCOMPARE, which tells where
// two lists differ.
QStringList Texts(const std::vector<std::string>& calls) {
  QStringList texts;
  for (const std::string& call : calls)
    texts.append(QString::fromStdString(call));
  return texts;
}

// Looks through all descendants by object name and type together, so a widget of another type
// under the same name counts as missing and stops the test at the assertion.
template <typename Widget>
Widget* Find(TMainWindow& window, const char* name) {
  auto* widget = window.findChild<Widget*>(QLatin1String(name));
  Q_ASSERT_X(widget, "Find", name);
  return widget;
}

void Trigger(TMainWindow& window, const char* action) {
  // Triggering an action needs no open menu, which lets the cases close a menu first and choose
  // its item afterwards. A disabled action would do nothing.
  Find<QAction>(window, action)->trigger();
}

void Click(TMainWindow& window, const char* button) {
  // click() acts like the operator's press and release: it also toggles a checkable button, and
  // does nothing on a disabled one.
  Find<QAbstractButton>(window, button)->click();
}

// A right click: a scroll area takes it on its viewport, like the mouse gives it.
void ContextMenu(QWidget* widget) {
  if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) widget = area->viewport();
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                          widget->mapToGlobal(QPoint(2, 2)));
  // The event is delivered before sendEvent returns. The tests go on with the menu open, so the
  // window must open it without waiting for it to close.
  QApplication::sendEvent(widget, &event);
}

// Closing one popup can leave another one active below it, so this goes on until none is left.
void CloseMenus() {
  while (QWidget* popup = QApplication::activePopupWidget())
    popup->close();
}

// Sends the key straight to the given widget, with or without the focus.
// KeyboardKeysReachTheirHandlers covers the way through the focus.
void Key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(widget, key, modifiers);
}

// A move is sent with no button held, so it is hovering and not dragging. The position is relative
// to the widget, and the global one is worked out from it.
void Mouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, QPoint pos) {
  QMouseEvent event(type, pos, widget->mapToGlobal(pos), button,
                    type == QEvent::MouseMove ? Qt::NoButton : button, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// One step of the operator or the logic, with the complete list of calls it must cause, in their
// order. An empty list says that the step must report nothing.
struct TCase {
  const char* Name;
  TAction Act;
  QStringList Calls;
};

// Builds the same table in the same order at each call, so an index found in one copy names the
// same case in the next.
std::vector<TCase> Cases() {
  // The field inside an editable combo box, to which these cases send their keys directly. Lambdas
  // that outlive this function capture it by copy.
  const auto line = [](TMainWindow& w, const char* name) {
    return Find<QComboBox>(w, name)->lineEdit();
  };
  return {
      {"AddrComboBox typed",
       [](TMainWindow& w) { w.SetText(TControl::AddrComboBox, "COM3"); },
       {"ControlEvent(AddrComboBox,Change)"}},
      {"AddrComboBox list picked",
       [](TMainWindow& w) {
         // Filling the list reports nothing, as "lists replaced" checks too, so the one expected
         // Change comes from picking the second item.
         w.SetItems(TControl::AddrComboBox, {"COM1", "COM2"});
         Find<QComboBox>(w, "AddrComboBox")->setCurrentIndex(1);
       },
       {"ControlEvent(AddrComboBox,Change)"}},
      {"AddrComboBox Enter",
       [line](TMainWindow& w) { Key(line(w, "AddrComboBox"), Qt::Key_Return); },
       {"ControlEvent(AddrComboBox,Enter)"}},
      {"AddrComboBox other key",
       [line](TMainWindow& w) { Key(line(w, "AddrComboBox"), Qt::Key_A); },
       {"ControlEvent(AddrComboBox,Change)"}},
      {"AddrComboBox dropped down",
       [](TMainWindow& w) {
         auto* list = Find<QComboBox>(w, "AddrComboBox");
         // Only the opening is reported; hiding the list again adds no call.
         list->showPopup();
         list->hidePopup();
       },
       {"ControlEvent(AddrComboBox,DropDown)"}},
      {"DeviceEdit typed",
       [](TMainWindow& w) { w.SetText(TControl::DeviceEdit, "1F"); },
       {"ControlEvent(DeviceEdit,Change)"}},
      {"DeviceEdit Enter",
       [](TMainWindow& w) { Key(Find<QLineEdit>(w, "DeviceEdit"), Qt::Key_Enter); },
       {"ControlEvent(DeviceEdit,Enter)"}},
      {"AddrEdit Enter",
       [](TMainWindow& w) { Key(Find<QLineEdit>(w, "AddrEdit"), Qt::Key_Return); },
       {"ControlEvent(AddrEdit,Enter)"}},
      {"CheckBox1",
       [](TMainWindow& w) { Click(w, "CheckBox1"); },
       {"ControlEvent(CheckBox1,Change)"}},
      {"SpeedBox",
       [](TMainWindow& w) { w.SetItemIndex(TControl::SpeedBox, 6); },
       {"ControlEvent(SpeedBox,Change)"}},
      {"ParityBox",
       [](TMainWindow& w) { w.SetItemIndex(TControl::ParityBox, 1); },
       {"ControlEvent(ParityBox,Change)"}},
      {"CRCCheckBox",
       [](TMainWindow& w) { Click(w, "CRCCheckBox"); },
       {"ControlEvent(CRCCheckBox,Change)"}},
      {"asciiCheckBox set",
       [](TMainWindow& w) { w.SetChecked(TControl::asciiCheckBox, true); },
       {"ControlEvent(asciiCheckBox,Change)"}},
      {"StatusBar panel 0, right button",
       [](TMainWindow& w) {
         // Of the release only x is passed on: {10, 5} gives 10. The right button is reported just
         // as the left one is in the next case.
         Mouse(Find<QWidget>(w, "StatusBar"), QEvent::MouseButtonRelease, Qt::RightButton, {10, 5});
       },
       {"StatusBarMouseUp(10)"}},
      {"StatusBar panel 2",
       [](TMainWindow& w) {
         Mouse(Find<QWidget>(w, "StatusBar"), QEvent::MouseButtonRelease, Qt::LeftButton, {200, 5});
       },
       {"StatusBarMouseUp(200)"}},
      {"StatusBar menu", [](TMainWindow& w) { Trigger(w, "N2"); }, {"ControlEvent(N2,Click)"}},
      {"PageControl1",
       [](TMainWindow& w) { w.SetActivePage(TMainPage::Commands); },
       {"ControlEvent(PageControl1,Change)"}},
      {"AddrEdit",
       [](TMainWindow& w) { w.SetText(TControl::AddrEdit, "10"); },
       {"ControlEvent(AddrEdit,Change)"}},
      {"AddrEdit same text", [](TMainWindow& w) { w.SetText(TControl::AddrEdit, "0"); }, {}},
      {"CntEdit",
       [](TMainWindow& w) { w.SetText(TControl::CntEdit, "250"); },
       {"ControlEvent(CntEdit,Change)"}},
      {"FuncBox",
       [](TMainWindow& w) { w.SetItemIndex(TControl::FuncBox, 0); },
       {"ControlEvent(FuncBox,Change)"}},
      {"Edit1",
       [](TMainWindow& w) { w.SetText(TControl::Edit1, "5"); },
       {"ControlEvent(Edit1,Change)"}},
      {"SpeedButton8",
       [](TMainWindow& w) { Click(w, "SpeedButton8"); },
       {"ControlEvent(SpeedButton8,Click)"}},
      {"SpeedButton10 already down",
       [](TMainWindow& w) { Click(w, "SpeedButton10"); },
       {"ControlEvent(SpeedButton10,Click)"}},
      {"SpeedButton7 set", [](TMainWindow& w) { w.SetChecked(TControl::SpeedButton7, true); }, {}},
      // The register tabs view reports the switching of the tabs to the page, in its order.
      {"PageControl2 switched",
       [](TMainWindow& w) {
         auto* tabs = Find<QTabWidget>(w, "PageControl2");
         // The page goes in behind the one that is there and does not become current, so adding it
         // reports nothing. The two calls come from switching to index 1 and back to 0. The tab
         // widget owns the new page.
         tabs->addTab(new QWidget, "0000#10");
         tabs->setCurrentIndex(1);
         tabs->setCurrentIndex(0);
       },
       {"ControlEvent(PageControl2,Change)", "ControlEvent(PageControl2,Change)"}},
      {"PageControl2 menu",
       [](TMainWindow& w) {
         // Opening and closing the menu adds no call of its own; the expected calls are those of
         // the two items alone.
         ContextMenu(Find<QWidget>(w, "PageControl2"));
         CloseMenus();
         Trigger(w, "N4");
         Trigger(w, "N5");
       },
       {"ControlEvent(N4,Click)", "ControlEvent(N5,Click)"}},
      {"grid menu",
       [](TMainWindow& w) {
         ContextMenu(Find<QTableView>(w, "RegistryGrid"));
         CloseMenus();
         Trigger(w, "N3");
         Trigger(w, "Hex2");
         Trigger(w, "Hex3");
       },
       {"ControlEvent(N3,Click)", "ControlEvent(Hex2,Click)", "ControlEvent(Hex3,Click)"}},
      {"grid radio item set", [](TMainWindow& w) { w.SetChecked(TControl::Dec2, true); }, {}},
      // The register tabs view reports the grids' mouse events, naming the tab.
      {"grid mouse",
       [](TMainWindow& w) {
         // The cells are on the grid's viewport, which is where mouse events on them arrive.
         QWidget* cells = Find<QTableView>(w, "RegistryGrid")->viewport();
         Mouse(cells, QEvent::MouseMove, Qt::NoButton, {75, 20});
         Mouse(cells, QEvent::MouseButtonDblClick, Qt::LeftButton, {75, 20});
       },
       {}},
      {"Reg1SaveBox",
       [](TMainWindow& w) { Click(w, "Reg1SaveBox"); },
       {"ControlEvent(Reg1SaveBox,Change)"}},
      {"btn1", [](TMainWindow& w) { Click(w, "btn1"); }, {"ControlEvent(btn1,Click)"}},
      {"SpeedButton6",
       [](TMainWindow& w) { Click(w, "SpeedButton6"); },
       {"ControlEvent(SpeedButton6,Click)"}},
      {"DialogEdit keys",
       [line](TMainWindow& w) {
         // Ctrl+D is reported with Shift and without it. The plain letter is typed into the field,
         // so it shows up as a Change and not as a key.
         QLineEdit* edit = line(w, "DialogEdit");
         Key(edit, Qt::Key_Return);
         Key(edit, Qt::Key_D, Qt::ControlModifier);
         Key(edit, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
         Key(edit, Qt::Key_D);
       },
       {"ControlEvent(DialogEdit,Enter)", "ControlEvent(DialogEdit,CtrlD)",
        "ControlEvent(DialogEdit,CtrlD)", "ControlEvent(DialogEdit,Change)"}},
      {"log menus",
       [](TMainWindow& w) {
         // Both logs share the item N1, and its call names the log on which the menu was last
         // opened. Going back to ErrorMemo shows that the name is renewed at each opening and
         // outlasts the closing of the menu.
         for (const char* log : {"ErrorMemo", "Memo1", "ErrorMemo"}) {
           ContextMenu(Find<TLogView>(w, log));
           CloseMenus();
           Trigger(w, "N1");
         }
       },
       {"N1Click(ErrorMemo)", "N1Click(Memo1)", "N1Click(ErrorMemo)"}},
      {"configurator buttons",
       [](TMainWindow& w) {
         for (const char* button : {"SpeedButton1", "BitBtn1", "SpeedButton2", "BitBtn2"})
           Click(w, button);
       },
       {"ControlEvent(SpeedButton1,Click)", "ControlEvent(BitBtn1,Click)",
        "ControlEvent(SpeedButton2,Click)", "ControlEvent(BitBtn2,Click)"}},
      {"configurator fields",
       [](TMainWindow& w) {
         // Five different kinds of change in a row, each giving one call; a field set to the value
         // it already has would give none.
         w.SetText(TControl::ConfigAddrEdit, "10");
         w.SetText(TControl::ConfigFileEdit1, "a.txt");
         Click(w, "CheckBox2");
         Click(w, "NonzeroCheckBox");
         w.SetItemIndex(TControl::ConfigFuncBox, 3);
       },
       {"ControlEvent(ConfigAddrEdit,Change)", "ControlEvent(ConfigFileEdit1,Change)",
        "ControlEvent(CheckBox2,Change)", "ControlEvent(NonzeroCheckBox,Change)",
        "ControlEvent(ConfigFuncBox,Change)"}},
      {"SearchButton pressed and released",
       [](TMainWindow& w) {
         // The button stays down after the first click and comes up at the second, and both are
         // reported as a Click.
         Click(w, "SearchButton");
         Click(w, "SearchButton");
       },
       {"ControlEvent(SearchButton,Click)", "ControlEvent(SearchButton,Click)"}},
      {"SearchButton released by the logic",
       [](TMainWindow& w) {
         // The operator's click is reported, the release through SetChecked is not, so one call
         // remains of the two changes.
         Click(w, "SearchButton");
         w.SetChecked(TControl::SearchButton, false);
       },
       {"ControlEvent(SearchButton,Click)"}},
      {"TimeOutEdit",
       [](TMainWindow& w) { w.SetText(TControl::TimeOutEdit, "$1F4"); },
       {"ControlEvent(TimeOutEdit,Change)"}},
      {"AttemptsEdit",
       [](TMainWindow& w) { Find<QSpinBox>(w, "AttemptsEdit")->stepUp(); },
       {"ControlEvent(AttemptsEdit,Change)"}},
      {"lists replaced",
       [](TMainWindow& w) {
         // New lists may change what a box has selected, yet replacing them must stay silent, also
         // for boxes whose Change is reported when the operator picks an item.
         w.SetItems(TControl::AddrComboBox, {"COM7"});
         w.SetItems(TControl::SpeedBox, {"1", "2"});
         w.SetItems(TControl::DialogEdit, {"01 03 00 00 00 0A"});
       },
       {}},
      {"window resized", [](TMainWindow& w) { w.resize(600, 600); }, {"FormResize"}},
      {"window closed", [](TMainWindow& w) { w.close(); }, {"FormClose"}},
  };
}

}  // namespace

// Each test acts on a new window that reports to FEvents, then takes the recorded texts and
// compares them as a whole, so an extra, missing or misplaced call fails it.
class TestMainWindowEvents : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    FWindow = std::make_unique<TMainWindow>(QStringList{"vorbel"});
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    // The recorder is connected after the window is up, which keeps the calls of the first showing
    // out of it. It lives through all the tests, so Take then drops whatever an earlier one left.
    FWindow->SetEvents(&FEvents);
    FEvents.Take();
  }
  void cleanup() {
    // RightClickOpensTheMenu leaves its menu open; it is closed here while the window still
    // exists.
    CloseMenus();
    FWindow.reset();
  }

  void EventReachesItsHandler_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("calls");
    const std::vector<TCase> cases = Cases();
    // A row carries the index of its case and not the action, because a std::function is no ready
    // type for a test column. The name becomes the row's tag.
    for (std::size_t i = 0; i < cases.size(); ++i)
      QTest::newRow(cases[i].Name) << static_cast<int>(i) << cases[i].Calls;
  }
  void EventReachesItsHandler() {
    QFETCH(int, index);
    QFETCH(QStringList, calls);
    // The table is built again and lives until the end of this statement, so the action is still
    // there while it runs.
    Cases()[static_cast<std::size_t>(index)].Act(*FWindow);
    QCOMPARE(Texts(FEvents.Take()), calls);
  }

  // An editable combo box by default adds its text to the list on Enter. The list staying empty
  // shows that the key did not get through to the box once the handler had taken it.
  void EnterIsSwallowed() {
    FWindow->SetText(TControl::AddrComboBox, "COM3");
    FWindow->SetText(TControl::DialogEdit, "01 03");
    FEvents.Take();
    Key(Find<QComboBox>(*FWindow, "AddrComboBox")->lineEdit(), Qt::Key_Return);
    Key(Find<QComboBox>(*FWindow, "DialogEdit")->lineEdit(), Qt::Key_Return);
    QCOMPARE(FWindow->Text(TControl::AddrComboBox), "COM3");
    QCOMPARE(FWindow->Text(TControl::DialogEdit), "01 03");
    QVERIFY(FWindow->Items(TControl::DialogEdit).empty());
  }

  // A key that no handler takes is the field's own again: Enter ends the editing of a line.
  void AKeyNoHandlerTakesReachesTheField() {
    auto* device = Find<QLineEdit>(*FWindow, "DeviceEdit");
    // The field emits returnPressed itself when Enter reaches it, so the count tells whether the
    // key was held back.
    QSignalSpy returns(device, &QLineEdit::returnPressed);
    Key(device, Qt::Key_Return);
    QCOMPARE(returns.count(), 0);
    // From here the recorder answers that it did not take the key. The call is still recorded,
    // hence two Enter calls in the end but only one returnPressed.
    FEvents.Taken = false;
    Key(device, Qt::Key_Return);
    QCOMPARE(returns.count(), 1);
    QCOMPARE(Texts(FEvents.Take()),
             (QStringList{"ControlEvent(DeviceEdit,Enter)", "ControlEvent(DeviceEdit,Enter)"}));
  }

  // A keyboard gives its keys to the widget that has the focus, which for an editable combo box
  // is the combo box, not its line edit: each key handler is reached that way.
  void KeyboardKeysReachTheirHandlers_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("calls");
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    const QStringList addrEnter{"ControlEvent(AddrComboBox,Enter)"};
    QTest::newRow("AddrComboBox Return")
        << "AddrComboBox" << int{Qt::Key_Return} << none << addrEnter;
    // The keypad's Enter is another key code and comes with the keypad modifier, yet must give the
    // same call as Return.
    QTest::newRow("AddrComboBox keypad Enter")
        << "AddrComboBox" << int{Qt::Key_Enter} << int{Qt::KeypadModifier} << addrEnter;
    QTest::newRow("AddrComboBox letter") << "AddrComboBox" << int{Qt::Key_A} << none
                                         << QStringList{"ControlEvent(AddrComboBox,Change)"};
    QTest::newRow("DeviceEdit Return") << "DeviceEdit" << int{Qt::Key_Return} << none
                                       << QStringList{"ControlEvent(DeviceEdit,Enter)"};
    QTest::newRow("DialogEdit Return") << "DialogEdit" << int{Qt::Key_Return} << none
                                       << QStringList{"ControlEvent(DialogEdit,Enter)"};
    QTest::newRow("DialogEdit Ctrl+D")
        << "DialogEdit" << int{Qt::Key_D} << ctrl << QStringList{"ControlEvent(DialogEdit,CtrlD)"};
    QTest::newRow("DialogEdit Ctrl+Shift+D")
        << "DialogEdit" << int{Qt::Key_D} << int{ctrl | Qt::ShiftModifier}
        << QStringList{"ControlEvent(DialogEdit,CtrlD)"};
    QTest::newRow("DialogEdit D") << "DialogEdit" << int{Qt::Key_D} << none
                                  << QStringList{"ControlEvent(DialogEdit,Change)"};
  }
  void KeyboardKeysReachTheirHandlers() {
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, calls);
    // A field on a page that is not shown cannot get the focus, so its page is opened first.
    if (field == "DialogEdit") FWindow->SetActivePage(TMainPage::Commands);
    FWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
    auto* widget = Find<QWidget>(*FWindow, field.toLatin1().constData());
    widget->setFocus(Qt::OtherFocusReason);
    // hasFocus is true only in the active window, hence the wait for activation before it.
    QTRY_VERIFY(widget->hasFocus());
    // Drops the call that switching the page has made, so that only those of the key are compared.
    FEvents.Take();
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key),
                    Qt::KeyboardModifiers(modifiers));
    QCOMPARE(Texts(FEvents.Take()), calls);
  }

  // Each field with a number base opens DigSysMenu and names itself with the chosen base.
  void DigSysMenuNamesItsField_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("calls");
    // The three items share one call, Bin1Click, and differ in its number: Bin1 gives 0, Dec1
    // gives 1 and Hex1 gives 2.
    QTest::newRow("DeviceEdit") << "DeviceEdit"
                                << "Bin1"
                                << QStringList{"DigSysMenuPopup(DeviceEdit)",
                                               "Bin1Click(DeviceEdit,0)"};
    QTest::newRow("AddrEdit") << "AddrEdit"
                              << "Dec1"
                              << QStringList{"DigSysMenuPopup(AddrEdit)", "Bin1Click(AddrEdit,1)"};
    QTest::newRow("CntEdit") << "CntEdit"
                             << "Hex1"
                             << QStringList{"DigSysMenuPopup(CntEdit)", "Bin1Click(CntEdit,2)"};
    QTest::newRow("ConfigAddrEdit")
        << "ConfigAddrEdit"
        << "Bin1" << QStringList{"DigSysMenuPopup(ConfigAddrEdit)", "Bin1Click(ConfigAddrEdit,0)"};
    QTest::newRow("ConfigCntEdit")
        << "ConfigCntEdit"
        << "Hex1" << QStringList{"DigSysMenuPopup(ConfigCntEdit)", "Bin1Click(ConfigCntEdit,2)"};
  }
  void DigSysMenuNamesItsField() {
    QFETCH(QString, field);
    QFETCH(QString, item);
    QFETCH(QStringList, calls);
    ContextMenu(Find<QLineEdit>(*FWindow, field.toLatin1().constData()));
    // Checked before the menu is closed: the menu must be up as soon as the right click has been
    // handled.
    QCOMPARE(QApplication::activePopupWidget(), Find<QMenu>(*FWindow, "DigSysMenu"));
    CloseMenus();
    // The menu is closed by now, so the field in the call must be remembered from its opening.
    // DigSysMenuPopup comes first in the list because it is reported when the menu opens.
    Trigger(*FWindow, item.toLatin1().constData());
    QCOMPARE(Texts(FEvents.Take()), calls);
  }

  void RightClickOpensTheMenu_data() {
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("menu");
    QTest::newRow("StatusBar") << "StatusBar"
                               << "PopupMenu2";
    QTest::newRow("Memo1") << "Memo1"
                           << "PopupMenu1";
    QTest::newRow("ErrorMemo") << "ErrorMemo"
                               << "PopupMenu1";
    QTest::newRow("RegistryGrid") << "RegistryGrid"
                                  << "PopupMenu3";
    QTest::newRow("PageControl2") << "PageControl2"
                                  << "PopupMenu4";
    QTest::newRow("DeviceEdit") << "DeviceEdit"
                                << "DigSysMenu";
    QTest::newRow("ConfigCntEdit") << "ConfigCntEdit"
                                   << "DigSysMenu";
  }
  void RightClickOpensTheMenu() {
    QFETCH(QString, widget);
    QFETCH(QString, menu);
    TMainWindow& window = *FWindow;
    window.SetActivePage(TMainPage::Errors);
    ContextMenu(Find<QWidget>(window, widget.toLatin1().constData()));
    // The menus are compared as objects, so a different menu with the same items would fail.
    QCOMPARE(QApplication::activePopupWidget(), Find<QMenu>(window, menu.toLatin1().constData()));
  }

  void ShowingTheWindowIsPassedOn() {
    // The first showing came before the recorder was connected, so the window is hidden and shown
    // again. Hiding reports nothing.
    FWindow->hide();
    FWindow->show();
    QCOMPARE(Texts(FEvents.Take()), QStringList{"FormShow"});
  }

  void NothingIsPassedOnWithoutLogic() {
    FWindow->SetEvents(nullptr);
    // All the cases run in turn on one window, each starting from what the last one left, and must
    // get by without a receiver. The case that closes the window is the last of the table.
    for (const TCase& action : Cases())
      action.Act(*FWindow);
    QVERIFY(FEvents.Calls.empty());
  }

 private:
  // The window holds a pointer to this recorder. Members are destroyed in reverse order, so
  // declared first it outlives the window.
  TRecordingEvents FEvents;
  std::unique_ptr<TMainWindow> FWindow;
};

VORBEL_GUI_TEST(TestMainWindowEvents)

}  // namespace vorbel::test

#include "test_main_window_events.moc"
