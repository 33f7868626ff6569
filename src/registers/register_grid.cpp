#include "registers/register_grid.h"

#include <algorithm>
#include <cstddef>

#include "engine/unit_numbers.h"

namespace vorbel {

TGridLayout LayOutGrid(int clientHeight, int defaultRowHeight, std::uint16_t count,
                       TNumBase addrFormat, TValFormat valFormat) {
  TGridLayout layout;
  const bool binary = addrFormat == TNumBase::nbBin || valFormat == TValFormat::vfBin;
  layout.ColumnWidth = binary ? kBinaryColumnWidth : kNarrowColumnWidth;
  const int rowPitch = defaultRowHeight + 1;
  if (rowPitch <= 0 || clientHeight < rowPitch) return layout;
  layout.Rows = clientHeight / rowPitch;
  layout.ColumnPairs = (count + layout.Rows - 1) / layout.Rows;
  return layout;
}

TGridSnapshot TakeSnapshot(const TGridLayout& layout, TNumBase addrFormat, TValFormat valFormat,
                           const TRegArray& values) {
  TGridSnapshot snapshot{layout, addrFormat, valFormat, {}};
  const std::size_t cells =
      static_cast<std::size_t>(layout.Rows) * static_cast<std::size_t>(layout.ColumnPairs);
  const std::size_t shown = std::min(cells, values.size());
  snapshot.Values.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(shown));
  return snapshot;
}

std::optional<TGridRect> ChangedCells(const TGridSnapshot* before, const TGridSnapshot& after) {
  const TGridLayout& layout = after.Layout;
  if (layout.Rows <= 0 || layout.ColumnPairs <= 0) return std::nullopt;
  const TGridRect all{0, 0, layout.ColumnCount() - 1, layout.Rows - 1};
  if (before == nullptr || !(before->Layout == layout) || before->AddrFormat != after.AddrFormat ||
      before->ValFormat != after.ValFormat) {
    return all;
  }
  const TRegArray& old = before->Values;
  const TRegArray& now = after.Values;
  const std::size_t common = std::min(old.size(), now.size());
  // Entries past the shorter list gain or lose their texts.
  const std::size_t longer = std::max(old.size(), now.size());
  std::size_t first = 0;
  while (first < common && old[first] == now[first])
    ++first;
  if (first == longer) return std::nullopt;
  std::size_t last = longer - 1;
  if (old.size() == now.size()) {
    while (last > first && old[last] == now[last])
      --last;
  }
  const auto rows = static_cast<std::size_t>(layout.Rows);
  const int firstPair = static_cast<int>(first / rows);
  const int lastPair = static_cast<int>(last / rows);
  if (firstPair == lastPair) {
    return TGridRect{2 * firstPair, static_cast<int>(first % rows), 2 * firstPair + 1,
                     static_cast<int>(last % rows)};
  }
  return TGridRect{2 * firstPair, 0, 2 * lastPair + 1, layout.Rows - 1};
}

int RegisterIndexOfCell(const TGridLayout& layout, int column, int row) {
  if (column < 0 || row < 0 || column >= layout.ColumnCount() || row >= layout.Rows) return -1;
  return column / 2 * layout.Rows + row;
}

std::string CellText(const TGridSnapshot& snapshot, int column, int row) {
  const int index = RegisterIndexOfCell(snapshot.Layout, column, row);
  if (index < 0 || static_cast<std::size_t>(index) >= snapshot.Values.size()) return {};
  const TRegEntry& entry = snapshot.Values[static_cast<std::size_t>(index)];
  return column % 2 == 0 ? FormatWord(entry.Addr, snapshot.AddrFormat)
                         : FormatValue(entry.Value, snapshot.ValFormat);
}

}  // namespace vorbel
