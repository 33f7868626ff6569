#include "gui/register_table_model.h"

#include <QString>
#include <utility>

namespace vorbel {

TRegisterTableModel::TRegisterTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void TRegisterTableModel::SetSnapshot(std::shared_ptr<const TGridSnapshot> snapshot) {
  const int rows = snapshot ? snapshot->Layout.Rows : 0;
  const int columns = snapshot ? snapshot->Layout.ColumnCount() : 0;
  if (rows == rowCount() && columns == columnCount()) {
    FSnapshot = std::move(snapshot);
    if (rows > 0 && columns > 0) emit dataChanged(index(0, 0), index(rows - 1, columns - 1));
    return;
  }
  beginResetModel();
  FSnapshot = std::move(snapshot);
  endResetModel();
}

int TRegisterTableModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !FSnapshot) return 0;
  return FSnapshot->Layout.Rows;
}

int TRegisterTableModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid() || !FSnapshot) return 0;
  return FSnapshot->Layout.ColumnCount();
}

QVariant TRegisterTableModel::data(const QModelIndex& index, int role) const {
  ++FDataCalls;
  if (role != Qt::DisplayRole || !FSnapshot || !index.isValid()) return {};
  return QString::fromStdString(CellText(*FSnapshot, index.column(), index.row()));
}

Qt::ItemFlags TRegisterTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace vorbel
