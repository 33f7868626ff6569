// How a register grid draws a cell: the background by the register monitor's colour rule (the
// chequer of register pairs, the write-echo flash, the selected form), then the cell's text in
// black, 2 pixels in from the cell's top-left corner and clipped to the cell.
#pragma once

#include <QStyledItemDelegate>
#include <functional>

#include "registers/echo_flash.h"

namespace vorbel {

class TRegisterCellDelegate final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  // The flash the cells show now; none while there is no flash to show.
  using TFlashSource = std::function<const TEchoFlash*()>;

  // The text's distance from the cell's left and top edges.
  static constexpr int kTextOffset = 2;

  explicit TRegisterCellDelegate(TFlashSource flash, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  TFlashSource FFlash;
};

}  // namespace vorbel
