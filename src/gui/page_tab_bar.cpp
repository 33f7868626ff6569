#include "gui/page_tab_bar.h"

#include <QPainter>

#include "gui/readable_colours.h"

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
    // The mark's grey carries the meaning; the caption on it takes whichever of the palette's
    // text colour or one moved towards black or white reads on it.
    painter.setPen(ReadableOn(palette().color(QPalette::WindowText), kMarkColour));
    painter.drawText(tab, Qt::AlignCenter, tabText(index));
  }
}

}  // namespace vorbel
