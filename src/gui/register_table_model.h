// The cells of a register grid as a Qt table model over the snapshot of the grid's last filling:
// the counts come from its layout, a cell's text is made only when the grid asks for it, so a
// filling costs the same whatever the number of registers.
#pragma once

#include <QAbstractTableModel>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "registers/register_grid.h"

namespace vorbel {

class TRegisterTableModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TRegisterTableModel(QObject* parent = nullptr);

  // A new filling, which the cells' data follow at once. The grid hears of it in a reset when the
  // rows or columns change. When they stay, it hears of the block of cells whose texts changed,
  // and of nothing when none did, so that a poll of unchanged registers repaints nothing; and at
  // most once every kChangeNoticeMs: the changes of fillings that come sooner are told together
  // at the end of that pause, since a grid repainted more often than a screen shows its pictures
  // costs the time and shows nothing more.
  static constexpr int kChangeNoticeMs = 20;
  void SetSnapshot(std::shared_ptr<const TGridSnapshot> snapshot);
  const std::shared_ptr<const TGridSnapshot>& Snapshot() const { return FSnapshot; }

  // How many fillings the grid has been given, and how many times it has asked for cell data:
  // to count polls and to measure what a repaint costs.
  std::int64_t Fillings() const { return FFillings; }
  std::int64_t DataCalls() const { return FDataCalls; }

  // The column pairs the grid shows at least. A window wider than designed asks for enough to
  // fill the grid's width: the pairs beyond the layout's are empty and belong to no register,
  // since every cell's register comes from the layout (RegisterIndexOfCell). 0: the layout's.
  void SetFillPairs(int pairs);
  int FillPairs() const { return FFillPairs; }
  // The pairs of the layout, and whether the grid shows more.
  int LayoutPairs() const { return FSnapshot ? FSnapshot->Layout.ColumnPairs : 0; }
  bool Filling() const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  // Whether the cell is the value cell of a register that belongs to the value above it; asked
  // by the delegate without a data call, so that a repaint still costs one data call per cell.
  bool IsFollower(int column, int row) const;

  // The cell's text for the display role; for the tool tip role every reading of the cell's
  // register (AllInterpretations), made only when the pointer rests on the cell; nothing for the
  // other roles.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // The note of a register that the tool tip puts before its readings (a name and a scaled
  // value); none without it, or when it gives an empty text.
  std::function<std::string(std::uint8_t function, const TRegArray& values, std::size_t at)> Note;

  // Cells can be selected but not edited.
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  // Tells the grid of the changed block and starts the pause.
  void NoticeChanges();
  // The columns shown for a snapshot: the layout's, or more to fill the width.
  int ShownColumns(const TGridSnapshot* snapshot) const;

  std::shared_ptr<const TGridSnapshot> FSnapshot;
  std::optional<TGridRect> FChanged;  // changes not told yet
  int FFillPairs = 0;
  QTimer FNoticePause;
  std::int64_t FFillings = 0;
  mutable std::int64_t FDataCalls = 0;
};

}  // namespace vorbel
