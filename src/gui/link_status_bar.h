// The window's status bar: panel 0 shows the link state ("online" in green, "offline" in maroon,
// filled red while the offline blink asks for it), panels 1 to 5 the queue's counters.
#pragma once

#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>

namespace vorbel {

class TLinkStatusBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPanelCount = 6;
  static constexpr std::array<int, kPanelCount> kPanelWidths = {50, 110, 110, 110, 110, 110};

  explicit TLinkStatusBar(QWidget* parent = nullptr);

  void SetLinkState(bool online, bool redFill);
  bool Online() const { return FOnline; }
  bool RedFill() const { return FRedFill; }
  // Panels 1 to 5; panel 0 is drawn from the link state. The counters change at every exchange,
  // far more often than anyone reads them: a changed panel is repainted kCounterRepaintMs after
  // the first change of a quiet spell, with every change made meanwhile, and so at most every
  // kCounterRepaintMs while the texts keep changing.
  static constexpr int kCounterRepaintMs = 50;
  void SetPanelText(int panel, const QString& text);
  // Runs only while a changed panel waits for the end of a pause.
  const QTimer& RepaintPause() const { return FRepaintPause; }
  QString PanelText(int panel) const;
  QRect PanelRect(int panel) const;

  QSize sizeHint() const override;

 signals:
  // Any mouse button released over the bar, at x pixels from its left edge.
  void MouseReleased(int x);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void PaintLinkState(QPainter& painter, const QRect& rect) const;
  // Asks for the repaint of the panels changed since the last one.
  void RepaintChangedPanels();

  bool FOnline = false;
  bool FRedFill = false;
  std::array<QString, kPanelCount> FTexts;
  std::array<bool, kPanelCount> FChanged{};
  QTimer FRepaintPause;
};

}  // namespace vorbel
