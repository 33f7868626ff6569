// The register grid as data: how many rows and column pairs a tab's grid gets, and the text of
// each cell, computed from a snapshot of the tab's values when the view asks for a cell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/unit_types.h"

namespace vorbel {

inline constexpr int kNarrowColumnWidth = 70;
inline constexpr int kBinaryColumnWidth = 110;  // 16 binary digits need the wider column

struct TGridLayout {
  int Rows = 0;         // rows that fit the grid's client height; 0 when not even one does
  int ColumnPairs = 0;  // an address column and a value column per pair
  int ColumnWidth = kNarrowColumnWidth;
  int ColumnCount() const { return 2 * ColumnPairs; }
  friend bool operator==(const TGridLayout&, const TGridLayout&) = default;
};

// The layout of a grid of count registers. Each row takes the default row height plus one pixel
// for the grid line; the registers fill column pair after column pair from the top down.
TGridLayout LayOutGrid(int clientHeight, int defaultRowHeight, std::uint16_t count,
                       TNumBase addrFormat, TValFormat valFormat);

// What a grid shows after a filling: its layout, the display formats and the entries that get
// cells (the tab's values at that moment, at most one per register cell pair).
struct TGridSnapshot {
  TGridLayout Layout;
  TNumBase AddrFormat = TNumBase::nbHex;
  TValFormat ValFormat = TValFormat::vfHex;
  TRegArray Values;
};

// Fills a snapshot from the tab's values and formats: entries beyond the grid's cells are left
// out, since neither the grid nor the log line shows them.
TGridSnapshot TakeSnapshot(const TGridLayout& layout, TNumBase addrFormat, TValFormat valFormat,
                           const TRegArray& values);

// A block of cells, bounds included; a single current cell has Left == Right, Top == Bottom.
struct TGridRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

// The block of cells whose texts may differ between two fillings: every cell without an earlier
// filling or when the layout or a format changed; otherwise the cells from the first to the last
// entry that changed (the rows between them in one column pair, whole column pairs across
// several); nothing when no entry changed. Nothing for a grid without cells.
std::optional<TGridRect> ChangedCells(const TGridSnapshot* before, const TGridSnapshot& after);

// Index of the register whose cell pair holds the cell; -1 for a cell outside the layout.
int RegisterIndexOfCell(const TGridLayout& layout, int column, int row);

// The text of a cell: the entry's address in an even column, its value in the odd column after
// it; empty for cells without an entry and for cells outside the grid.
std::string CellText(const TGridSnapshot& snapshot, int column, int row);

}  // namespace vorbel
