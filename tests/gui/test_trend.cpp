// The trend window in the whole program: cells picked from the grid become series that come back
// at the next start; a minute of polls of three registers drawn and saved as a picture in the
// build folder; zoom, pan, pause and the cursor; the exports of the view.
#include <QAction>
#include <QDir>
#include <QImage>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>
#include <bit>
#include <cmath>

#include "gui_test.h"
#include "program_rig.h"

namespace vorbel::test {
namespace {

constexpr std::int64_t kStart = 1'798'221'720'000;  // 2026-12-25T18:02:00Z
constexpr int kPollMs = 100;

class TestTrend : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    FRig = std::make_unique<TProgramRig>();
    QVERIFY(FRig->Valid());
    QVERIFY(FRig->Start());
    FNow = kStart;
    Regs().UnixClockMs = [this] { return FNow; };
  }
  void cleanup() {
    QCOMPARE(FRig->UnexpectedBoxes(), QStringList{});
    FRig.reset();
  }

  // The register under the grid's current cell, in its tab's format; the series are kept.
  void PickedCellsBecomeSeriesAndComeBackAtTheNextStart() {
    auto* grid = FRig->Find<QTableView>("RegistryGrid");
    QVERIFY(grid);
    Regs().RefreshGrid();
    grid->setCurrentIndex(grid->model()->index(3, 1));  // row 3 of the first pair: register 3
    QAction* add = FRig->Program().Trend().AddAction();
    QVERIFY(add);
    add->trigger();
    QVERIFY(FRig->Program().Trend().isVisible());
    add->trigger();                                     // not twice
    grid->setCurrentIndex(grid->model()->index(5, 0));  // the address cell names it too
    add->trigger();
    const std::vector<TTrendSource> picked{{3, 3, TValFormat::vfHex, {}, false, 1.0},
                                           {3, 5, TValFormat::vfHex, {}, false, 1.0}};
    QVERIFY(FRig->Program().Trend().Set().Sources() == picked);

    FRig->Close();
    QVERIFY(FRig->Start());
    QVERIFY(FRig->Program().Trend().Set().Sources() == picked);
    FRig->Program().Trend().RemoveSeries(0);
    FRig->Close();
    QVERIFY(FRig->Start());
    QCOMPARE(FRig->Program().Trend().Set().Sources().size(), std::size_t{1});
  }

  // A minute of polls every 100 ms through the register monitor's answer path: a sine, a slow
  // drift and a value that drops to 0 for ten seconds, each in its format.
  void AMinuteOfPollsOfThreeSeriesIsSavedAsAPicture() {
    TTrendWindow& trend = Trend();
    trend.AddSeries({3, 0, TValFormat::vfInt, {}, false, 1.0});
    trend.AddSeries({3, 1, TValFormat::vfWord, {}, false, 0.1});
    trend.AddSeries({4, 2, {}, {TWideKind::wkF32, TByteOrder::boABCD}, false, 1.0});
    trend.resize(900, 420);
    QVERIFY(QTest::qWaitForWindowExposed(&trend));
    for (int poll = 0; poll <= 60'000 / kPollMs; ++poll, FNow += kPollMs) {
      const double t = poll * kPollMs / 1000.0;
      const auto sine = static_cast<std::int16_t>(std::lround(800 * std::sin(t / 3)));
      const auto drift = static_cast<std::uint16_t>(5000 + poll * 3);
      Regs().StoreAnswer({{0, static_cast<std::uint16_t>(sine)}, {1, drift}}, 3);
      const float level = t >= 30 && t < 40 ? 0.0F : 650.0F + static_cast<float>(poll % 7);
      const auto bits = std::bit_cast<std::uint32_t>(level);
      Regs().StoreAnswer({{2, static_cast<std::uint16_t>(bits >> 16)},
                          {3, static_cast<std::uint16_t>(bits & 0xFFFF)}},
                         4);
    }
    FNow -= kPollMs;
    for (const auto& series : trend.Set().Series())
      QCOMPARE(series->Size(), std::size_t{601});
    trend.View().SetCursorMs(kStart + 35'000);  // in the drop-out
    const QString name =
        QDir(QStringLiteral(VORBEL_GUI_PICTURES)).filePath("trend_three_series.png");
    QVERIFY(trend.View().SavePng(name));
    const QImage picture(name);
    QCOMPARE(picture.size(), trend.View().size());
    // Each series' colour is drawn: the three colours of the first three series.
    for (const QRgb colour : {qRgb(31, 119, 180), qRgb(214, 39, 40), qRgb(44, 160, 44)}) {
      int pixels = 0;
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
          pixels += picture.pixel(x, y) == colour;
      QVERIFY2(pixels > 200, qPrintable(QString::number(pixels)));
    }
    const QString csv = trend.View().ViewCsv();
    QCOMPARE(csv.count(QStringLiteral("\r\n")), 1 + 3 * 601);
    QVERIFY(csv.contains(QStringLiteral("2026-12-25T18:02:35.000Z,04:0002 f32-abcd,0\r\n")));
    QVERIFY(csv.contains(QStringLiteral("2026-12-25T18:03:00.000Z,03:0001 word \u00D70.1,")));
    const QString file = QString::fromStdString(FRig->File("trend.csv"));
    QVERIFY(trend.View().SaveCsv(file));
    QCOMPARE(FRig->ReadFile(file.toStdString()), csv.toUtf8());
  }

  void ZoomPanPauseAndTheCursor() {
    TTrendWindow& trend = Trend();
    TTrendView& view = trend.View();
    trend.resize(800, 400);
    trend.show();
    QVERIFY(QTest::qWaitForWindowExposed(&trend));
    QCOMPARE(view.ViewTo(), FNow);
    FNow += 1000;
    QCOMPARE(view.ViewTo(), FNow);  // live: the axis follows the clock

    const QPointF middle(view.width() / 2.0, view.height() / 2.0);
    QWheelEvent zoomIn(middle, view.mapToGlobal(middle), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &zoomIn);
    QCOMPARE(view.SpanMs(), TTrendView::kDefaultSpanMs * 4 / 5);

    QTest::mousePress(&view, Qt::LeftButton, {}, middle.toPoint());
    QVERIFY(view.Paused());
    const std::int64_t held = view.ViewTo();
    FNow += 5000;
    QCOMPARE(view.ViewTo(), held);  // paused: the view stays
    QTest::mouseMove(&view, middle.toPoint() + QPoint(100, 0));
    QVERIFY(view.ViewTo() < held);  // dragged right: earlier times come into view
    QTest::mouseRelease(&view, Qt::LeftButton, {}, middle.toPoint() + QPoint(100, 0));
    QTest::mouseDClick(&view, Qt::LeftButton, {}, middle.toPoint());
    QVERIFY(!view.Paused());
    QCOMPARE(view.ViewTo(), FNow);
  }

 private:
  TQRegsClass& Regs() { return FRig->Program().Form().Registers(); }
  TTrendWindow& Trend() { return FRig->Program().Trend(); }

  std::unique_ptr<TProgramRig> FRig;
  std::int64_t FNow = kStart;
};

}  // namespace

VORBEL_GUI_TEST(TestTrend)

}  // namespace vorbel::test

#include "test_trend.moc"
