// The cells of a register grid as a Qt table model over the snapshot of the grid's last filling:
// the counts come from its layout, a cell's text is made only when the grid asks for it, so a
// filling costs the same whatever the number of registers.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <memory>

#include "registers/register_grid.h"

namespace vorbel {

class TRegisterTableModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TRegisterTableModel(QObject* parent = nullptr);

  // A new filling, announced in one notification for the whole grid: new data for every cell
  // when the rows and columns stay, a reset when they change.
  void SetSnapshot(std::shared_ptr<const TGridSnapshot> snapshot);
  const std::shared_ptr<const TGridSnapshot>& Snapshot() const { return FSnapshot; }

  // How many times the grid has asked for cell data, to measure what a repaint costs.
  std::int64_t DataCalls() const { return FDataCalls; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  // The cell's text for the display role; nothing for the other roles.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // Cells can be selected but not edited.
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  std::shared_ptr<const TGridSnapshot> FSnapshot;
  mutable std::int64_t FDataCalls = 0;
};

}  // namespace vorbel
