/*
 * Emits the signal before opening the list, so directly connected slots finish refilling it first.
 */
#include "gui/drop_down_combo_box.h"

namespace vorbel {

TDropDownComboBox::TDropDownComboBox(QWidget* parent) : QComboBox(parent) {}

void TDropDownComboBox::showPopup() {
  emit DroppingDown();
  QComboBox::showPopup();
}

}  // namespace vorbel
