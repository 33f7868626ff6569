#include "gui/register_cell_delegate.h"

#include <QPainter>
#include <optional>
#include <utility>

namespace vorbel {

TRegisterCellDelegate::TRegisterCellDelegate(TFlashSource flash, QObject* parent)
    : QStyledItemDelegate(parent), FFlash(std::move(flash)) {}

// Only the display role is asked for: a repaint costs one data call per cell drawn.
void TRegisterCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  static const TEchoFlash kNoFlash;
  const TEchoFlash* flash = FFlash ? FFlash() : nullptr;
  const bool selected = option.state.testFlag(QStyle::State_Selected);
  const std::optional<TColor> colour =
      CellBackground(index.column(), index.row(), selected, flash ? *flash : kNoFlash);
  // Without a colour of its own the cell has the grid's colour.
  const QColor background =
      colour ? QColor(colour->R, colour->G, colour->B) : option.palette.color(QPalette::Base);

  painter->save();
  painter->setClipRect(option.rect);
  painter->fillRect(option.rect, background);
  painter->setPen(Qt::black);
  painter->setFont(option.font);
  painter->drawText(option.rect.adjusted(kTextOffset, kTextOffset, 0, 0),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    index.data(Qt::DisplayRole).toString());
  painter->restore();
}

}  // namespace vorbel
