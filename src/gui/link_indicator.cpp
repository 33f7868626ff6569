#include "gui/link_indicator.h"

#include <QPainter>

namespace vorbel {

namespace {
constexpr int kDiameter = 21;
}

TLinkIndicator::TLinkIndicator(QWidget* parent) : QWidget(parent) {
  setFixedSize(kDiameter, kDiameter);
}

void TLinkIndicator::SetColour(const QColor& colour) {
  if (colour == FColour) return;
  FColour = colour;
  update();
}

void TLinkIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(FColour);
  // Half a pixel inside, so that the one-pixel outline lies on whole pixels.
  painter.drawEllipse(QRectF(0.5, 0.5, kDiameter - 1, kDiameter - 1));
}

}  // namespace vorbel
