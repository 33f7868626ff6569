// A read-only log of text lines, each drawn in its own colour, that stays cheap at a million
// lines: a line costs its text and a colour, appending costs the same at any length, and a
// repaint draws only the lines in view. Whole lines are selected with the mouse (Shift extends,
// Ctrl+A takes all) and copied with the copy key. No line is wrapped.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorbel {

class TLogView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TLogView(QWidget* parent = nullptr);

  // Adds the text as the last line, or as several lines when it holds line breaks; the view
  // scrolls to the end and repaints once the event loop runs. Without a colour the line takes the
  // view's text colour.
  void AppendLine(std::string_view text, std::optional<QColor> colour = std::nullopt);
  void Clear();

  int LineCount() const { return static_cast<int>(FLines.size()); }
  QString LineText(int line) const;
  std::optional<QColor> LineColour(int line) const;
  // The lines joined by line feeds.
  QString PlainText() const;
  QString SelectedText() const;
  // The line under a point of the viewport, or -1 below the last line.
  int LineAt(const QPoint& point) const;
  // A hint for a line, shown as its tooltip; none where it gives "" (the error page: the reading
  // of an exception reply).
  std::function<std::string(const std::string& line)> LineHint;
  // The tooltip at a point of the viewport: the hint of the line there.
  QString ToolTipAt(const QPoint& point) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  struct TLine {
    std::string Text;
    QRgb Colour = 0;
    bool Coloured = false;
  };

  void AddLine(std::string_view text, std::optional<QColor> colour);
  int LineWidth(const std::string& text) const;
  void MeasureFont();
  void ScheduleRefresh();
  int ClampedLine(const QPoint& point) const;
  void UpdateScrollBars();
  void ScrollToEnd();

  // Appending to a deque never moves the lines held, which in a vector of a million lines would
  // hold the window up for the whole move at each growth.
  std::deque<TLine> FLines;
  int FWidest = 0;          // pixels of the widest line
  qreal FFixedAdvance = 0;  // pixels of a character of a fixed-pitch font; 0 for other fonts
  bool FRefreshPending = false;
  int FAnchor = -1;
  int FCursor = -1;  // the selection runs from FAnchor to FCursor, both included; -1: none
};

}  // namespace vorbel
