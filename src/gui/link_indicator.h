// The link indicator Shape1: a circle of 21 × 21 pixels filled with the link's colour (white,
// green or red), outlined in black.
#pragma once

#include <QColor>
#include <QWidget>

namespace vorbel {

class TLinkIndicator : public QWidget {
  Q_OBJECT

 public:
  explicit TLinkIndicator(QWidget* parent = nullptr);

  QColor Colour() const { return FColour; }
  void SetColour(const QColor& colour);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor FColour = Qt::white;
};

}  // namespace vorbel
