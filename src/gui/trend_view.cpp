/*
 * Draws time series into a widget or an image, and turns wheel and mouse input into changes of the
 * time range in view. That range is FSpanMs back from an end, which is the clock's present value
 * while live and the held FPausedEnd while paused. Render reduces each series to pixel columns,
 * takes the value range from them and paints grid, lines, cursor and legend in that order. It also
 * leaves the plot rectangle in FLastPlot, through which the mouse handlers turn positions into
 * times. The CSV export reads the series' own points instead of the columns.
 */
#include "gui/trend_view.h"

#include <QDateTime>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "gui/message_text.h"
#include "gui/readable_colours.h"
#include "registers/csv_rows.h"

namespace vorbel {

namespace {

constexpr int kLeftMargin = 64;   // the value labels
constexpr int kRightMargin = 30;  // half a time label
constexpr int kTopMargin = 8;
constexpr int kBottomMargin = 24;  // the time labels
constexpr int kLegendLine = 16;
constexpr std::int64_t kLeastSpanMs = 100;
constexpr std::int64_t kLargestSpanMs = 7LL * 24 * 3600 * 1000;
constexpr double kZoomStep = 1.25;  // per notch of the wheel

// Ten colours far enough apart to tell ten series from each other.
const std::array<QColor, 10> kColours{
    QColor(31, 119, 180),  QColor(214, 39, 40), QColor(44, 160, 44),   QColor(255, 127, 14),
    QColor(148, 103, 189), QColor(140, 86, 75), QColor(227, 119, 194), QColor(127, 127, 127),
    QColor(188, 189, 34),  QColor(23, 190, 207)};

// The design's greys on white: grid lines (225), the legend's frame (180), the cursor line
// (dark grey, 128), as parts of the way from the page's colour to the text's.
constexpr double kGridLineShade = 30.0 / 255;
constexpr double kLegendFrameShade = 75.0 / 255;
constexpr double kCursorLineShade = 127.0 / 255;
constexpr int kLegendAlpha = 220;

// The colours repeat after ten series: index 10 gets the colour of index 0 again.
QColor ColourOf(std::size_t index) {
  return kColours[index % kColours.size()];
}

// 1, 2 or 5 times a power of ten: the step of about `ticks` labels over the range.
double NiceStep(double range, int ticks) {
  // The range must be above zero, because the logarithm is taken of it. A range of 7 with 5 ticks
  // gives a rough step of 1.4 and a power of 1, and the first factor to reach 1.4 is 2.
  const double rough = range / ticks;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double factor : {1.0, 2.0, 5.0}) {
    if (factor * power >= rough) return factor * power;
  }
  // Reached when the rough step lies above 5 times its power: 7 gives 10.
  return 10 * power;
}

// A time step a clock reader likes, of about `ticks` labels over the span.
std::int64_t TimeStep(std::int64_t span, int ticks) {
  static constexpr std::array<std::int64_t, 20> kSteps{
      10,    20,    50,    100,    200,    500,    1000,   2000,    5000,    10000,
      15000, 30000, 60000, 120000, 300000, 600000, 900000, 1800000, 3600000, 21600000};
  // The steps ascend, so the first that fits is the smallest. A span of 60,000 ms with 11 ticks
  // passes over 5,000 (55,000 in all) and takes 10,000.
  for (const std::int64_t step : kSteps) {
    if (step * ticks >= span) return step;
  }
  // One day, for spans that even six-hour steps do not cover: seven days with fewer than 28 ticks.
  return 86'400'000;
}

// Six significant digits keep the labels short: 1234567 becomes 1.23457e+06.
QString ValueText(double value) {
  return QString::number(value, 'g', 6);
}

}  // namespace

// The set is held by reference and must outlive the view. The timer is only connected here;
// showEvent starts it.
TTrendView::TTrendView(const TTrendSet& set, std::function<std::int64_t()> now, QWidget* parent)
    : QWidget(parent), FSet(set), FNow(std::move(now)) {
  setObjectName(QStringLiteral("TrendView"));
  // Without tracking, move events arrive only while a button is held, and the cursor would not
  // follow a free pointer.
  setMouseTracking(true);
  setMinimumSize(320, 200);
  // The repaint that moves the live axis stops while paused or hidden, so an open trend costs the
  // exchanges nothing between repaints.
  SetRefreshInterval();
  connect(&FRefresh, &QTimer::timeout, this, [this] { update(); });
}

void TTrendView::SetSpanMs(std::int64_t span) {
  FSpanMs = std::clamp(span, kLeastSpanMs, kLargestSpanMs);
  SetRefreshInterval();
  update();
}

void TTrendView::SetRefreshInterval() {
  // At least one pixel, since a widget narrower than the margins would give a zero or negative
  // divisor. 60,000 ms over 600 pixels is 100 ms a pixel, raised to 200; an hour over the same
  // width is 6,000, cut to 5,000.
  const std::int64_t pixels = std::max(1, PlotArea(rect()).width());
  FRefresh.setInterval(
      static_cast<int>(std::clamp<std::int64_t>(FSpanMs / pixels, kRefreshMs, kSlowestRefreshMs)));
}

std::int64_t TTrendView::ViewTo() const {
  // A live view reads the clock at each call, so a caller that needs both ends to match takes this
  // once and subtracts the span.
  return FPausedEnd ? *FPausedEnd : FNow();
}

void TTrendView::SetPaused(bool paused) {
  // A second pause must not move the held end: a press on a paused view comes through here too.
  if (paused == Paused()) return;
  FPausedEnd = paused ? std::optional<std::int64_t>(FNow()) : std::nullopt;
  // A hidden view leaves the timer alone, and showEvent starts it later if the view is live by
  // then.
  if (isVisible()) {
    if (paused)
      FRefresh.stop();
    else
      FRefresh.start();
  }
  update();
  emit PausedChanged(paused);
}

void TTrendView::SetCursorMs(std::optional<std::int64_t> ms) {
  FCursorMs = ms;
  update();
}

QRect TTrendView::PlotArea(const QRect& area) const {
  return area.adjusted(kLeftMargin, kTopMargin, -kRightMargin, -kBottomMargin);
}

std::int64_t TTrendView::TimeAtX(int x) const {
  const int width = std::max(1, FLastPlot.width());
  // Multiplied before dividing: 100 ms over 1,000 pixels would otherwise be 0 ms a pixel, and
  // every position would give the same time.
  return ViewFrom() + (static_cast<std::int64_t>(x - FLastPlot.left()) * FSpanMs) / width;
}

void TTrendView::Render(QPainter& painter, const QRect& area) {
  const QRect plot = PlotArea(area);
  FLastPlot = plot;
  // The page and its texts follow the palette: the design's white and black in a light one. The
  // grid lines, the legend's frame and the cursor line are shades between the two.
  const QColor page = palette().color(QPalette::Base);
  const QColor ink = palette().color(QPalette::Text);
  const QColor gridLine = Mixed(page, ink, kGridLineShade);
  painter.fillRect(area, page);
  if (plot.width() < 2 || plot.height() < 2) return;
  const std::int64_t to = ViewTo();
  const std::int64_t from = to - FSpanMs;
  const auto& series = FSet.Series();
  FColumns.resize(series.size());

  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (std::size_t i = 0; i < series.size(); ++i) {
    series[i]->Columns(from, to, plot.width(), FColumns[i]);
    for (const TTrendColumn& column : FColumns[i]) {
      if (std::isfinite(column.Min)) low = std::min(low, column.Min);
      if (std::isfinite(column.Max)) high = std::max(high, column.Max);
    }
  }
  // Still infinite when no column held a finite value; the axis then runs from 0 to 1.
  if (!(low <= high)) {
    low = 0;
    high = 1;
  }
  // A flat line has no height to scale by, and yOf would divide by zero. A constant 50 gets 49 to
  // 51, and the padding below makes that 48.9 to 51.1.
  if (high - low < 1e-9 * std::max(1.0, std::abs(high))) {
    low -= 1;
    high += 1;
  }
  const double pad = (high - low) * 0.05;
  low -= pad;
  high += pad;
  const auto yOf = [&](double value) {
    return plot.bottom() - (value - low) / (high - low) * plot.height();
  };
  const auto xOf = [&](std::int64_t ms) {
    return plot.left() +
           static_cast<double>(ms - from) * plot.width() / static_cast<double>(FSpanMs);
  };

  // Grid and labels.
  painter.setPen(gridLine);
  const QFontMetrics metrics = painter.fontMetrics();
  const double valueStep = NiceStep(high - low, std::max(2, plot.height() / 40));
  const QPen label(ink);
  // Starts at the first multiple of the step inside the range: from -5 with a step of 20, the
  // lines are at 0, 20, 40 and so on.
  for (double value = std::ceil(low / valueStep) * valueStep; value <= high; value += valueStep) {
    const int y = static_cast<int>(yOf(value));
    painter.setPen(gridLine);
    painter.drawLine(plot.left(), y, plot.right(), y);
    painter.setPen(label);
    // Repeated adding can leave a tiny remainder where zero is meant, which would be labelled as
    // something like 2.8e-17.
    const QString text = ValueText(std::abs(value) < valueStep * 1e-6 ? 0.0 : value);
    painter.drawText(QRect(area.left(), y - 8, kLeftMargin - 4, 16),
                     Qt::AlignRight | Qt::AlignVCenter, text);
  }
  const std::int64_t timeStep = TimeStep(FSpanMs, std::max(2, plot.width() / 90));
  const QString timeFormat =
      timeStep < 1000 ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss");
  // Lines stand at whole multiples of the step since the epoch, so in a live view they travel with
  // the data. From 12,300 with a step of 5,000, the first is at 15,000.
  for (std::int64_t ms = (from / timeStep + 1) * timeStep; ms <= to; ms += timeStep) {
    const int x = static_cast<int>(xOf(ms));
    painter.setPen(gridLine);
    painter.drawLine(x, plot.top(), x, plot.bottom());
    painter.setPen(label);
    painter.drawText(QRect(x - 50, plot.bottom() + 4, 100, kBottomMargin - 4), Qt::AlignHCenter,
                     QDateTime::fromMSecsSinceEpoch(ms).toString(timeFormat));
  }
  painter.setPen(ink);
  painter.drawRect(plot);

  // The series: through each column's first point, its extremes and its last point. A one-pixel
  // cosmetic pen takes the rasteriser's fast path, where a wider pen goes through the stroker at
  // some 20 times the cost with 48,000 line points.
  painter.save();
  // Clipping applies to the series only; the restore below lifts it before the cursor line and the
  // legend.
  painter.setClipRect(plot);
  QPolygonF line;
  for (std::size_t i = 0; i < series.size(); ++i) {
    line.clear();
    line.reserve(static_cast<qsizetype>(FColumns[i].size() * 4));
    for (const TTrendColumn& column : FColumns[i]) {
      // Half a pixel to the right puts the line in the middle of its column.
      const double x = plot.left() + column.X + 0.5;
      line << QPointF(x, yOf(column.First)) << QPointF(x, yOf(column.Min))
           << QPointF(x, yOf(column.Max)) << QPointF(x, yOf(column.Last));
    }
    painter.setPen(QPen(ColourOf(i), 1));
    painter.drawPolyline(line);
  }
  painter.restore();

  // The legend: name, and minimum, maximum and mean over the view; the cursor's values.
  const std::optional<std::int64_t> cursor =
      FCursorMs && *FCursorMs >= from && *FCursorMs <= to ? FCursorMs : std::nullopt;
  // The cursor is a time and not a position: while the pointer rests on a live view, its line
  // moves left with the data and disappears once that time leaves the view.
  if (cursor) {
    const int x = static_cast<int>(xOf(*cursor));
    painter.setPen(QPen(Mixed(page, ink, kCursorLineShade), 1, Qt::DashLine));
    painter.drawLine(x, plot.top(), x, plot.bottom());
  }
  QStringList lines;
  if (cursor)
    lines << QDateTime::fromMSecsSinceEpoch(*cursor).toString(QStringLiteral("HH:mm:ss.zzz"));
  for (std::size_t i = 0; i < series.size(); ++i) {
    QString text = QString::fromStdString(TrendSourceName(series[i]->Source()));
    // Taken from the columns just drawn, so the points are not read again; without a result the
    // name stands alone.
    if (const auto stats = StatsOfColumns(FColumns[i])) {
      text += QStringLiteral("   %1 %2  %3 %4  %5 %6")
                  .arg(Message(msg::TrendMin), ValueText(stats->Min), Message(msg::TrendMax),
                       ValueText(stats->Max), Message(msg::TrendMean), ValueText(stats->Mean));
    }
    if (cursor) {
      const std::optional<double> value = series[i]->ValueAt(*cursor);
      text += QStringLiteral("   = %1").arg(value ? ValueText(*value) : QStringLiteral("-"));
    }
    lines << text;
  }
  if (series.empty()) lines << Message(msg::TrendNoSeries);
  int width = 0;
  for (const QString& text : lines)
    width = std::max(width, metrics.horizontalAdvance(text));
  const QRect box(plot.left() + 6, plot.top() + 6, width + 30,
                  static_cast<int>(lines.size()) * kLegendLine + 6);
  QColor legend = page;
  legend.setAlpha(kLegendAlpha);
  painter.fillRect(box, legend);
  painter.setPen(Mixed(page, ink, kLegendFrameShade));
  painter.drawRect(box);
  int y = box.top() + 3;
  for (int n = 0; n < lines.size(); ++n, y += kLegendLine) {
    const int seriesIndex = cursor ? n - 1 : n;
    if (seriesIndex >= 0 && static_cast<std::size_t>(seriesIndex) < series.size())
      painter.fillRect(QRect(box.left() + 6, y + 4, 14, 8),
                       ColourOf(static_cast<std::size_t>(seriesIndex)));
    painter.setPen(ink);
    painter.drawText(QRect(box.left() + 26, y, width + 4, kLegendLine), Qt::AlignVCenter, lines[n]);
  }
}

QString TTrendView::ViewCsv() const {
  // The end is read once, so every series is cut to the same range although the clock runs on.
  const std::int64_t to = ViewTo();
  const std::int64_t from = to - FSpanMs;
  QString text = QStringLiteral("time,series,value\r\n");
  for (const auto& series : FSet.Series()) {
    // The name holds a blank and perhaps "×", never a comma or a quote: no field needs quoting.
    const QString name = QString::fromStdString(TrendSourceName(series->Source()));
    for (std::size_t i = series->LowerBound(from); i < series->Size(); ++i) {
      const TTrendPoint& point = series->At(i);
      // The points are taken to be in time order, so the first one past the end finishes the
      // series.
      if (point.Ms > to) break;
      // 17 significant digits let a reader get back exactly the same double.
      text += QString::fromStdString(IsoUtcMs(point.Ms)) + ',' + name + ',' +
              QString::number(point.Value, 'g', 17) + QStringLiteral("\r\n");
    }
  }
  return text;
}

bool TTrendView::SavePng(const QString& fileName) {
  // Never smaller than the minimum size, so the margins always leave room for a plot.
  QImage image(size().expandedTo(minimumSize()), QImage::Format_RGB32);
  QPainter painter(&image);
  Render(painter, image.rect());
  painter.end();
  return image.save(fileName, "PNG");
}

bool TTrendView::SaveCsv(const QString& fileName) const {
  QFile file(fileName);
  // Opened without the text flag, which on Windows would turn the rows' "\r\n" into "\r\r\n".
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const QByteArray bytes = ViewCsv().toUtf8();
  // The flush hands the buffered bytes to the system, so that a write failing only there is
  // reported as well.
  return file.write(bytes) == bytes.size() && file.flush();
}

void TTrendView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Render(painter, rect());
}

void TTrendView::wheelEvent(QWheelEvent* event) {
  const int notches = event->angleDelta().y() / 120;
  if (notches == 0) return;
  // The time under the pointer stays where it is: in a paused view the end moves with the zoom.
  const std::int64_t pointer = TimeAtX(static_cast<int>(event->position().x()));
  const std::int64_t before = FSpanMs;
  SetSpanMs(
      static_cast<std::int64_t>(static_cast<double>(FSpanMs) * std::pow(kZoomStep, -notches)));
  if (FPausedEnd) {
    // The part of the old span between pointer and end is kept. With 60,000 ms and the pointer
    // 15,000 before the end, the share is 0.25; one notch in makes the span 48,000 and puts the
    // end 12,000 after the pointer. FSpanMs is read again because SetSpanMs may have clamped it.
    const double share = static_cast<double>(*FPausedEnd - pointer) / static_cast<double>(before);
    FPausedEnd = pointer + static_cast<std::int64_t>(share * static_cast<double>(FSpanMs));
  }
  update();
}

void TTrendView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Pausing comes first: it gives FPausedEnd the value that the drag starts from.
  SetPaused(true);
  FDragX = static_cast<int>(event->position().x());
  FDragEnd = *FPausedEnd;
}

void TTrendView::mouseMoveEvent(QMouseEvent* event) {
  const int x = static_cast<int>(event->position().x());
  if (FDragX) {
    const int width = std::max(1, FLastPlot.width());
    // Measured from the press and not from the last move, so rounding does not add up. Dragging 60
    // of 600 pixels to the right in a 60,000 ms view moves the end 6,000 ms back.
    FPausedEnd = FDragEnd - static_cast<std::int64_t>(x - *FDragX) * FSpanMs / width;
  }
  // Comes after the new end, since TimeAtX depends on it; SetCursorMs also requests the repaint
  // that shows the drag.
  SetCursorMs(FLastPlot.contains(event->position().toPoint()) ? std::optional(TimeAtX(x))
                                                              : std::nullopt);
}

void TTrendView::mouseReleaseEvent(QMouseEvent*) {
  FDragX.reset();
}

// The first press of the pair has already paused the view. The second arrives here instead of in
// mousePressEvent, so it starts no drag and the view goes live again.
void TTrendView::mouseDoubleClickEvent(QMouseEvent*) {
  SetPaused(false);
}

void TTrendView::leaveEvent(QEvent*) {
  SetCursorMs(std::nullopt);
}

void TTrendView::showEvent(QShowEvent*) {
  if (!Paused()) FRefresh.start();
}

void TTrendView::hideEvent(QHideEvent*) {
  FRefresh.stop();
}

// The time that one pixel stands for depends on the width, and the repaint interval with it.
void TTrendView::resizeEvent(QResizeEvent*) {
  SetRefreshInterval();
}

}  // namespace vorbel
