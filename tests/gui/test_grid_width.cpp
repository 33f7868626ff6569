// A register grid in a window wider than designed: empty column pairs after the registers' fill
// its width, and go again as the window narrows; at the smallest size the grid has the pairs of
// its layout. Every cell keeps its register: the write dialog, the selection and copying, the
// echo flash, the chequer and the dimmed cells of values over registers.
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "gui/gui_test.h"
#include "gui/register_page_rig.h"
#include "gui/register_table_model.h"
#include "gui/register_tabs_view.h"
#include "view/format_groups.h"

namespace vorbel::test {

namespace {

constexpr TSheetId kDefault = 1;

TRegArray Registers(std::uint16_t start, int count, std::uint16_t value) {
  TRegArray values;
  for (int i = 0; i < count; ++i)
    values.push_back(
        {static_cast<std::uint16_t>(start + i), static_cast<std::uint16_t>(value + i)});
  return values;
}

void Trigger(TMainWindow& window, const char* action) {
  window.findChild<QAction*>(QLatin1String(action))->trigger();
}

}  // namespace

class TestGridWidth : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    TModalAnswers::Clear();
    FRig = std::make_unique<TRegisterPageRig>();
    QVERIFY(FRig->Exposed);
    Trigger(FRig->Window, "Hex2");
    Trigger(FRig->Window, "Hex4");
    QVERIFY(FRig->SetClientHeight(kDefault, 191));  // 10 rows
  }
  void cleanup() {
    FRig.reset();
    TModalAnswers::Clear();
  }

  // Wider: as many pairs as cover the grid's width, without a scroll bar for the last one, which
  // runs past the edge; narrower again, fewer; at the smallest width the layout's one pair.
  void PairsFollowTheWindowsWidth() {
    TRegisterPageRig& rig = *FRig;
    rig.ShowValues(Registers(0, 10, 0x0100));
    QTableView& grid = rig.Grid(kDefault);
    const QAbstractItemModel& model = *grid.model();
    QCOMPARE(model.columnCount(), 2);
    const int pairWidth = 2 * grid.columnWidth(0);
    for (const int width : {1200, 800, 1400}) {
      SetWidth(width);
      QCOMPARE(model.columnCount(), 2 * ((grid.viewport()->width() + pairWidth - 1) / pairWidth));
      QVERIFY(model.columnCount() > 2);
      QVERIFY(!grid.horizontalScrollBar()->isVisible());
      QCOMPARE(model.rowCount(), 10);
      // Not a check: a picture of the page for people to look at.
      if (width == 1200) {
        const QDir pictures(QStringLiteral(VORBEL_GUI_PICTURES));
        QVERIFY(rig.Window.grab().save(pictures.filePath("grid_width_1200.png")));
      }
    }
    SetWidth(1);  // the window's smallest width
    QCOMPARE(rig.Window.width(), rig.Window.minimumWidth());
    QCOMPARE(model.columnCount(), 2);
  }

  // Registers that need more pairs than the width holds keep their layout and the scroll bar.
  void ALargeTabKeepsItsPairsAndScrollBar() {
    TRegisterPageRig& rig = *FRig;
    rig.Window.SetText(TControl::CntEdit, "300");
    rig.ShowValues(Registers(0, 300, 0));
    SetWidth(1200);
    QTableView& grid = rig.Grid(kDefault);
    QTRY_VERIFY(grid.horizontalScrollBar()->isVisible());
    rig.Tick(300);  // the scroll bar took a row
    const int rows = grid.model()->rowCount();
    QCOMPARE(grid.model()->columnCount(), 2 * ((300 + rows - 1) / rows));
    // Fewer registers again: the filling pairs come back, without the scroll bar.
    rig.Window.SetText(TControl::CntEdit, "10");
    rig.ShowValues(Registers(0, 10, 0));
    QVERIFY(grid.model()->columnCount() > 2);
    QTRY_VERIFY(!grid.horizontalScrollBar()->isVisible());
    QCOMPARE(grid.model()->index(0, 2).data().toString(), QString());
  }

  // Fewer registers within the filling pairs: the pair they leave is told to the grid to be
  // drawn empty.
  void FewerRegistersEmptyThePairTheyLeave() {
    TRegisterPageRig& rig = *FRig;
    SetWidth(1200);
    rig.Window.SetText(TControl::CntEdit, "20");
    rig.ShowValues(Registers(0, 20, 0));
    const QAbstractItemModel& model = *rig.Grid(kDefault).model();
    const int columns = model.columnCount();
    QVERIFY(columns > 4);
    QCOMPARE(model.index(0, 2).data().toString(), "000A");
    QTest::qWait(TRegisterTableModel::kChangeNoticeMs + 10);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    rig.Window.SetText(TControl::CntEdit, "10");
    rig.ShowValues(Registers(0, 10, 0));
    QCOMPARE(model.columnCount(), columns);
    QCOMPARE(model.index(0, 2).data().toString(), QString());
    const auto rightmost = [&changed] {
      int right = -1;
      for (const QList<QVariant>& signal : changed)
        right = std::max(right, signal[1].toModelIndex().column());
      return right;
    };
    QTRY_VERIFY(rightmost() >= 3);
  }

  // The filling pairs belong to no register; those of the layout keep theirs.
  void CellsKeepTheirRegisters() {
    TRegisterPageRig& rig = *FRig;
    rig.Window.SetText(TControl::CntEdit, "12");
    rig.ShowValues(Registers(0, 12, 0x0100));
    SetWidth(1200);
    QTableView& grid = rig.Grid(kDefault);
    const QAbstractItemModel& model = *grid.model();
    QVERIFY(model.columnCount() >= 6);
    QCOMPARE(model.index(1, 2).data().toString(), "000B");
    QCOMPARE(model.index(1, 3).data().toString(), "010B");
    QCOMPARE(model.index(2, 2).data().toString(), QString());  // past the count
    QCOMPARE(model.index(0, 4).data().toString(), QString());  // a filling pair

    // The write dialog opens for the pair's register, and not on a filling pair.
    for (const auto& [cell, caption] : {std::pair{QPoint(3, 1), "000B="},
                                        std::pair{QPoint(4, 0), ""}, std::pair{QPoint(5, 3), ""}}) {
      TModalAnswers::QueueAnswer(false);
      const QPoint at = grid.visualRect(model.index(cell.y(), cell.x())).center();
      QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, at);
      const std::vector<TModalShown> shown = TModalAnswers::TakeShown();
      TModalAnswers::Clear();
      QCOMPARE(shown.size(), std::size_t{*caption ? 1U : 0U});
      if (*caption) QCOMPARE(QString::fromStdString(shown[0].Text), caption);
    }

    // A selection into the filling pairs copies their cells empty.
    grid.setCurrentIndex(model.index(0, 3));
    grid.selectionModel()->select(QItemSelection(model.index(0, 3), model.index(1, 4)),
                                  QItemSelectionModel::ClearAndSelect);
    grid.setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), &grid);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), "010A\t\n010B\t");
    grid.selectionModel()->clearSelection();

    // The echo flashes the register's pair; the filling pairs keep the chequer.
    const QColor own = grid.palette().color(QPalette::Base);
    const QColor skyBlue(colors::SkyBlue.R, colors::SkyBlue.G, colors::SkyBlue.B);
    QCOMPARE(rig.Background(kDefault, 4, 0), skyBlue);
    QCOMPARE(rig.Background(kDefault, 5, 1), own);
    rig.Regs.ShowEcho(0x000B, true);
    rig.Regs.BlinkStep();
    const QColor lime(colors::Lime.R, colors::Lime.G, colors::Lime.B);
    QCOMPARE(rig.Background(kDefault, 2, 1), lime);
    QCOMPARE(rig.Background(kDefault, 3, 1), lime);
    QCOMPARE(rig.Background(kDefault, 4, 1), own);
  }

  // A value over two registers: the second register's value cell is dimmed, in the layout's
  // pairs only.
  void ValuesOverRegistersDimOnlyTheirCells() {
    TRegisterPageRig& rig = *FRig;
    const std::vector<std::string> items = WideFormatItems();
    int f32 = -1;
    for (std::size_t i = 0; i < items.size() && f32 < 0; ++i)
      if (items[i].starts_with("f32")) f32 = static_cast<int>(i);
    QVERIFY(f32 > 0);
    rig.Window.SetItemIndex(TControl::WideFormatBox, f32);
    rig.ShowValues(Registers(0, 10, 0));
    SetWidth(1200);
    const auto& model = *rig.Tabs.Model(kDefault);
    QVERIFY(model.columnCount() > 2);
    QVERIFY(model.IsFollower(1, 1));
    QVERIFY(!model.IsFollower(1, 0));
    for (int column = 2; column < model.columnCount(); ++column)
      for (int row = 0; row < model.rowCount(); ++row)
        QVERIFY(!model.IsFollower(column, row));
  }

  // Resizing changes the columns without a reset of the model, and a poll of unchanged values
  // while the pairs fill the width tells the grid of nothing.
  void FillingCostsNoResetAndNoRepaint() {
    TRegisterPageRig& rig = *FRig;
    rig.ShowValues(Registers(0, 10, 0));
    auto* model = rig.Tabs.Model(kDefault);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::columnsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::columnsRemoved);
    SetWidth(1200);
    SetWidth(900);
    QCOMPARE(resets.size(), 0);
    QVERIFY(inserted.size() >= 1);
    QVERIFY(removed.size() >= 1);
    QTest::qWait(TRegisterTableModel::kChangeNoticeMs + 10);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    rig.Regs.StoreAnswer(Registers(0, 10, 0), 0x03);
    rig.Tick(300);
    rig.Tick(300);
    QTest::qWait(TRegisterTableModel::kChangeNoticeMs + 10);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(resets.size(), 0);
  }

 private:
  void SetWidth(int width) {
    FRig->Window.resize(width, FRig->Window.height());
    QApplication::sendPostedEvents();
    QApplication::processEvents();
  }

  std::unique_ptr<TRegisterPageRig> FRig;
};

VORBEL_GUI_TEST(TestGridWidth)

}  // namespace vorbel::test

#include "test_grid_width.moc"
