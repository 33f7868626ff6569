#include "gui/register_cell_delegate.h"

#include <QPainter>
#include <QPen>
#include <optional>
#include <utility>

#include "gui/readable_colours.h"

namespace vorbel {

TRegisterCellDelegate::TRegisterCellDelegate(TFlashSource flash, TFollowerSource follower,
                                             TStaleSource stale, QObject* parent)
    : QStyledItemDelegate(parent),
      FFlash(std::move(flash)),
      FFollower(std::move(follower)),
      FStale(std::move(stale)) {}

// Only the display role is asked for: a repaint costs one data call per cell drawn.
void TRegisterCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  static const TEchoFlash kNoFlash;
  const TEchoFlash* flash = FFlash ? FFlash() : nullptr;
  const bool selected = option.state.testFlag(QStyle::State_Selected);
  std::optional<TColor> colour =
      CellBackground(index.column(), index.row(), selected, flash ? *flash : kNoFlash);
  const bool flashed = flash != nullptr && flash->FlashOn && flash->FlashCount % 2 == 1 &&
                       index.row() == flash->FlashRow &&
                       (index.column() == flash->FlashCol || index.column() == flash->FlashCol + 1);
  const bool follower =
      !selected && !flashed && FFollower && FFollower(index.column(), index.row());
  if (follower && !IsDarkPalette(option.palette)) colour = kFollowerColour;
  // Without a colour of its own the cell has the grid's colour, and its text the grid's text
  // colour, which is the design's black in a light palette; the design's colours keep black.
  QColor background =
      colour ? QColor(colour->R, colour->G, colour->B) : option.palette.color(QPalette::Base);
  QColor ink = colour ? QColor(Qt::black) : option.palette.color(QPalette::Text);
  // In a dark palette a dimmed cell is a shade lighter than the grid, as the design's grey is a
  // shade darker than its white.
  if (follower && !colour) background = Mixed(background, ink, kFollowerShade);

  painter->fillRect(option.rect, background);
  const QRect textRect = option.rect.adjusted(kTextOffset, kTextOffset, 0, 0);
  const QStaticText& text = LaidOut(index.data(Qt::DisplayRole).toString(), option.font);
  // The grid sets its own pen for its lines; the painter's state is saved only for the clip, which
  // only a text wider or higher than its cell needs and which costs more than the text.
  const bool clipped =
      text.size().width() > textRect.width() || text.size().height() > textRect.height();
  if (clipped) {
    painter->save();
    painter->setClipRect(option.rect);
  }
  if (FStale && FStale()) ink = QColor(kStaleTextColour.R, kStaleTextColour.G, kStaleTextColour.B);
  if (painter->pen() != QPen(ink)) painter->setPen(ink);
  if (painter->font() != option.font) painter->setFont(option.font);
  painter->drawStaticText(textRect.topLeft(), text);
  if (clipped) painter->restore();
}

const QStaticText& TRegisterCellDelegate::LaidOut(const QString& text, const QFont& font) const {
  if (font != FLaidFont) {
    FLaidTexts.clear();
    FOlderTexts.clear();
    FLaidFont = font;
  }
  if (const auto found = FLaidTexts.constFind(text); found != FLaidTexts.constEnd()) return *found;
  if (FLaidTexts.size() >= kLaidTextsPerGeneration) {
    FOlderTexts = std::exchange(FLaidTexts, {});
  }
  QStaticText laid;
  if (const auto older = FOlderTexts.constFind(text); older != FOlderTexts.constEnd()) {
    laid = *older;
  } else {
    laid.setText(text);
    laid.setTextFormat(Qt::PlainText);
    laid.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.prepare(QTransform(), font);
  }
  return *FLaidTexts.insert(text, laid);
}

}  // namespace vorbel
