// The trend chart: the series of a TTrendSet drawn with QPainter over a time axis that follows
// the clock while live, with zoom (the wheel), pan (dragging, which pauses), a cursor that reads
// every series at the time under the pointer, and each series' minimum, maximum and mean over
// the view in the legend. Drawn by hand rather than with Qt Charts: a series is reduced to its
// pixel columns (TTrendSeries::Columns) before anything is drawn, so a repaint costs one pass
// over the points in view and four line points per pixel column, however many points there are.
#pragma once

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "registers/trend_series.h"

namespace vorbel {

class TTrendView : public QWidget {
  Q_OBJECT

 public:
  // now gives the UTC milliseconds the live view ends at.
  TTrendView(const TTrendSet& set, std::function<std::int64_t()> now, QWidget* parent = nullptr);

  static constexpr std::int64_t kDefaultSpanMs = 60'000;
  // The live view is repainted as often as its axis moves a pixel, at most every 200 ms and at
  // least every 5 s, while it is visible and not paused: a view of 1,000 s over 1,000 pixels
  // costs one repaint a second.
  static constexpr int kRefreshMs = 200;
  static constexpr int kSlowestRefreshMs = 5000;

  std::int64_t SpanMs() const { return FSpanMs; }
  void SetSpanMs(std::int64_t span);
  bool Paused() const { return FPausedEnd.has_value(); }
  // Pausing holds the view where it is; the series go on taking points.
  void SetPaused(bool paused);
  // The view's times, both included.
  std::int64_t ViewFrom() const { return ViewTo() - FSpanMs; }
  std::int64_t ViewTo() const;
  void SetCursorMs(std::optional<std::int64_t> ms);

  // Draws the chart into the rectangle: paintEvent, the PNG export and the benchmark.
  void Render(QPainter& painter, const QRect& area);
  // The points of every series in the view, one row per point: time, series name, value.
  QString ViewCsv() const;
  bool SavePng(const QString& fileName);
  bool SaveCsv(const QString& fileName) const;

 signals:
  void PausedChanged(bool paused);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRect PlotArea(const QRect& area) const;
  std::int64_t TimeAtX(int x) const;
  void SetRefreshInterval();

  const TTrendSet& FSet;
  std::function<std::int64_t()> FNow;
  std::int64_t FSpanMs = kDefaultSpanMs;
  std::optional<std::int64_t> FPausedEnd;
  std::optional<std::int64_t> FCursorMs;
  std::optional<int> FDragX;
  std::int64_t FDragEnd = 0;
  QRect FLastPlot;
  QTimer FRefresh;
  std::vector<std::vector<TTrendColumn>> FColumns;  // per series, reused between repaints
};

}  // namespace vorbel
