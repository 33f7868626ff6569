#include "gui/page_tab_bar.h"

#include <QPainter>

namespace vorbel {

TPageTabBar::TPageTabBar(QWidget* parent) : QTabBar(parent) {}

void TPageTabBar::SetMarked(int index, bool marked) {
  const bool changed = marked ? FMarked.insert(index).second : FMarked.erase(index) != 0;
  if (changed) update();
}

void TPageTabBar::paintEvent(QPaintEvent* event) {
  QTabBar::paintEvent(event);
  QPainter painter(this);
  for (const int index : FMarked) {
    if (index < 0 || index >= count()) continue;
    const QRect tab = tabRect(index);
    painter.fillRect(tab, kMarkColour);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(tab, Qt::AlignCenter, tabText(index));
  }
}

}  // namespace vorbel
