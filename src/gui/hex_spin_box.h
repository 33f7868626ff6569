// A spin field that shows its value in upper-case hexadecimal digits ("FF"), as the search
// range fields SFromEdit and SToEdit do.
#pragma once

#include <QSpinBox>

namespace vorbel {

class THexSpinBox : public QSpinBox {
  Q_OBJECT

 public:
  explicit THexSpinBox(QWidget* parent = nullptr);

 protected:
  QString textFromValue(int value) const override;
};

}  // namespace vorbel
