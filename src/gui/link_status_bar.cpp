#include "gui/link_status_bar.h"

#include <qdrawutil.h>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace vorbel {

namespace {
const QColor kOnline(0, 128, 0);
const QColor kOffline(128, 0, 0);
const QColor kBlink(255, 0, 0);
}  // namespace

TLinkStatusBar::TLinkStatusBar(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  FRepaintPause.setSingleShot(true);
  connect(&FRepaintPause, &QTimer::timeout, this, [this] { RepaintChangedPanels(); });
}

QSize TLinkStatusBar::sizeHint() const {
  QFont bold = font();
  bold.setBold(true);
  int width = 0;
  for (const int panelWidth : kPanelWidths)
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
    changed = false;
  }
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
    left += kPanelWidths[static_cast<std::size_t>(i)];
  return {left, 0, kPanelWidths[static_cast<std::size_t>(panel)], height()};
}

void TLinkStatusBar::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), palette().window());
  for (int panel = 0; panel < kPanelCount; ++panel) {
    const QRect bounds = PanelRect(panel);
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
  painter.fillRect(rect, palette().window());
  if (!FOnline && FRedFill) painter.fillRect(rect, kBlink);
  painter.setPen(FOnline ? kOnline : kOffline);
  painter.drawText(rect.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, PanelText(0));
  painter.setFont(font());
}

void TLinkStatusBar::mouseReleaseEvent(QMouseEvent* event) {
  emit MouseReleased(event->position().toPoint().x());
  QWidget::mouseReleaseEvent(event);
}

}  // namespace vorbel
