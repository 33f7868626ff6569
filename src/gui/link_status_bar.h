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
  // The designed widths, made for an 8-point font. A panel is wider where its text needs it in
  // the bar's font: the state's bold "offline", or a counter's label with six digits, so that
  // it does not widen again at every power of ten. A panel never narrows while the font stays.
  static constexpr std::array<int, kPanelCount> kPanelWidths = {50, 110, 110, 110, 110, 110};
  static constexpr int kSteadyDigits = 6;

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
  // Any mouse button released over the bar, at x pixels from its left edge as the designed widths
  // count them: anywhere in a widened panel 0 is at most its designed 50 pixels, anywhere right
  // of it beyond them.
  void MouseReleased(int x);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void PaintLinkState(QPainter& painter, const QRect& rect) const;
  // Asks for the repaint of the panels changed since the last one.
  void RepaintChangedPanels();
  int NeededWidth(int panel) const;
  // Widens the panel when its text needs it; true when it did.
  bool FitPanel(int panel);

  bool FOnline = false;
  bool FRedFill = false;
  std::array<QString, kPanelCount> FTexts;
  std::array<bool, kPanelCount> FChanged{};
  std::array<int, kPanelCount> FWidths = kPanelWidths;
  // What a panel's width was last fitted to: its label and its digits, at least kSteadyDigits.
  struct TPanelShape {
    QString Label;
    qsizetype Digits = 0;
    bool Measured = false;
  };
  std::array<TPanelShape, kPanelCount> FShapes;
  QTimer FRepaintPause;
};

}  // namespace vorbel
