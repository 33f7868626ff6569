#include "gui/register_table_model.h"

#include <QString>
#include <algorithm>
#include <utility>

namespace vorbel {

TRegisterTableModel::TRegisterTableModel(QObject* parent) : QAbstractTableModel(parent) {
  FNoticePause.setSingleShot(true);
  FNoticePause.setInterval(kChangeNoticeMs);
  connect(&FNoticePause, &QTimer::timeout, this, [this] {
    if (FChanged) NoticeChanges();
  });
}

void TRegisterTableModel::SetSnapshot(std::shared_ptr<const TGridSnapshot> snapshot) {
  ++FFillings;
  const int rows = snapshot ? snapshot->Layout.Rows : 0;
  const int columns = snapshot ? snapshot->Layout.ColumnCount() : 0;
  if (rows != rowCount() || columns != columnCount()) {
    FChanged.reset();
    beginResetModel();
    FSnapshot = std::move(snapshot);
    endResetModel();
    return;
  }
  const std::shared_ptr<const TGridSnapshot> before = std::exchange(FSnapshot, std::move(snapshot));
  if (!FSnapshot) return;
  const std::optional<TGridRect> changed = ChangedCells(before.get(), *FSnapshot);
  if (!changed) return;
  FChanged = FChanged ? TGridRect{std::min(FChanged->Left, changed->Left),
                                  std::min(FChanged->Top, changed->Top),
                                  std::max(FChanged->Right, changed->Right),
                                  std::max(FChanged->Bottom, changed->Bottom)}
                      : *changed;
  if (!FNoticePause.isActive()) NoticeChanges();
}

void TRegisterTableModel::NoticeChanges() {
  const TGridRect changed = *FChanged;
  FChanged.reset();
  FNoticePause.start();
  emit dataChanged(index(changed.Top, changed.Left), index(changed.Bottom, changed.Right),
                   {Qt::DisplayRole});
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
  if (!FSnapshot || !index.isValid()) return {};
  if (role == Qt::ToolTipRole) {
    const std::string all = AllInterpretations(*FSnapshot, index.column(), index.row());
    if (all.empty()) return {};
    const int at = RegisterIndexOfCell(FSnapshot->Layout, index.column(), index.row());
    const std::string note =
        Note ? Note(FSnapshot->Function, FSnapshot->Values, static_cast<std::size_t>(at))
             : std::string();
    return QString::fromStdString(note.empty() ? all : note + "\n\n" + all);
  }
  if (role != Qt::DisplayRole) return {};
  return QString::fromStdString(CellText(*FSnapshot, index.column(), index.row()));
}

bool TRegisterTableModel::IsFollower(int column, int row) const {
  return FSnapshot && IsFollowerCell(*FSnapshot, column, row);
}

Qt::ItemFlags TRegisterTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace vorbel
