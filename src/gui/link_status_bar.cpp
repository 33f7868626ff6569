/*
 * Paints a row of sunken panels, the first from two link flags and the rest from stored texts, and
 * keeps the cost of frequent text changes low. A new text goes through FitPanel, which measures it
 * only when its shape is new, and is then marked as changed until a single-shot timer repaints the
 * marked panels together. A link state change skips the timer and asks for its repaint at once.
 * Panel positions are sums of the current widths, so widening one panel moves those to its right.
 */
#include "gui/link_status_bar.h"

#include <qdrawutil.h>
#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "gui/readable_colours.h"

namespace vorbel {

namespace {
const QColor kOnline(0, 128, 0);
const QColor kOffline(128, 0, 0);
const QColor kBlink(255, 0, 0);
// The face the green and maroon were chosen for; a dark palette's would hide them.
const QColor kDesignedFace(240, 240, 240);
}  // namespace

TLinkStatusBar::TLinkStatusBar(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The state panel can be fitted now because its two words are fixed; the counter panels have no
  // text yet.
  FitPanel(0);
  FRepaintPause.setSingleShot(true);
  connect(&FRepaintPause, &QTimer::timeout, this, [this] { RepaintChangedPanels(); });
}

QSize TLinkStatusBar::sizeHint() const {
  // Panel 0 is drawn in bold, so the bold font decides the height of the whole bar.
  QFont bold = font();
  bold.setBold(true);
  int width = 0;
  for (const int panelWidth : FWidths)
    width += panelWidth;
  return {width, QFontMetrics(bold).height() + 4};
}

void TLinkStatusBar::SetLinkState(bool online, bool redFill) {
  FOnline = online;
  FRedFill = redFill;
  update(PanelRect(0));
}

void TLinkStatusBar::SetPanelText(int panel, const QString& text) {
  if (panel < 1 || panel >= kPanelCount) return;
  QString& shown = FTexts[static_cast<std::size_t>(panel)];
  if (shown == text) return;
  shown = text;
  // The panels to the right have moved, so the whole bar is repainted at once and not just this
  // panel.
  if (FitPanel(panel)) {
    updateGeometry();
    update();
  }
  FChanged[static_cast<std::size_t>(panel)] = true;
  // One exchange changes the panels two or three times within a millisecond (queued, sent,
  // answered): they are painted together once, at the end of the pause the first one starts.
  // No change, no timer: the window is not woken after an exchange for nothing.
  if (!FRepaintPause.isActive()) FRepaintPause.start(kCounterRepaintMs);
}

void TLinkStatusBar::RepaintChangedPanels() {
  for (int panel = 0; panel < kPanelCount; ++panel) {
    bool& changed = FChanged[static_cast<std::size_t>(panel)];
    if (changed) update(PanelRect(panel));
    // The flags are cleared as the repaint is requested, so a later change marks its panel again
    // and starts a new pause.
    changed = false;
  }
}

int TLinkStatusBar::NeededWidth(int panel) const {
  // The shaded frame takes a pixel on each side; the text starts 2 (state: 1) pixels in.
  constexpr int kMargins = 2 + 2 + 4;
  // Both words are measured, so the width does not depend on the current state.
  if (panel == 0) {
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    return kMargins + std::max(metrics.horizontalAdvance(QStringLiteral("offline")),
                               metrics.horizontalAdvance(QStringLiteral("online")));
  }
  QString text = FTexts[static_cast<std::size_t>(panel)];
  qsizetype digits = 0;
  while (digits < text.size() && text[text.size() - 1 - digits].isDigit())
    ++digits;
  // A trailing number shorter than six digits is measured as six zeros: "Sent: 42" is measured as
  // "Sent: 000000", while a seven-digit number is measured as it stands.
  if (digits < kSteadyDigits) text = text.left(text.size() - digits) + QString(kSteadyDigits, u'0');
  return kMargins + fontMetrics().horizontalAdvance(text);
}

bool TLinkStatusBar::FitPanel(int panel) {
  int& width = FWidths[static_cast<std::size_t>(panel)];
  const QString& text = FTexts[static_cast<std::size_t>(panel)];
  // Panel 0 passes although its stored text is empty, because its words come from the link state.
  if (text.isEmpty() && panel > 0) return false;
  // The counters change at every exchange, some 40,000 times a second: the text is measured
  // only when its label or its number of digits (beyond the steady six) is new.
  qsizetype digits = 0;
  while (digits < text.size() && text[text.size() - 1 - digits].isDigit())
    ++digits;
  TPanelShape& shape = FShapes[static_cast<std::size_t>(panel)];
  const QStringView label = QStringView(text).left(text.size() - digits);
  const qsizetype steady = std::max<qsizetype>(digits, kSteadyDigits);
  // Going from "Sent: 999" to "Sent: 1000" keeps the label and the steady count of 6, so nothing
  // is measured; at 1000000 the count becomes 7 and the text is measured again.
  if (panel > 0 && shape.Measured && shape.Digits == steady && shape.Label == label) return false;
  shape = {label.toString(), steady, true};
  const int needed = NeededWidth(panel);
  if (needed <= width) return false;
  width = needed;
  return true;
}

void TLinkStatusBar::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::FontChange) return;
  // FitPanel only widens, so the widths must restart from the designed ones for a smaller font to
  // narrow the panels. The remembered shapes are dropped too, or unchanged texts would keep widths
  // that were not measured in the new font.
  FWidths = kPanelWidths;
  FShapes = {};
  for (int panel = 0; panel < kPanelCount; ++panel)
    FitPanel(panel);
  updateGeometry();
  update();
}

QString TLinkStatusBar::PanelText(int panel) const {
  if (panel < 0 || panel >= kPanelCount) return {};
  if (panel == 0) return FOnline ? QStringLiteral("online") : QStringLiteral("offline");
  return FTexts[static_cast<std::size_t>(panel)];
}

QRect TLinkStatusBar::PanelRect(int panel) const {
  if (panel < 0 || panel >= kPanelCount) return {};
  int left = 0;
  for (int i = 0; i < panel; ++i)
    left += FWidths[static_cast<std::size_t>(i)];
  return {left, 0, FWidths[static_cast<std::size_t>(panel)], height()};
}

void TLinkStatusBar::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), palette().window());
  for (int panel = 0; panel < kPanelCount; ++panel) {
    const QRect bounds = PanelRect(panel);
    // The region is tested, not its bounding rectangle, so unchanged panels lying between two
    // changed ones are skipped.
    if (!event->region().intersects(bounds)) continue;
    qDrawShadePanel(&painter, bounds, palette(), true, 1);
    const QRect inner = bounds.adjusted(1, 1, -1, -1);
    if (panel == 0) {
      PaintLinkState(painter, inner);
      continue;
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(inner.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     FTexts[static_cast<std::size_t>(panel)]);
  }
}

void TLinkStatusBar::PaintLinkState(QPainter& painter, const QRect& rect) const {
  QFont bold = font();
  bold.setBold(true);
  painter.setFont(bold);
  painter.fillRect(rect, IsDarkPalette(palette(), QPalette::Window, QPalette::WindowText)
                             ? kDesignedFace
                             : palette().window().color());
  // The red fill shows only while offline; if both flags are set, the online state wins.
  if (!FOnline && FRedFill) painter.fillRect(rect, kBlink);
  painter.setPen(FOnline ? kOnline : kOffline);
  painter.drawText(rect.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, PanelText(0));
  // The counter panels are drawn later with the same painter and need the regular font back.
  painter.setFont(font());
}

void TLinkStatusBar::mouseReleaseEvent(QMouseEvent* event) {
  const int x = event->position().toPoint().x();
  const int stateWidth = FWidths[0];
  const int designed = kPanelWidths[0];
  // With panel 0 widened to 64 pixels, a release at 60 is reported as 50 and one at 70 stays 70,
  // so a receiver can compare with the designed width.
  emit MouseReleased(x <= stateWidth ? std::min(x, designed) : std::max(x, designed + 1));
  QWidget::mouseReleaseEvent(event);
}

}  // namespace vorbel
