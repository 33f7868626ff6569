// The register tabs of the Qt window with the register monitor behind them: the write dialog
// opened by a double-click on a grid cell, tabs added and removed through the tab control's
// menu with their own grids and log widgets, and switching tabs as the operator does.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "gui/gui_test.h"
#include "gui/register_page_rig.h"
#include "gui/register_tab_page.h"

namespace vorbel::test {

namespace {

constexpr TSheetId kDefault = 1;

TRegArray Registers(std::uint16_t start, int count, std::uint16_t value) {
  TRegArray values;
  for (int i = 0; i < count; ++i) {
    values.push_back(
        {static_cast<std::uint16_t>(start + i), static_cast<std::uint16_t>(value + i)});
  }
  return values;
}

void Trigger(TMainWindow& window, const char* action) {
  window.findChild<QAction*>(QLatin1String(action))->trigger();
}

QStringList Calls(const std::vector<std::string>& calls) {
  QStringList texts;
  for (const std::string& call : calls)
    texts.append(QString::fromStdString(call));
  return texts;
}

QByteArray Bytes(const TBytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

QByteArray ReadFile(const QString& name) {
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) return "(none)";
  return file.readAll();
}

}  // namespace

class TestRegisterTabs : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    TModalAnswers::Clear();
    FRig = std::make_unique<TRegisterPageRig>();
    QVERIFY(FRig->Exposed);
    Trigger(FRig->Window, "Hex2");
    Trigger(FRig->Window, "Hex4");
    QVERIFY(FRig->SetClientHeight(kDefault, 191));
  }
  void cleanup() {
    FRig.reset();
    TModalAnswers::Clear();
  }

  // A double-click on a register's address or value cell opens the write dialog for that
  // register with the value as the cell shows it; OK with "06h рег-р хранения" queues the write.
  // The scrolled case double-clicks the pair that the grid shows first after scrolling.
  void DoubleClickWritesTheRegister_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("count");
    QTest::addColumn<int>("scrollPairs");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("address cell") << "0"
                                  << "10" << 0 << 0 << 5
                                  << "0005=" << QByteArray::fromHex("0600050105");
    QTest::newRow("value cell of the second pair")
        << "10"
        << "20" << 0 << 3 << 3 << "001D=" << QByteArray::fromHex("06001D011D");
    QTest::newRow("scrolled to pair 15")
        << "0"
        << "200" << 15 << 30 << 2 << "0098=" << QByteArray::fromHex("0600980198");
  }
  void DoubleClickWritesTheRegister() {
    QFETCH(QString, start);
    QFETCH(QString, count);
    QFETCH(int, scrollPairs);
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(QString, caption);
    QFETCH(QByteArray, request);
    TRegisterPageRig& rig = *FRig;
    rig.Window.SetText(TControl::AddrEdit, start.toStdString());
    rig.Window.SetText(TControl::CntEdit, count.toStdString());
    const std::uint16_t first = rig.Regs.GetStartAddr();
    rig.ShowValues(Registers(first, count.toInt(), static_cast<std::uint16_t>(0x0100 + first)));
    QTableView& grid = rig.Grid(kDefault);
    // The grid scrolls by whole columns.
    grid.horizontalScrollBar()->setValue(scrollPairs * 2);
    QCOMPARE(grid.columnAt(5), scrollPairs * 2);
    QCOMPARE(grid.horizontalHeader()->offset(), scrollPairs * 2 * grid.columnWidth(0));

    const QPoint pos = grid.visualRect(grid.model()->index(row, column)).center();
    QTest::mouseMove(grid.viewport(), pos);
    TModalAnswers::QueueAnswer(true);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, pos);

    const std::vector<TModalShown> shown = TModalAnswers::TakeShown();
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].Kind, TModalKind::mkSetReg);
    QCOMPARE(QString::fromStdString(shown[0].Text), caption);
    const TPack& write = rig.Que.Requests().back();
    QCOMPARE(Bytes(write.Pdu), request);
    QCOMPARE(write.Purpose, TReqPurpose::rpRegisters);
    QCOMPARE(Bytes(write.Addr), QByteArray::fromHex("01"));
  }

  // A double-click on an empty pair, or a Cancel in the dialog, writes nothing.
  void NothingIsWrittenWithoutARegisterOrOk() {
    TRegisterPageRig& rig = *FRig;
    rig.Window.SetText(TControl::CntEdit, "11");
    rig.ShowValues(Registers(0, 11, 0));
    QTableView& grid = rig.Grid(kDefault);
    const std::size_t queued = rig.Que.QueuedCount();

    TModalAnswers::QueueAnswer(true);
    const QPoint empty = grid.visualRect(grid.model()->index(4, 3)).center();
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, empty);
    QVERIFY(TModalAnswers::TakeShown().empty());
    TModalAnswers::Clear();

    TModalAnswers::QueueAnswer(false);
    const QPoint filled = grid.visualRect(grid.model()->index(4, 1)).center();
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, filled);
    QCOMPARE(TModalAnswers::TakeShown().size(), std::size_t{1});
    QCOMPARE(rig.Que.QueuedCount(), queued);
  }

  // The grid from the keyboard, keys sent to the focus widget as a keyboard sends them: Enter and
  // F2 open the write dialog for the current cell (none on an empty pair), Ctrl+C copies the
  // selection as tab-separated text, Tab leaves the grid.
  void KeysOfTheGrid() {
    TRegisterPageRig& rig = *FRig;
    rig.Window.SetText(TControl::CntEdit, "11");
    rig.ShowValues(Registers(0, 11, 0x0100));
    QTableView& grid = rig.Grid(kDefault);
    grid.activateWindow();
    grid.setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), &grid);
    struct TKey {
      const char* Name;
      Qt::Key Key;
      int Row;
      int Column;
      const char* Caption;  // nothing: no dialog
    };
    for (const TKey& key :
         {TKey{"F2", Qt::Key_F2, 4, 1, "0004="}, TKey{"Enter", Qt::Key_Return, 0, 2, "000A="},
          TKey{"keypad Enter", Qt::Key_Enter, 2, 0, "0002="},
          TKey{"Enter on an empty pair", Qt::Key_Return, 4, 3, nullptr}}) {
      grid.setCurrentIndex(grid.model()->index(key.Row, key.Column));
      TModalAnswers::QueueAnswer(false);
      QTest::keyClick(QApplication::focusWidget(), key.Key);
      const std::vector<TModalShown> shown = TModalAnswers::TakeShown();
      TModalAnswers::Clear();
      QVERIFY2(shown.size() == (key.Caption ? 1U : 0U), key.Name);
      if (key.Caption) QCOMPARE(QString::fromStdString(shown[0].Text), key.Caption);
    }

    grid.setCurrentIndex(grid.model()->index(1, 1));
    grid.selectionModel()->select(
        QItemSelection(grid.model()->index(1, 0), grid.model()->index(2, 1)),
        QItemSelectionModel::ClearAndSelect);
    // Ctrl+C as a keyboard sends it: the cells as a spreadsheet pastes them, what the menu's
    // "Копировать для таблицы" copies; "Копировать" keeps its blank-padded text.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), "0001\t0101\n0002\t0102");
    QGuiApplication::clipboard()->clear();
    Trigger(rig.Window, "CopyTableItem");
    QCOMPARE(QGuiApplication::clipboard()->text(), "0001\t0101\n0002\t0102");
    Trigger(rig.Window, "N3");
    const QString pad(12, ' ');
    QCOMPARE(QGuiApplication::clipboard()->text(),
             " 0001" + pad + " 0101" + pad + "\r\n 0002" + pad + " 0102" + pad + "\r\n");

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY(QApplication::focusWidget() != &grid);
  }

  // "Добавить вкладку": a page after the last with the look of the Default tab, captioned and
  // shown with the added tab's settings; its grid has the grid's menu and is filled by polls.
  void AddedTabLooksLikeTheDefaultTab() {
    TRegisterPageRig& rig = *FRig;
    QTabWidget& tabs = rig.TabControl();
    Trigger(rig.Window, "N4");
    Trigger(rig.Window, "N4");
    QCOMPARE(tabs.count(), 3);
    QCOMPARE(tabs.tabText(0), "Default");
    QCOMPARE(tabs.tabText(1), "0000#10");
    QCOMPARE(tabs.tabText(2), "0000#10");
    QCOMPARE(tabs.currentIndex(), 2);
    const TSheetId added = *rig.Tabs.ActivePage();
    QVERIFY(added != kDefault);
    QCOMPARE(rig.Window.Text(TControl::AddrEdit), "0000");
    QCOMPARE(rig.Window.Text(TControl::CntEdit), "10");
    QCOMPARE(rig.Window.Text(TControl::Edit1), "300");
    QVERIFY(rig.Window.Checked(TControl::Hex2));
    QVERIFY(rig.Window.Checked(TControl::SpeedButton10));

    auto* page = qobject_cast<TRegisterTabPage*>(rig.Tabs.Page(added));
    QVERIFY(page);
    QCOMPARE(page->SaveBox()->text(), rig.Tabs.SaveBox(kDefault)->text());
    QVERIFY(!page->SaveBox()->isChecked());
    QCOMPARE(page->FileEdit()->text(), "RegOut.txt");
    QCOMPARE(page->FileButton()->text(), rig.Tabs.FileButton(kDefault)->text());
    QTableView& grid = *page->Grid();
    QVERIFY(grid.horizontalHeader()->isHidden());
    QVERIFY(grid.verticalHeader()->isHidden());
    QCOMPARE(grid.verticalHeader()->defaultSectionSize(), 18);
    QCOMPARE(rig.Tabs.GridDefaultRowHeight(added), 17);
    QCOMPARE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    // The strip of log widgets along the bottom, as on the Default tab.
    const QWidget* designedStrip = rig.Tabs.SaveBox(kDefault)->parentWidget();
    QCOMPARE(page->SaveBox()->parentWidget()->height(), designedStrip->height());
    QCOMPARE(page->SaveBox()->parentWidget()->geometry().bottom(), page->rect().bottom());
    QCOMPARE(page->SaveBox()->x(), rig.Tabs.SaveBox(kDefault)->x());

    const QPoint corner(2, 2);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, corner, grid.viewport()->mapToGlobal(corner));
    QApplication::sendEvent(grid.viewport(), &menu);
    QCOMPARE(QApplication::activePopupWidget(), rig.Window.findChild<QMenu*>("PopupMenu3"));
    QApplication::activePopupWidget()->close();

    // The new tab is polled at the next tick; the values show in its grid only.
    rig.ShowValues(Registers(0, 10, 0x0700));
    QCOMPARE(grid.model()->rowCount(), grid.viewport()->height() / 18);
    QCOMPARE(grid.model()->data(grid.model()->index(3, 1)).toString(), "0703");
    QCOMPARE(rig.Grid(kDefault).model()->data(rig.Grid(kDefault).model()->index(3, 1)).toString(),
             "0703");
  }

  // The operator switches tabs: the fields are stored into the tab being left and show the tab
  // now shown; the format items and buttons are put in step without their click handlers.
  void SwitchingTabsStoresAndLoadsTheFields() {
    TRegisterPageRig& rig = *FRig;
    QTabBar& bar = *rig.TabControl().tabBar();
    rig.Window.SetText(TControl::AddrEdit, "5");
    Trigger(rig.Window, "N4");
    rig.Window.SetText(TControl::AddrEdit, "20");
    Trigger(rig.Window, "Dec3");
    QCOMPARE(rig.TabControl().tabText(1), "0020#10");
    rig.Events.Take();

    bar.setCurrentIndex(0);
    QCOMPARE(rig.Tabs.ActivePage(), std::optional<TSheetId>(kDefault));
    QCOMPARE(rig.Window.Text(TControl::AddrEdit), "0005");
    QVERIFY(rig.Window.Checked(TControl::Hex4));
    QVERIFY(rig.Window.Checked(TControl::SpeedButton10));
    bar.setCurrentIndex(1);
    QCOMPARE(rig.Window.Text(TControl::AddrEdit), "0020");
    QVERIFY(rig.Window.Checked(TControl::Dec3));
    QVERIFY(rig.Window.Checked(TControl::SpeedButton8));
    QCOMPARE(rig.TabControl().tabText(0), "Default 0005#10");
    QCOMPARE(rig.TabControl().tabText(1), "0020#10");
    for (const QString& call : Calls(rig.Events.Take())) {
      QVERIFY2(!call.endsWith(",Click)"), qPrintable(call));
    }
  }

  // "Удалить вкладку" removes the active added tab with its widgets and shows the next tab, the
  // first after the last; the Default tab stays.
  void RemovingTabs() {
    TRegisterPageRig& rig = *FRig;
    QTabWidget& tabs = rig.TabControl();
    Trigger(rig.Window, "N4");
    const TSheetId second = *rig.Tabs.ActivePage();
    Trigger(rig.Window, "N4");
    const TSheetId third = *rig.Tabs.ActivePage();
    rig.Window.SetText(TControl::AddrEdit, "30");
    const QPointer<QWidget> page = rig.Tabs.Page(third);

    Trigger(rig.Window, "N5");
    QVERIFY(page.isNull());
    QCOMPARE(tabs.count(), 2);
    QCOMPARE(rig.Tabs.ActivePage(), std::optional<TSheetId>(kDefault));
    QCOMPARE(tabs.currentIndex(), 0);
    QCOMPARE(rig.Window.Text(TControl::AddrEdit), "0000");
    QCOMPARE(rig.Tabs.Grid(third), nullptr);

    Trigger(rig.Window, "N5");
    QCOMPARE(tabs.count(), 2);
    tabs.tabBar()->setCurrentIndex(1);
    QCOMPARE(rig.Tabs.ActivePage(), std::optional<TSheetId>(second));
    Trigger(rig.Window, "N5");
    QCOMPARE(tabs.count(), 1);
    QCOMPARE(rig.Regs.Tabs().size(), std::size_t{1});
  }

  // An added tab's log widgets: its check box switches logging of that tab on, creating the
  // file and disabling the name field; each poll appends a line; its button chooses the file.
  void AddedTabLogsToItsOwnFile() {
    TRegisterPageRig& rig = *FRig;
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Trigger(rig.Window, "N4");
    const TSheetId added = *rig.Tabs.ActivePage();
    const QString first = folder.filePath("first.txt");
    const QString second = folder.filePath("second.txt");
    rig.Tabs.FileEdit(added)->setText(first);

    rig.Tabs.SaveBox(added)->click();
    QVERIFY(!rig.Tabs.FileEdit(added)->isEnabled());
    QVERIFY(rig.Tabs.FileEdit(kDefault)->isEnabled());
    QCOMPARE(ReadFile(first), QByteArray());
    rig.Tick(300);
    Regs(rig).StoreAnswer(Registers(0, 10, 0xA0), 0x03);
    rig.Tick(300);
    QCOMPARE(ReadFile(first), QByteArray("\r\n" + Line(0xA0)));

    TModalAnswers::QueueFileName(second.toStdString());
    rig.Tabs.FileButton(added)->click();
    QCOMPARE(rig.Tabs.FileEdit(added)->text(), second);
    rig.Tick(300);
    QCOMPARE(ReadFile(second), Line(0xA0));

    rig.Tabs.SaveBox(added)->click();
    QVERIFY(rig.Tabs.FileEdit(added)->isEnabled());
    rig.Tick(300);
    QCOMPARE(ReadFile(second), Line(0xA0));
    QCOMPARE(ReadFile(folder.filePath("RegOut.txt")), QByteArray("(none)"));
  }

 private:
  static TQRegsClass& Regs(TRegisterPageRig& rig) { return rig.Regs; }
  // The line of ten hexadecimal values from value on.
  static QByteArray Line(int value) {
    QByteArray line;
    for (int i = 0; i < 10; ++i)
      line += QByteArray::number(value + i, 16).toUpper().rightJustified(4, '0') + '\t';
    return line + "\r\n";
  }

  std::unique_ptr<TRegisterPageRig> FRig;
};

VORBEL_GUI_TEST(TestRegisterTabs)

}  // namespace vorbel::test

#include "test_register_tabs.moc"
