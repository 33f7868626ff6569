/*
 * Keeps log lines in a deque and paints the stretch that the scroll bars point at: the vertical
 * bar counts lines, the horizontal one pixels. An append stores its lines at once, but the new
 * ranges, the scroll to the end and the repaint follow in one queued call. FWidest sizes the
 * horizontal range and grows as lines arrive, so a font change has to measure the stored lines
 * again. The selection is a pair of line indices that mouse and keys set, painting and copying
 * read, and Clear() resets along with the lines.
 */
#include "gui/log_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <optional>

#include "gui/readable_colours.h"

namespace vorbel {

namespace {
constexpr int kTextMargin = 2;  // pixels left of every line
}

TLogView::TLogView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  verticalScrollBar()->setSingleStep(1);
  MeasureFont();
}

void TLogView::AppendLine(std::string_view text, std::optional<QColor> colour) {
  // "a\r\nb" gives the lines "a" and "b", "a\n" gives "a" and an empty line, and an empty text
  // adds one empty line. The npos test must come before remove_prefix: npos + 1 wraps to 0, which
  // would remove nothing and loop forever.
  for (;;) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    AddLine(line, colour);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  ScheduleRefresh();
}

// One refresh per turn of the event loop for any number of new lines: a burst of lines then
// costs one scroll-bar update and one repaint, not one per line.
void TLogView::ScheduleRefresh() {
  if (FRefreshPending) return;
  FRefreshPending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared first, so that a line added after this point queues a refresh of its own. The
        // range is set before the scroll because ScrollToEnd() goes to the maximum that
        // UpdateScrollBars() computes.
        FRefreshPending = false;
        UpdateScrollBars();
        ScrollToEnd();
        viewport()->update();
      },
      Qt::QueuedConnection);
}

void TLogView::AddLine(std::string_view text, std::optional<QColor> colour) {
  TLine& line = FLines.emplace_back();
  line.Text.assign(text);
  if (colour) {
    // rgb() drops the alpha value. The flag marks a coloured line, so no QRgb value has to stand
    // for "no colour".
    line.Colour = colour->rgb();
    line.Coloured = true;
  }
  FWidest = std::max(FWidest, LineWidth(line.Text));
}

int TLogView::LineWidth(const std::string& text) const {
  if (FFixedAdvance <= 0) return fontMetrics().horizontalAdvance(QString::fromStdString(text));
  // A fixed-pitch font needs no shaping: every character is one advance wide. UTF-8 continuation
  // bytes start no character.
  const auto characters = std::count_if(text.begin(), text.end(), [](char byte) {
    // "é" is the bytes C3 A9: C3 & C0 is C0 and counts, A9 & C0 is 80 and does not, so the two
    // bytes make one character.
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  });
  return static_cast<int>(std::ceil(static_cast<qreal>(characters) * FFixedAdvance));
}

void TLogView::MeasureFont() {
  FFixedAdvance = QFontInfo(font()).fixedPitch()
                      ? QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0'))
                      : 0;
  // Starts again from 0, since the maximum could otherwise not shrink when the new font is
  // narrower.
  FWidest = 0;
  for (const TLine& line : FLines)
    FWidest = std::max(FWidest, LineWidth(line.Text));
}

void TLogView::Clear() {
  FLines.clear();
  FLines.shrink_to_fit();
  FWidest = 0;
  // The old indices would point at lines that are gone; the mouse handlers also take -1 as the
  // sign that there may be no line to select.
  FAnchor = FCursor = -1;
  UpdateScrollBars();
  viewport()->update();
}

QString TLogView::LineText(int line) const {
  if (line < 0 || line >= LineCount()) return {};
  return QString::fromStdString(FLines[static_cast<std::size_t>(line)].Text);
}

std::optional<QColor> TLogView::LineColour(int line) const {
  if (line < 0 || line >= LineCount()) return std::nullopt;
  const TLine& entry = FLines[static_cast<std::size_t>(line)];
  if (!entry.Coloured) return std::nullopt;
  return QColor(entry.Colour);
}

QString TLogView::PlainText() const {
  QStringList lines;
  lines.reserve(LineCount());
  for (const TLine& line : FLines)
    lines.append(QString::fromStdString(line.Text));
  return lines.join(QLatin1Char('\n'));
}

QString TLogView::SelectedText() const {
  if (FAnchor < 0) return {};
  QStringList lines;
  for (int line = std::min(FAnchor, FCursor); line <= std::max(FAnchor, FCursor); ++line)
    lines.append(LineText(line));
  return lines.join(QLatin1Char('\n'));
}

int TLogView::LineAt(const QPoint& point) const {
  // Division truncates towards zero, so without this test a point 5 pixels above the viewport
  // would count as the first line in view.
  if (point.y() < 0) return -1;
  const int line = verticalScrollBar()->value() + point.y() / fontMetrics().lineSpacing();
  return line < LineCount() ? line : -1;
}

QString TLogView::ToolTipAt(const QPoint& point) const {
  const int line = LineAt(point);
  // An empty std::function throws when called, so a view without a hint stops here.
  if (!LineHint || line < 0) return {};
  return QString::fromStdString(LineHint(FLines[static_cast<std::size_t>(line)].Text));
}

bool TLogView::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QAbstractScrollArea::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const QString tip = ToolTipAt(help->pos());
  if (tip.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(help->globalPos(), tip, viewport());
  return true;
}

// Needs at least one line, as std::clamp is undefined when the upper bound is -1. A press checks
// for an empty log first, and a move checks FAnchor, which Clear() resets.
int TLogView::ClampedLine(const QPoint& point) const {
  const int line = verticalScrollBar()->value() + point.y() / fontMetrics().lineSpacing();
  return std::clamp(line, 0, LineCount() - 1);
}

void TLogView::UpdateScrollBars() {
  const int visible = std::max(1, viewport()->height() / fontMetrics().lineSpacing());
  verticalScrollBar()->setPageStep(visible);
  verticalScrollBar()->setRange(0, std::max(0, LineCount() - visible));
  const int width = viewport()->width();
  horizontalScrollBar()->setPageStep(width);
  horizontalScrollBar()->setSingleStep(fontMetrics().averageCharWidth());
  horizontalScrollBar()->setRange(0, std::max(0, FWidest + 2 * kTextMargin - width));
}

void TLogView::ScrollToEnd() {
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TLogView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const int spacing = fontMetrics().lineSpacing();
  const int ascent = fontMetrics().ascent();
  const int first = verticalScrollBar()->value();
  // Takes in the line cut off at the bottom edge. In an empty log this is -1 and the loop does not
  // run.
  const int last = std::min(LineCount() - 1, first + viewport()->height() / spacing);
  const int left = kTextMargin - horizontalScrollBar()->value();
  const int selFirst = std::min(FAnchor, FCursor);
  const int selLast = std::max(FAnchor, FCursor);
  const QColor text = palette().color(QPalette::Text);
  // The console's colours (blue requests, green answers) were chosen for a light page; on a dark
  // one they are lightened, each once per paint.
  const QColor page = viewport()->palette().color(viewport()->backgroundRole());
  // Only the last colour is remembered, which serves runs of lines in one colour; the empty
  // optional makes the first lookup compute even for colour 0.
  std::optional<QColor> lastInk;
  QRgb lastColour = 0;
  const auto readable = [&](QRgb colour) {
    if (!lastInk || colour != lastColour) {
      lastColour = colour;
      lastInk = ReadableOn(QColor(colour), page);
    }
    return *lastInk;
  };
  for (int line = first; line <= last; ++line) {
    const TLine& entry = FLines[static_cast<std::size_t>(line)];
    const int top = (line - first) * spacing;
    const bool selected = FAnchor >= 0 && line >= selFirst && line <= selLast;
    if (selected) {
      painter.fillRect(0, top, viewport()->width(), spacing, palette().highlight());
      painter.setPen(palette().color(QPalette::HighlightedText));
    } else {
      painter.setPen(entry.Coloured ? readable(entry.Colour) : text);
    }
    // drawText takes the baseline, not the top of the line, hence the ascent.
    painter.drawText(left, top + ascent, QString::fromStdString(entry.Text));
  }
}

void TLogView::resizeEvent(QResizeEvent* event) {
  // A horizontal scroll bar that appears shrinks the viewport; a view that showed the last line
  // keeps showing it.
  const bool atEnd = verticalScrollBar()->value() == verticalScrollBar()->maximum();
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
  if (atEnd) ScrollToEnd();
}

void TLogView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || FLines.empty()) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  const int line = ClampedLine(event->position().toPoint());
  // Shift keeps the anchor: after a click on 3, Shift with 7 selects 3 to 7, and Shift with 1 then
  // selects 1 to 3.
  if (!(event->modifiers() & Qt::ShiftModifier) || FAnchor < 0) FAnchor = line;
  FCursor = line;
  viewport()->update();
}

void TLogView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || FAnchor < 0) return;
  const QPoint point = event->position().toPoint();
  // Dragging past an edge scrolls one line per move.
  if (point.y() < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  if (point.y() >= viewport()->height())
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  // Read after the scroll step, so the selection reaches the line that has just come into view.
  FCursor = ClampedLine(point);
  viewport()->update();
}

void TLogView::mouseReleaseEvent(QMouseEvent* event) {
  // The release ends the drag that a press on a line began.
  if (event->button() == Qt::LeftButton && FAnchor >= 0) return;
  QAbstractScrollArea::mouseReleaseEvent(event);
}

void TLogView::keyPressEvent(QKeyEvent* event) {
  if (event == QKeySequence::Copy) {
    // Without a selection the key is still consumed and the clipboard keeps its contents.
    if (FAnchor >= 0) QApplication::clipboard()->setText(SelectedText());
    return;
  }
  if (event == QKeySequence::SelectAll) {
    if (!FLines.empty()) {
      FAnchor = 0;
      FCursor = LineCount() - 1;
      viewport()->update();
    }
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void TLogView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() != QEvent::FontChange) return;
  MeasureFont();
  UpdateScrollBars();
}

}  // namespace vorbel
