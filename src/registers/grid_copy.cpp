/*
 * Copies the selected grid cells as text, either padded to fixed widths or separated by tabs. Both
 * forms take the cell texts from CellText and include the selection's last row and column.
 */
#include "registers/grid_copy.h"

namespace vorbel {

namespace {
constexpr std::size_t kCellWidth = 16;
}

std::string CopyCells(const TGridSnapshot& snapshot, const TGridRect& selection) {
  std::string text;
  for (int row = selection.Top; row <= selection.Bottom; ++row) {
    for (int column = selection.Left; column <= selection.Right; ++column) {
      const std::string cell = CellText(snapshot, column, row);
      text += ' ';
      text += cell;
      // "235" gets 13 spaces; a text of 16 or more is kept whole and shifts the rest of its row.
      if (cell.size() < kCellWidth) text.append(kCellWidth - cell.size(), ' ');
    }
    text += "\r\n";
  }
  return text;
}

std::string CopyCellsAsTable(const TGridSnapshot& snapshot, const TGridRect& selection) {
  std::string text;
  for (int row = selection.Top; row <= selection.Bottom; ++row) {
    // Separators go before every row and cell but the first, so the text ends without one.
    if (row != selection.Top) text += '\n';
    for (int column = selection.Left; column <= selection.Right; ++column) {
      if (column != selection.Left) text += '\t';
      text += CellText(snapshot, column, row);
    }
  }
  return text;
}

}  // namespace vorbel
