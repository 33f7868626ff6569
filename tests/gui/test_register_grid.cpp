// The register grid of the Qt window driven by the register monitor: its layout in rows and
// column pairs, the texts of its cells, the colours it draws (chequer, selection, write-echo
// flash), copying its cells, and the format menu items and buttons kept in step.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <utility>

#include "engine/unit_messages.h"
#include "gui/gui_test.h"
#include "gui/register_page_rig.h"
#include "gui/register_table_model.h"
#include "gui/register_tabs_view.h"

namespace vorbel::test {

namespace {

constexpr TSheetId kDefault = 1;

QColor Rgb(TColor colour) {
  return {colour.R, colour.G, colour.B};
}

// Registers start, start + 1, ... holding value + their offset.
TRegArray Registers(std::uint16_t start, int count, std::uint16_t value) {
  TRegArray values;
  for (int i = 0; i < count; ++i) {
    values.push_back(
        {static_cast<std::uint16_t>(start + i), static_cast<std::uint16_t>(value + i)});
  }
  return values;
}

QString Cell(TRegisterPageRig& rig, TSheetId sheet, int column, int row) {
  const QAbstractItemModel* model = rig.Grid(sheet).model();
  return model->data(model->index(row, column)).toString();
}

void Trigger(TMainWindow& window, const char* action) {
  window.findChild<QAction*>(QLatin1String(action))->trigger();
}

}  // namespace

class TestRegisterGrid : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    TModalAnswers::Clear();
    FRig = std::make_unique<TRegisterPageRig>();
    QVERIFY(FRig->Exposed);
    Trigger(FRig->Window, "Hex2");
    Trigger(FRig->Window, "Hex4");
  }
  void cleanup() {
    FRig.reset();
    TModalAnswers::Clear();
  }

  // Rows that fit the client height at 17 pixels and a grid line each, column pairs for the
  // count, and the column width of the formats, all as the grid shows them.
  void LayoutFollowsHeightCountAndFormats_data() {
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("addrItem");
    QTest::addColumn<QString>("valueItem");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("width");
    QTest::newRow("191 px, 10 registers") << 191 << "10"
                                          << "Hex2"
                                          << "Hex4" << 10 << 2 << 70;
    QTest::newRow("191 px, 11 registers") << 191 << "11"
                                          << "Hex2"
                                          << "Hex4" << 10 << 4 << 70;
    QTest::newRow("one pixel short of 11 rows") << 197 << "21"
                                                << "Dec2"
                                                << "Hex3" << 10 << 6 << 70;
    QTest::newRow("11 rows") << 198 << "21"
                             << "Dec2"
                             << "Dec3" << 11 << 4 << 70;
    QTest::newRow("binary addresses") << 191 << "10"
                                      << "Bin2"
                                      << "Hex4" << 10 << 2 << 110;
    QTest::newRow("binary values") << 191 << "10"
                                   << "Hex2"
                                   << "Bin3" << 10 << 2 << 110;
    QTest::newRow("one row") << 18 << "3"
                             << "Hex2"
                             << "Hex4" << 1 << 6 << 70;
  }
  void LayoutFollowsHeightCountAndFormats() {
    QFETCH(int, height);
    QFETCH(QString, count);
    QFETCH(QString, addrItem);
    QFETCH(QString, valueItem);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, width);
    TRegisterPageRig& rig = *FRig;
    QVERIFY(rig.SetClientHeight(kDefault, height));
    rig.Window.SetText(TControl::CntEdit, count.toStdString());
    Trigger(rig.Window, addrItem.toLatin1().constData());
    Trigger(rig.Window, valueItem.toLatin1().constData());
    rig.Tick(300);

    QTableView& grid = rig.Grid(kDefault);
    QCOMPARE(grid.model()->rowCount(), rows);
    QCOMPARE(grid.model()->columnCount(), columns);
    // The designed widths, widened in proportion where the font's digits are wider than 6 pixels.
    QVERIFY(grid.fontMetrics().height() + 1 <= 17);
    width = TQtRegisterTabsView::FontColumnWidth(grid.fontMetrics(), width);
    for (int column = 0; column < columns; ++column)
      QCOMPARE(grid.columnWidth(column), width + 1);
    for (int row = 0; row < rows; ++row)
      QCOMPARE(grid.rowHeight(row), 18);
    // The cell itself, without its grid line.
    const QRect cell = grid.visualRect(grid.model()->index(0, 0));
    QCOMPARE(cell.size(), QSize(width, 17));
  }

  // A desktop font higher than a row: the rows grow to its line height, so that no text is cut,
  // and the layout counts the rows that fit at that height.
  void RowsGrowToALargeFont() {
    const QFont font = QApplication::font();
    QFont large = font;
    large.setPointSize(28);
    QApplication::setFont(large);
    auto rig = std::make_unique<TRegisterPageRig>();
    QApplication::setFont(font);
    QVERIFY(rig->Exposed);
    QTableView& grid = rig->Grid(kDefault);
    const int textHeight = QFontMetrics(large).height();
    QVERIFY(textHeight > 18);
    // The wide columns of the large font bring the scroll bar, which takes its share.
    rig->SetClientHeight(kDefault, 400);
    rig->Tick(300);
    const int row = textHeight + 1 + 1;  // the text's height and the grid line
    QCOMPARE(grid.rowHeight(0), row);
    QCOMPARE(grid.model()->rowCount(), grid.viewport()->height() / row);
  }

  // 11 registers in 10 rows: the second pair holds register 10 in its first row, the rest of it
  // is empty; the cells show the address and the value in the tab's formats.
  void CellsShowTheRegistersPairByPair() {
    TRegisterPageRig& rig = *FRig;
    QVERIFY(rig.SetClientHeight(kDefault, 191));
    rig.Window.SetText(TControl::AddrEdit, "10");
    rig.Window.SetText(TControl::CntEdit, "11");
    rig.ShowValues(Registers(0x10, 11, 0xFFF0));
    QCOMPARE(Cell(rig, kDefault, 0, 0), "0010");
    QCOMPARE(Cell(rig, kDefault, 1, 0), "FFF0");
    QCOMPARE(Cell(rig, kDefault, 0, 9), "0019");
    QCOMPARE(Cell(rig, kDefault, 1, 9), "FFF9");
    QCOMPARE(Cell(rig, kDefault, 2, 0), "001A");
    QCOMPARE(Cell(rig, kDefault, 3, 0), "FFFA");
    for (int row = 1; row < 10; ++row) {
      QCOMPARE(Cell(rig, kDefault, 2, row), "");
      QCOMPARE(Cell(rig, kDefault, 3, row), "");
    }
    // A format change lays the grid out again at once, without a poll.
    Trigger(rig.Window, "Dec2");
    Trigger(rig.Window, "Hex3");
    QCOMPARE(Cell(rig, kDefault, 0, 0), "16");
    QCOMPARE(Cell(rig, kDefault, 1, 0), "-16");
    Trigger(rig.Window, "Bin3");
    QCOMPARE(Cell(rig, kDefault, 1, 0), "1111111111110000");
    QCOMPARE(rig.Grid(kDefault).columnWidth(0),
             TQtRegisterTabsView::FontColumnWidth(rig.Grid(kDefault).fontMetrics(), 110) + 1);
  }

  // The value 8000h in each value format, chosen in the menu and with the buttons; the other
  // control of the same number follows.
  void ValueFormatsFromMenuAndButtons_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("menu Bin") << "Bin3"
                              << "Bin3"
                              << "SpeedButton7"
                              << "1000000000000000";
    QTest::newRow("menu Word") << "Dec3"
                               << "Dec3"
                               << "SpeedButton8"
                               << "32768";
    QTest::newRow("menu Int") << "Hex3"
                              << "Hex3"
                              << "SpeedButton9"
                              << "-32768";
    QTest::newRow("menu Hex") << "Hex4"
                              << "Hex4"
                              << "SpeedButton10"
                              << "8000";
    QTest::newRow("button binary") << "SpeedButton7"
                                   << "Bin3"
                                   << "SpeedButton7"
                                   << "1000000000000000";
    QTest::newRow("button word") << "SpeedButton8"
                                 << "Dec3"
                                 << "SpeedButton8"
                                 << "32768";
    QTest::newRow("button integer") << "SpeedButton9"
                                    << "Hex3"
                                    << "SpeedButton9"
                                    << "-32768";
    QTest::newRow("button hex") << "SpeedButton10"
                                << "Hex4"
                                << "SpeedButton10"
                                << "8000";
  }
  void ValueFormatsFromMenuAndButtons() {
    QFETCH(QString, control);
    QFETCH(QString, item);
    QFETCH(QString, button);
    QFETCH(QString, text);
    TRegisterPageRig& rig = *FRig;
    QVERIFY(rig.SetClientHeight(kDefault, 191));
    rig.ShowValues({{0, 0x8000}});
    // Start from a format that none of the rows has.
    rig.Window.findChild<QToolButton*>("SpeedButton8")->click();
    if (control == "SpeedButton8") rig.Window.findChild<QToolButton*>("SpeedButton7")->click();
    rig.Events.Take();

    const QByteArray name = control.toLatin1();
    if (control.startsWith("SpeedButton"))
      rig.Window.findChild<QToolButton*>(name.constData())->click();
    else
      Trigger(rig.Window, name.constData());
    QCOMPARE(Cell(rig, kDefault, 1, 0), text);
    QVERIFY(rig.Window.findChild<QAction*>(item.toLatin1().constData())->isChecked());
    QVERIFY(rig.Window.findChild<QToolButton*>(button.toLatin1().constData())->isChecked());
    // Putting the other control in step ran no handler of its own: one click, one handler.
    QCOMPARE(rig.Events.Take().size(), std::size_t{1});
  }

  // Register pairs alternate like a chequer board; a selected cell has the selected form of its
  // colour, the grid's own colour turning light grey.
  void ChequerAndSelectedColours() {
    TRegisterPageRig& rig = *FRig;
    QVERIFY(rig.SetClientHeight(kDefault, 191));
    rig.Window.SetText(TControl::CntEdit, "20");
    rig.ShowValues(Registers(0, 20, 0));
    const QColor own = rig.Grid(kDefault).palette().color(QPalette::Base);
    const QColor skyBlue = Rgb(colors::SkyBlue);
    QCOMPARE(rig.Background(kDefault, 0, 0), skyBlue);
    QCOMPARE(rig.Background(kDefault, 1, 0), skyBlue);
    QCOMPARE(rig.Background(kDefault, 0, 1), own);
    QCOMPARE(rig.Background(kDefault, 1, 1), own);
    QCOMPARE(rig.Background(kDefault, 2, 0), own);
    QCOMPARE(rig.Background(kDefault, 3, 1), skyBlue);

    QTableView& grid = rig.Grid(kDefault);
    const QAbstractItemModel& model = *grid.model();
    grid.selectionModel()->select(QItemSelection(model.index(0, 0), model.index(1, 1)),
                                  QItemSelectionModel::ClearAndSelect);
    QCOMPARE(rig.Background(kDefault, 0, 0), QColor(208, 176, 128));
    QCOMPARE(rig.Background(kDefault, 1, 1), QColor(240, 240, 240));
    QCOMPARE(rig.Background(kDefault, 2, 0), own);
  }

  // The text in black from 2 pixels right of and below the cell's corner, inside the cell: the
  // column is as wide as sixteen binary digits need in the grid's font.
  void TextIsBlackInsideItsCell() {
    TRegisterPageRig& rig = *FRig;
    QVERIFY(rig.SetClientHeight(kDefault, 191));
    Trigger(rig.Window, "Bin2");
    rig.ShowValues({{0, 0}});
    QTableView& grid = rig.Grid(kDefault);
    const QRect cell = grid.visualRect(grid.model()->index(0, 0));
    const QImage image = grid.viewport()->grab().toImage();
    const QColor skyBlue = Rgb(colors::SkyBlue);
    QRect ink;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
      for (int x = cell.left(); x <= cell.right(); ++x) {
        if (image.pixelColor(x, y) != skyBlue) ink = ink.united(QRect(x, y, 1, 1));
      }
    }
    QVERIFY(!ink.isEmpty());
    QVERIFY(ink.left() >= cell.left() + 2 && ink.left() <= cell.left() + 4);
    QVERIFY(ink.top() >= cell.top() + 2 && ink.top() <= cell.top() + 6);
    QVERIFY(ink.right() < cell.right());
    QVERIFY(ink.right() >=
            cell.left() + grid.fontMetrics().horizontalAdvance("0000000000000000") - 2);
    int black = 0;
    for (int y = ink.top(); y <= ink.bottom(); ++y) {
      for (int x = ink.left(); x <= ink.right(); ++x)
        black += image.pixelColor(x, y) == QColor(Qt::black) ? 1 : 0;
    }
    QVERIFY(black > 0);
    // The grid line right of the cell is the same colour all the way down: no text on it.
    const QColor line = image.pixelColor(cell.right() + 1, cell.bottom());
    QVERIFY(line != skyBlue);
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      QCOMPARE(image.pixelColor(cell.right() + 1, y), line);
  }

  // A poll whose reads are dropped with the link: the values stay, greyed, and the tab's tool tip
  // says why.
  void StaleValuesAreGreyedWithTheReasonOnTheTab() {
    TRegisterPageRig& rig = *FRig;
    QVERIFY(rig.SetClientHeight(kDefault, 191));
    rig.ShowValues({{0, 0x1234}});
    const auto inkOf = [&rig] {
      QTableView& grid = rig.Grid(kDefault);
      const QImage image =
          grid.viewport()->grab(grid.visualRect(grid.model()->index(0, 1))).toImage();
      int black = 0;
      int grey = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          black += image.pixelColor(x, y) == QColor(Qt::black) ? 1 : 0;
          grey += image.pixelColor(x, y) == QColor(128, 128, 128) ? 1 : 0;
        }
      }
      return std::pair{black, grey};
    };
    QVERIFY(inkOf().first > 0);
    rig.Que.Clear();
    QTRY_VERIFY(inkOf().first == 0 && inkOf().second > 0);
    QCOMPARE(rig.TabControl().tabToolTip(0).toStdString(), MessageText(msg::StaleLinkLost));
  }

  // Writing register 5 of a tab at 0 with 10 rows flashes pair 0, row 5 twice at the blink
  // steps, lime for a matching echo and red for another value, selected or not.
  void EchoFlashesTheRegistersCells_data() {
    QTest::addColumn<bool>("matched");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QColor>("flash");
    QTest::newRow("matched") << true << false << Rgb(colors::Lime);
    QTest::newRow("another value") << false << false << Rgb(colors::Red);
    QTest::newRow("matched, selected") << true << true << QColor(240, 128, 240);
    QTest::newRow("another value, selected") << false << true << QColor(128, 240, 240);
  }
  void EchoFlashesTheRegistersCells() {
    QFETCH(bool, matched);
    QFETCH(bool, selected);
    QFETCH(QColor, flash);
    TRegisterPageRig& rig = *FRig;
    QVERIFY(rig.SetClientHeight(kDefault, 191));
    rig.ShowValues(Registers(0, 10, 0));
    QTableView& grid = rig.Grid(kDefault);
    if (selected) {
      grid.selectionModel()->select(
          QItemSelection(grid.model()->index(5, 0), grid.model()->index(5, 1)),
          QItemSelectionModel::ClearAndSelect);
    }
    const QColor normal = rig.Background(kDefault, 0, 5);
    rig.Regs.ShowEcho(5, matched);
    QCOMPARE(rig.Background(kDefault, 0, 5), normal);
    const QColor steps[] = {flash, normal, flash, normal, normal};
    for (const QColor& expected : steps) {
      rig.Regs.BlinkStep();
      QCOMPARE(rig.Background(kDefault, 0, 5), expected);
      QCOMPARE(rig.Background(kDefault, 1, 5), expected);
      QCOMPARE(rig.Background(kDefault, 0, 4), rig.Background(kDefault, 0, 6));
    }
  }

  // A blink step asks the grid for a repaint, which comes with the next turn of the event loop.
  void BlinkStepRepaintsTheGrid() {
    TRegisterPageRig& rig = *FRig;
    QVERIFY(rig.SetClientHeight(kDefault, 191));
    rig.ShowValues(Registers(0, 10, 0));
    QApplication::processEvents();
    auto& model = *qobject_cast<TRegisterTableModel*>(rig.Grid(kDefault).model());
    const std::int64_t before = model.DataCalls();
    rig.Regs.ShowEcho(3, true);
    rig.Regs.BlinkStep();
    QTRY_VERIFY(model.DataCalls() > before);
  }

  // "Копировать": each cell as a blank and its text padded to 16, each row ended by CR LF.
  void CopyingTheSelection_data() {
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QString>("text");
    const QString pad(12, ' ');
    QTest::newRow("two cells of a row")
        << QPoint(0, 5) << QPoint(1, 5) << " 0005" + pad + " 0102" + pad + "\r\n";
    QTest::newRow("a block") << QPoint(0, 0) << QPoint(1, 1)
                             << " 0000" + pad + " 00FD" + pad + "\r\n" + " 0001" + pad + " 00FE" +
                                    pad + "\r\n";
    QTest::newRow("one cell") << QPoint(1, 9) << QPoint(1, 9) << " 0106" + pad + "\r\n";
  }
  void CopyingTheSelection() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QString, text);
    TRegisterPageRig& rig = *FRig;
    QVERIFY(rig.SetClientHeight(kDefault, 191));
    rig.ShowValues(Registers(0, 10, 0x00FD));
    // The operator selects from one cell to another with the mouse and shift.
    QTableView& grid = rig.Grid(kDefault);
    const auto centre = [&](QPoint cell) {
      return grid.visualRect(grid.model()->index(cell.y(), cell.x())).center();
    };
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, centre(from));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(to));
    // A poll in between fills the same layout again and keeps the selection.
    rig.Tick(300);
    Trigger(rig.Window, "N3");
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
  }

  // Without a selected block the current cell is copied.
  void CopyingTheCurrentCell() {
    TRegisterPageRig& rig = *FRig;
    QVERIFY(rig.SetClientHeight(kDefault, 191));
    rig.ShowValues(Registers(0, 10, 0x00FD));
    QTableView& grid = rig.Grid(kDefault);
    grid.setCurrentIndex(grid.model()->index(2, 1));
    grid.selectionModel()->clearSelection();
    Trigger(rig.Window, "N3");
    QCOMPARE(QGuiApplication::clipboard()->text(), " 00FF" + QString(12, ' ') + "\r\n");
  }

  // A tab of 65535 registers: a poll asks for no cell, a repaint asks for the cells on the
  // screen, once each, and a tab that is not shown asks for nothing and, with its values
  // unchanged, notifies nothing.
  void LargeTabCostsOnlyWhatIsShown() {
    TRegisterPageRig& rig = *FRig;
    QVERIFY(rig.SetClientHeight(kDefault, 191));
    rig.Window.SetText(TControl::CntEdit, "65535");
    rig.ShowValues(Registers(0, 65535, 0));
    QTableView& grid = rig.Grid(kDefault);
    QCOMPARE(grid.model()->columnCount(), 2 * 6554);
    auto& model = *qobject_cast<TRegisterTableModel*>(grid.model());
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    grid.viewport()->repaint();

    const std::int64_t before = model.DataCalls();
    rig.Tick(300);
    QCOMPARE(model.DataCalls(), before);
    QVERIFY(resets.size() + changes.size() <= 1);
    grid.viewport()->repaint();
    const std::int64_t drawn = model.DataCalls() - before;
    const int rows = grid.model()->rowCount();
    const int columns = grid.viewport()->width() / grid.columnWidth(0) + 1;
    QVERIFY2(drawn > rows * (columns - 1) && drawn <= rows * columns,
             qPrintable(QString::number(drawn)));

    Trigger(rig.Window, "N4");
    QApplication::processEvents();
    const std::int64_t hidden = model.DataCalls();
    const qsizetype notices = resets.size() + changes.size();
    rig.Tick(300);
    QApplication::processEvents();
    QCOMPARE(model.DataCalls(), hidden);
    QCOMPARE(resets.size() + changes.size(), notices);
  }

  // With the layout and formats kept, a poll notifies the block of cells whose texts changed:
  // one cell pair for one register, the column pairs from the first change to the last for
  // several, nothing when no value changed; a format notifies every cell. The cells' data follow
  // each filling at once, the notices come at most every 20 ms, those of fillings in between
  // together at the end of the pause.
  void PollNotifiesTheChangedCells() {
    TRegisterPageRig& rig = *FRig;
    QVERIFY(rig.SetClientHeight(kDefault, 191));
    rig.Window.SetText(TControl::CntEdit, "40");
    rig.ShowValues(Registers(0, 40, 0));
    // The horizontal scroll bar that comes with the columns takes a row; the layout settles
    // once the grid has been laid out with it.
    for (int settle = 0; settle < 3; ++settle) {
      QApplication::processEvents();
      rig.Tick(300);
    }
    auto& model = *qobject_cast<TRegisterTableModel*>(rig.Grid(kDefault).model());
    const int rows = model.rowCount();
    QVERIFY(rows > 2);
    QTest::qWait(2 * TRegisterTableModel::kChangeNoticeMs);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    const auto notified = [&](int at) {
      const QModelIndex from = changes.at(at).at(0).toModelIndex();
      const QModelIndex to = changes.at(at).at(1).toModelIndex();
      return QRect(QPoint(from.column(), from.row()), QPoint(to.column(), to.row()));
    };

    rig.Tick(300);
    QCOMPARE(changes.size(), 0);

    // The second row of the second column pair.
    const auto second = static_cast<std::uint16_t>(rows + 1);
    rig.Regs.StoreAnswer({{second, 0x77}}, 0x03);
    rig.Tick(300);
    QCOMPARE(Cell(rig, kDefault, 3, 1), QString("0077"));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(notified(0), QRect(QPoint(2, 1), QPoint(3, 1)));

    // A register of the first and one of the third column pair.
    rig.Regs.StoreAnswer({{1, 0x55}, {static_cast<std::uint16_t>(2 * rows), 0x66}}, 0x03);
    rig.Tick(300);
    QCOMPARE(Cell(rig, kDefault, 1, 1), QString("0055"));
    QCOMPARE(changes.size(), 1);
    QTRY_COMPARE(changes.size(), 2);
    QCOMPARE(notified(1), QRect(QPoint(0, 0), QPoint(5, rows - 1)));

    Trigger(rig.Window, "Dec3");
    QTRY_COMPARE(changes.size(), 3);
    QCOMPARE(notified(2), QRect(QPoint(0, 0), QPoint(model.columnCount() - 1, rows - 1)));
    QCOMPARE(resets.size(), 0);
  }

 private:
  std::unique_ptr<TRegisterPageRig> FRig;
};

VORBEL_GUI_TEST(TestRegisterGrid)

}  // namespace vorbel::test

#include "test_register_grid.moc"
