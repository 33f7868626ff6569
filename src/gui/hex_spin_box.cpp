/*
 * Base 16 applies to typed input too; the override makes the shown digits upper-case.
 */
#include "gui/hex_spin_box.h"

namespace vorbel {

THexSpinBox::THexSpinBox(QWidget* parent) : QSpinBox(parent) {
  setDisplayIntegerBase(16);
}

QString THexSpinBox::textFromValue(int value) const {
  return QString::number(value, 16).toUpper();
}

}  // namespace vorbel
