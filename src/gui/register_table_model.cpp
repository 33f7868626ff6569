/*
 * Swaps in snapshots and tells the attached view as little as it can about them. SetSnapshot
 * either resets the model or merges the changed block into FChanged, which NoticeChanges sends at
 * once or when FNoticePause runs out. The shown column count depends on both the layout and
 * FFillPairs, so SetSnapshot and SetFillPairs each compare it before and after their change.
 */
#include "gui/register_table_model.h"

#include <QString>
#include <algorithm>
#include <utility>

namespace vorbel {

TRegisterTableModel::TRegisterTableModel(QObject* parent) : QAbstractTableModel(parent) {
  FNoticePause.setSingleShot(true);
  FNoticePause.setInterval(kChangeNoticeMs);
  // Changes gathered during the pause are sent now and start the next pause. With none the timer
  // stays idle, and the next change goes out at once.
  connect(&FNoticePause, &QTimer::timeout, this, [this] {
    if (FChanged) NoticeChanges();
  });
}

void TRegisterTableModel::SetSnapshot(std::shared_ptr<const TGridSnapshot> snapshot) {
  ++FFillings;
  const int rows = snapshot ? snapshot->Layout.Rows : 0;
  const int columns = ShownColumns(snapshot.get());
  // rowCount and columnCount still answer for the old snapshot, so the comparison comes before the
  // swap. A pending block is dropped: the reset makes the view read everything again, and the
  // block may lie outside the new grid.
  if (rows != rowCount() || columns != columnCount()) {
    FChanged.reset();
    beginResetModel();
    FSnapshot = std::move(snapshot);
    endResetModel();
    return;
  }
  const std::shared_ptr<const TGridSnapshot> before = std::exchange(FSnapshot, std::move(snapshot));
  if (!FSnapshot) return;
  // A new layout within the same shown cells (fewer pairs of registers among the filling ones)
  // moves texts in and out of cells beyond it: all of them may change.
  const bool sameLayout = before && before->Layout == FSnapshot->Layout;
  const std::optional<TGridRect> changed =
      sameLayout                ? ChangedCells(before.get(), *FSnapshot)
      : rows > 0 && columns > 0 ? std::optional<TGridRect>(TGridRect{0, 0, columns - 1, rows - 1})
                                : std::nullopt;
  if (!changed) return;
  // The pending block grows to enclose both: columns 0 to 1 and columns 4 to 5 become 0 to 5, the
  // unchanged cells between them included.
  FChanged = FChanged ? TGridRect{std::min(FChanged->Left, changed->Left),
                                  std::min(FChanged->Top, changed->Top),
                                  std::max(FChanged->Right, changed->Right),
                                  std::max(FChanged->Bottom, changed->Bottom)}
                      : *changed;
  if (!FNoticePause.isActive()) NoticeChanges();
}

void TRegisterTableModel::NoticeChanges() {
  // FChanged must hold a block here. It is cleared and the pause started before the signal, so a
  // filling set by a slot waits for the next notice.
  const TGridRect changed = *FChanged;
  FChanged.reset();
  FNoticePause.start();
  emit dataChanged(index(changed.Top, changed.Left), index(changed.Bottom, changed.Right),
                   {Qt::DisplayRole});
}

int TRegisterTableModel::ShownColumns(const TGridSnapshot* snapshot) const {
  if (snapshot == nullptr) return 0;
  return std::max(snapshot->Layout.ColumnCount(), 2 * FFillPairs);
}

void TRegisterTableModel::SetFillPairs(int pairs) {
  pairs = std::max(pairs, 0);
  if (pairs == FFillPairs) return;
  const int before = columnCount();
  const int after = FSnapshot ? std::max(FSnapshot->Layout.ColumnCount(), 2 * pairs) : 0;
  // columnCount reads FFillPairs, so the value changes between the begin and end calls. With a
  // layout of 4 columns, going from 0 to 3 pairs inserts columns 4 to 5.
  if (after > before) {
    beginInsertColumns({}, before, after - 1);
    FFillPairs = pairs;
    endInsertColumns();
  } else if (after < before) {
    beginRemoveColumns({}, after, before - 1);
    FFillPairs = pairs;
    endRemoveColumns();
  } else {
    FFillPairs = pairs;
  }
}

bool TRegisterTableModel::Filling() const {
  return FSnapshot && 2 * FFillPairs > FSnapshot->Layout.ColumnCount();
}

int TRegisterTableModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !FSnapshot) return 0;
  return FSnapshot->Layout.Rows;
}

int TRegisterTableModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return ShownColumns(FSnapshot.get());
}

QVariant TRegisterTableModel::data(const QModelIndex& index, int role) const {
  ++FDataCalls;
  if (!FSnapshot || !index.isValid()) return {};
  if (role == Qt::ToolTipRole) {
    // The empty text is tested first, so a cell without readings gets no tip and its register
    // index is not turned into an unsigned position.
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
