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
