// How a register grid draws a cell: the background by the register monitor's colour rule (the
// chequer of register pairs, the write-echo flash, the selected form; dimmed for the value cell
// of a register that belongs to the value above it), then the cell's text in black on the
// design's colours and in the palette's text colour on the grid's own (grey while the tab's
// values are stale), 2 pixels in from the cell's top-left corner and clipped to it.
#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>
#include <QStyledItemDelegate>
#include <functional>

#include "registers/echo_flash.h"

namespace vorbel {

class TRegisterCellDelegate final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  // The flash the cells show now; none while there is no flash to show.
  using TFlashSource = std::function<const TEchoFlash*()>;
  // Whether the cell is the value cell of a register that belongs to the value above it.
  using TFollowerSource = std::function<bool(int column, int row)>;
  // What such a cell is drawn in, unless it is flashed or selected; in a dark palette, the grid's
  // colour mixed with this part of its text colour (224 is white with 12 % of black).
  static constexpr TColor kFollowerColour{224, 224, 224};
  static constexpr double kFollowerShade = 0.12;
  // Whether the grid's values are stale, and the colour their texts are then drawn in.
  using TStaleSource = std::function<bool()>;
  static constexpr TColor kStaleTextColour{128, 128, 128};

  // The text's distance from the cell's left and top edges.
  static constexpr int kTextOffset = 2;

  TRegisterCellDelegate(TFlashSource flash, TFollowerSource follower, TStaleSource stale,
                        QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  // The cell texts laid out once, so that a repaint of cells already drawn shapes no text. Two
  // generations of at most kLaidTextsPerGeneration texts each: a text drawn again moves to the
  // newer one, and when that is full the older is dropped, so the texts on view stay and the
  // memory stays bounded however many values the polls bring.
  static constexpr int kLaidTextsPerGeneration = 1024;
  const QStaticText& LaidOut(const QString& text, const QFont& font) const;

  TFlashSource FFlash;
  TFollowerSource FFollower;
  TStaleSource FStale;
  mutable QHash<QString, QStaticText> FLaidTexts;
  mutable QHash<QString, QStaticText> FOlderTexts;
  mutable QFont FLaidFont;
};

}  // namespace vorbel
