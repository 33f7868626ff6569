// The log view of the console, the error page and the device list: lines with their colours,
// line breaks inside a text, scrolling to the end, whole-line selection and copying, clearing.
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include "gui/gui_test.h"
#include "gui/log_view.h"

namespace vorbel::test {

namespace {

// How many pixels of a line's band are of the colour.
int PixelsInLine(const TLogView& log, const QImage& image, int line, const QColor& colour) {
  const int spacing = log.fontMetrics().lineSpacing();
  int count = 0;
  for (int y = line * spacing; y < (line + 1) * spacing && y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Only an exact match counts, so pixels blended at the edges of a glyph are left out. That
      // is why the test asks for more than 0 and not for a number.
      if (image.pixelColor(x, y) == colour) ++count;
    }
  }
  return count;
}

QPoint LinePoint(const TLogView& log, int line) {
  const int spacing = log.fontMetrics().lineSpacing();
  return {10, line * spacing + spacing / 2};
}

}  // namespace

class TestLogView : public QObject {
  Q_OBJECT

 private slots:
  // The expected lines leave out the "first" line that the test puts before them. An empty text
  // still makes one line, and CR LF counts as one break.
  void LineBreaksMakeLinesOfTheSameColour_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("one line") << "-> 01 03 " << QStringList{"-> 01 03 "};
    QTest::newRow("empty") << "" << QStringList{""};
    QTest::newRow("CR LF") << "Error 2 in function: CreateFileA\r\nCOM9"
                           << QStringList{"Error 2 in function: CreateFileA", "COM9"};
    // A break at the end opens one more line, which is empty: two breaks make three lines, so
    // LineCount is 4 together with "first".
    QTest::newRow("LF and a last break") << "a\nb\n" << QStringList{"a", "b", ""};
    QTest::newRow("Cyrillic") << "Ошибка записи файла!" << QStringList{"Ошибка записи файла!"};
  }
  void LineBreaksMakeLinesOfTheSameColour() {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    TLogView log;
    // A line without a colour before the coloured text shows that the colour does not spread
    // backwards, and shifts the expected lines by one index.
    log.AppendLine("first");
    log.AppendLine(text.toStdString(), QColor(0, 0, 255));
    QCOMPARE(log.LineCount(), lines.size() + 1);
    QCOMPARE(log.LineColour(0), std::nullopt);
    for (int i = 0; i < lines.size(); ++i) {
      QCOMPARE(log.LineText(i + 1), lines[i]);
      QCOMPARE(log.LineColour(i + 1), std::optional<QColor>(QColor(0, 0, 255)));
    }
    // PlainText joins with a single LF whatever break the text had, so the CR of the "CR LF" row
    // does not come back.
    QCOMPARE(log.PlainText(), "first\n" + lines.join('\n'));
  }

  void LinesAreDrawnInTheirColours() {
    TLogView log;
    log.resize(300, 200);
    log.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 12, QFont::Bold));
    log.AppendLine("-> 00 00 00 00", QColor(0, 0, 255));
    log.AppendLine("<- 00 00 00 00", QColor(0, 128, 0));
    log.AppendLine("00 01 02 03 04");
    // The viewport is grabbed and not the log, so that no frame shifts the lines against the bands
    // that PixelsInLine counts in. Grabbing draws the widget without showing it.
    const QImage image = log.viewport()->grab().toImage();
    const QColor blue(0, 0, 255);
    const QColor green(0, 128, 0);
    const QColor text = log.palette().color(QPalette::Text);
    QVERIFY(PixelsInLine(log, image, 0, blue) > 0);
    QCOMPARE(PixelsInLine(log, image, 0, green), 0);
    QVERIFY(PixelsInLine(log, image, 1, green) > 0);
    QCOMPARE(PixelsInLine(log, image, 1, blue), 0);
    QVERIFY(PixelsInLine(log, image, 2, text) > 0);
    // Neither count can be negative, so a sum of 0 means that both are 0.
    QCOMPARE(PixelsInLine(log, image, 2, blue) + PixelsInLine(log, image, 2, green), 0);
  }

  void AppendingScrollsToTheEnd() {
    TLogView log;
    log.resize(300, 100);
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    for (int i = 0; i < 500; ++i)
      log.AppendLine("line " + std::to_string(i));
    QCoreApplication::processEvents();
    QScrollBar* bar = log.verticalScrollBar();
    // Without this the next check could pass with nothing to scroll, when value and maximum are
    // both 0.
    QVERIFY(bar->maximum() > 400);
    QCOMPARE(bar->value(), bar->maximum());
    // The last line is in view, in the lowest whole row.
    const int spacing = log.fontMetrics().lineSpacing();
    // The top of the lowest row that fits whole. With a height of 98 and a spacing of 15 six rows
    // fit, and the last starts at y = 75.
    const int lowestRow = (log.viewport()->height() / spacing - 1) * spacing;
    QCOMPARE(log.LineAt(QPoint(5, lowestRow)), 499);
    bar->setValue(0);
    log.AppendLine("after scrolling up");
    // Appending leaves the bar where it is; the move to the end comes with the next processing of
    // events, even for a reader who had scrolled up.
    QCOMPARE(bar->value(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), bar->maximum());
    // A line wider than the view can be scrolled to, in a fixed-pitch font as in another.
    for (const bool fixed : {true, false}) {
      log.Clear();
      log.setFont(
          QFontDatabase::systemFont(fixed ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont));
      // In UTF-8 each of these characters takes two bytes, so a width worked out from the bytes
      // would not pass.
      const QString wide = QString(100, QChar(0x0416));  // "Ж"
      log.AppendLine(wide.toStdString());
      QCoreApplication::processEvents();
      // The content is the text's advance and 4 pixels more. An advance of 1000 in a viewport 298
      // wide needs a maximum of 1004 - 298 = 706.
      QCOMPARE(log.horizontalScrollBar()->maximum() + log.viewport()->width(),
               log.fontMetrics().horizontalAdvance(wide) + 4);
    }
  }

  // The horizontal bar takes height from the viewport, which raises the vertical maximum after the
  // text is already in. The value has to follow it, or the last line ends up under the bar.
  void TheLastLineStaysInViewWhenTheHorizontalBarAppears() {
    TLogView log;
    log.resize(300, 100);
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    for (int i = 0; i < 50; ++i)
      log.AppendLine("line " + std::to_string(i));
    // Settles the log at its end while the lines still fit the width, so that the wide line alone
    // brings the bar.
    QCoreApplication::processEvents();
    log.AppendLine(std::string(200, 'x'));  // wider than the view: the bar appears
    QCoreApplication::processEvents();
    QVERIFY(log.horizontalScrollBar()->isVisible());
    QCOMPARE(log.verticalScrollBar()->value(), log.verticalScrollBar()->maximum());
  }

  // The keys go where a keyboard gives them: to the widget that the click gave the focus.
  void WholeLinesAreSelectedAndCopied() {
    TLogView log;
    log.resize(300, 200);
    log.show();
    // A window that is not active has no focus widget, and the key clicks below go to the focus
    // widget.
    log.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&log));
    for (const char* line : {"l0", "l1", "l2", "l3", "l4"})
      log.AppendLine(line);
    QCOMPARE(log.SelectedText(), QString());
    QTest::mouseClick(log.viewport(), Qt::LeftButton, Qt::NoModifier, LinePoint(log, 3));
    QCOMPARE(log.SelectedText(), "l3");
    QTest::mouseClick(log.viewport(), Qt::LeftButton, Qt::ShiftModifier, LinePoint(log, 1));
    QCOMPARE(log.SelectedText(), "l1\nl2\nl3");
    QCOMPARE(QApplication::focusWidget(), &log);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), "l1\nl2\nl3");
    // Dragging, and below the last line, which takes the last.
    QTest::mousePress(log.viewport(), Qt::LeftButton, Qt::NoModifier, LinePoint(log, 2));
    // A move names no button as its cause; the held left button stands in the next argument, and
    // that is what makes it a drag.
    QMouseEvent drag(QEvent::MouseMove, QPointF(10, 190),
                     log.viewport()->mapToGlobal(QPointF(10, 190)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(log.viewport(), &drag);
    QTest::mouseRelease(log.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 190));
    QCOMPARE(log.SelectedText(), "l2\nl3\nl4");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(log.SelectedText(), log.PlainText());
  }

  void ClearingEmptiesTheLogAndItsSelection() {
    TLogView log;
    log.resize(300, 100);
    // A line wider than the view, so that the horizontal range has something to lose when the log
    // is cleared.
    log.AppendLine(std::string(400, 'x'));
    log.AppendLine("y");
    // The log is not shown here and cannot have the focus, so keys are sent to it directly.
    QTest::keyClick(&log, Qt::Key_A, Qt::ControlModifier);
    log.Clear();
    QCOMPARE(log.LineCount(), 0);
    QCOMPARE(log.PlainText(), QString());
    QCOMPARE(log.SelectedText(), QString());
    QCOMPARE(log.horizontalScrollBar()->maximum(), 0);
    QCOMPARE(log.LineAt(QPoint(5, 5)), -1);
    // Clicks and copies on an empty log change nothing.
    QTest::mouseClick(log.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::keyClick(&log, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(log.SelectedText(), QString());
    // An index outside the log is allowed and gives an empty text or no colour, both past the end
    // and below 0.
    QCOMPARE(log.LineText(0), QString());
    QCOMPARE(log.LineColour(-1), std::nullopt);
  }
};

VORBEL_GUI_TEST(TestLogView)

}  // namespace vorbel::test

#include "test_log_view.moc"
