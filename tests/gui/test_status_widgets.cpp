// The drawn status widgets, checked on their pixels: the link-state panel of the status bar and
// its panel widths, the link indicator, and the link labels of the bottom bar.
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QTest>

#include "gui/gui_test.h"
#include "gui/link_indicator.h"
#include "gui/link_label.h"
#include "gui/link_status_bar.h"

namespace vorbel::test {

namespace {

int CountPixels(const QImage& image, const QColor& colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == colour) ++count;
    }
  }
  return count;
}

// The rectangles of a widget's paint events.
class TPaintRecorder final : public QObject {
 public:
  explicit TPaintRecorder(QWidget& widget) { widget.installEventFilter(this); }
  QList<QRect> Rects;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) Rects.append(static_cast<QPaintEvent*>(event)->rect());
    return QObject::eventFilter(watched, event);
  }
};

const QColor kGreen(0, 128, 0);
const QColor kMaroon(128, 0, 0);
const QColor kRed(255, 0, 0);

}  // namespace

class TestStatusWidgets : public QObject {
  Q_OBJECT

 private slots:
  void PanelsHaveTheirWidths() {
    TLinkStatusBar bar;
    bar.resize(700, bar.sizeHint().height());
    const int widths[] = {50, 110, 110, 110, 110, 110};
    int left = 0;
    for (int panel = 0; panel < TLinkStatusBar::kPanelCount; ++panel) {
      QCOMPARE(bar.PanelRect(panel), QRect(left, 0, widths[panel], bar.height()));
      left += widths[panel];
    }
    QCOMPARE(bar.PanelRect(6), QRect());
  }

  // Panel 0 as drawn: "online" green, "offline" maroon, filled red only offline and when asked.
  void LinkStatePanelColours_data() {
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("redFill");
    QTest::addColumn<bool>("green");
    QTest::addColumn<bool>("maroon");
    QTest::addColumn<bool>("red");
    QTest::newRow("offline") << false << false << false << true << false;
    QTest::newRow("offline, blink red") << false << true << false << true << true;
    QTest::newRow("online") << true << false << true << false << false;
    QTest::newRow("online ignores the red fill") << true << true << true << false << false;
  }
  void LinkStatePanelColours() {
    QFETCH(bool, online);
    QFETCH(bool, redFill);
    QFETCH(bool, green);
    QFETCH(bool, maroon);
    QFETCH(bool, red);
    TLinkStatusBar bar;
    bar.resize(600, bar.sizeHint().height());
    bar.SetLinkState(online, redFill);
    const QRect panel = bar.PanelRect(0);
    const QImage image = bar.grab(panel).toImage();
    QCOMPARE(CountPixels(image, kGreen) > 0, green);
    QCOMPARE(CountPixels(image, kMaroon) > 0, maroon);
    QCOMPARE(CountPixels(image, kRed) > 0, red);
    // Below the text the panel shows its fill: red while blinking, else the bar's own colour.
    const QColor fill = image.pixelColor(panel.width() - 3, panel.height() - 3);
    QCOMPARE(fill, red ? kRed : bar.palette().color(QPalette::Window));
    // The state stays in its panel.
    const QImage next = bar.grab(bar.PanelRect(1)).toImage();
    QCOMPARE(CountPixels(next, kRed) + CountPixels(next, kMaroon) + CountPixels(next, kGreen), 0);
  }

  void CounterPanelsShowTheirTexts() {
    TLinkStatusBar bar;
    bar.SetPanelText(0, "ignored");
    bar.SetPanelText(3, "TimeOut: 7");
    bar.SetPanelText(6, "ignored");
    QCOMPARE(bar.PanelText(0), "offline");
    QCOMPARE(bar.PanelText(3), "TimeOut: 7");
    QCOMPARE(bar.PanelText(6), QString());
  }

  // The counters change at every exchange: a changed panel is repainted, and only it, but at
  // most once every 50 ms however fast its text changes; the last text is repainted at the end
  // of the pause. A text written again unchanged repaints nothing.
  void CounterPanelsRepaintSpacedOut() {
    TLinkStatusBar bar;
    bar.resize(600, 20);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    TPaintRecorder paints(bar);
    QTest::qWait(2 * TLinkStatusBar::kCounterRepaintMs);
    paints.Rects.clear();

    bar.SetPanelText(2, "Sent: 0");
    QTRY_COMPARE(paints.Rects.size(), 1);
    QVERIFY(bar.PanelRect(2).contains(paints.Rects.front()));

    QElapsedTimer burst;
    burst.start();
    for (int n = 1; n <= 200; ++n) {
      bar.SetPanelText(2, QStringLiteral("Sent: %1").arg(n));
      QCoreApplication::processEvents();
    }
    const qint64 pauses = burst.elapsed() / TLinkStatusBar::kCounterRepaintMs + 2;
    QVERIFY2(paints.Rects.size() <= 1 + pauses, qPrintable(QString::number(paints.Rects.size())));
    const qsizetype duringBurst = paints.Rects.size();
    QTRY_VERIFY(paints.Rects.size() > duringBurst);
    QVERIFY(bar.PanelRect(2).contains(paints.Rects.back()));

    QTest::qWait(2 * TLinkStatusBar::kCounterRepaintMs);
    const qsizetype settled = paints.Rects.size();
    bar.SetPanelText(2, "Sent: 200");
    QTest::qWait(2 * TLinkStatusBar::kCounterRepaintMs);
    QCOMPARE(paints.Rects.size(), settled);
  }

  // The changes of one exchange (queued, sent, answered) are painted together once, at the end
  // of the pause; after it no timer runs until the next change, so the window is not woken for
  // nothing after every exchange.
  void CounterPanelsWakeOnlyForAChange() {
    TLinkStatusBar bar;
    bar.resize(600, 20);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    TPaintRecorder paints(bar);
    QTest::qWait(2 * TLinkStatusBar::kCounterRepaintMs);
    paints.Rects.clear();

    for (const int round : {1, 2}) {
      bar.SetPanelText(1, QStringLiteral("Queued: 1"));
      bar.SetPanelText(2, QStringLiteral("Sent: %1").arg(round));
      bar.SetPanelText(1, QStringLiteral("Queued: 0"));
      QVERIFY(bar.RepaintPause().isActive());
      QTRY_COMPARE(paints.Rects.size(), round);
      QVERIFY(!bar.RepaintPause().isActive());
      QVERIFY(paints.Rects.back().contains(bar.PanelRect(1).united(bar.PanelRect(2))));
    }
  }

  void ReleasedButtonsReportTheirPosition() {
    TLinkStatusBar bar;
    bar.resize(600, 20);
    QList<int> positions;
    connect(&bar, &TLinkStatusBar::MouseReleased, this, [&](int x) { positions.append(x); });
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(50, 5));
    QTest::mouseRelease(&bar, Qt::MiddleButton, Qt::NoModifier, QPoint(51, 5));
    QCOMPARE(positions, (QList<int>{50, 51}));
  }

  void IndicatorIsACircleOfTheLinkColour_data() {
    QTest::addColumn<QColor>("colour");
    QTest::newRow("white") << QColor(Qt::white);
    QTest::newRow("green") << kGreen;
    QTest::newRow("red") << kRed;
  }
  void IndicatorIsACircleOfTheLinkColour() {
    QFETCH(QColor, colour);
    TLinkIndicator indicator;
    indicator.SetColour(colour);
    QCOMPARE(indicator.size(), QSize(21, 21));
    const QImage image = indicator.grab().toImage();
    QCOMPARE(image.pixelColor(10, 10), colour);
    QCOMPARE(image.pixelColor(3, 10), colour);
    // Outlined, and round: the corners lie outside the circle.
    QCOMPARE(image.pixelColor(10, 0).lightness() < 100, true);
    QVERIFY(image.pixelColor(0, 0) != colour || colour == QColor(Qt::white));
    QVERIFY(image.pixelColor(1, 1) != QColor(Qt::black));
  }

  void LinkLabelsShowTheBuildsAddresses_data() {
    QTest::addColumn<bool>("mail");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("link");
    QTest::newRow("no web site") << false << ""
                                 << "";
    QTest::newRow("web site") << false << "www.example.org"
                              << "http://www.example.org";
    QTest::newRow("web site with scheme") << false << "https://example.org/x?a=1&b=2"
                                          << "https://example.org/x?a=1&amp;b=2";
    QTest::newRow("no mailbox") << true << ""
                                << "";
    QTest::newRow("mailbox") << true << "support@example.org"
                             << "mailto:support@example.org";
  }
  void LinkLabelsShowTheBuildsAddresses() {
    QFETCH(bool, mail);
    QFETCH(QString, address);
    QFETCH(QString, link);
    QWidget bar;
    auto* label = new QLabel("old", &bar);
    if (mail)
      ShowMailLink(label, address);
    else
      ShowWebLink(label, address);
    QCOMPARE(label->isHidden(), address.isEmpty());
    if (address.isEmpty()) return;
    QVERIFY2(label->text().contains("href=\"" + link + "\""), qPrintable(label->text()));
    QVERIFY(label->text().contains(">" + address.toHtmlEscaped() + "</a>"));
    QCOMPARE(label->textFormat(), Qt::RichText);
    QVERIFY(label->openExternalLinks());
  }
};

VORBEL_GUI_TEST(TestStatusWidgets)

}  // namespace vorbel::test

#include "test_status_widgets.moc"
