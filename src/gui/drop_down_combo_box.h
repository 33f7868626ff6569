// A combo box that tells before its list opens, so that the list can be refilled first
// (AddrComboBox lists the serial ports present at that moment).
#pragma once

#include <QComboBox>

namespace vorbel {

class TDropDownComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit TDropDownComboBox(QWidget* parent = nullptr);

  void showPopup() override;

 signals:
  void DroppingDown();
};

}  // namespace vorbel
