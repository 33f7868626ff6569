// The register grid as data: how many rows and column pairs a tab's grid gets, and the text of
// each cell, computed from a snapshot of the tab's values when the view asks for a cell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/address_notation.h"
#include "engine/unit_types.h"
#include "engine/value_formats.h"

namespace vorbel {

inline constexpr int kNarrowColumnWidth = 70;
inline constexpr int kBinaryColumnWidth = 110;  // 16 binary digits need the wider column
// "-2147483648" and the shortest float32 texts ("-1.1754944e-38"); 20 digits of a 64-bit integer
// and the double texts ("-2.2250738585072014e-308").
inline constexpr int kWide32ColumnWidth = 100;
inline constexpr int kWide64ColumnWidth = 160;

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
                       TNumBase addrFormat, TValFormat valFormat,
                       TWideKind wide = TWideKind::wkNone);

// What a grid shows after a filling: its layout, the display formats and the entries that get
// cells (the tab's values at that moment, at most one per register cell pair).
struct TGridSnapshot {
  TGridLayout Layout;
  TNumBase AddrFormat = TNumBase::nbHex;
  TValFormat ValFormat = TValFormat::vfHex;
  TRegArray Values;
  // Whether a read has answered each entry of Values; an entry none has answered gets blank
  // cells. Empty: every entry counts as answered.
  std::vector<bool> Answered;
  // Beyond the designed formats: a value over registers, shown at its first register (the
  // registers of the tab's range taken in groups from its start, or the whole range as one
  // string); addresses counted from one or in the reference notation of the tab's function; and
  // for coils and inputs, one item per cell ("0" or "1"), whatever the value format.
  TWideFormat Wide;
  TAddrNotation AddrNotation = TAddrNotation::anPlain;
  std::uint8_t Function = 3;
  bool ItemBits = false;
  // The length of the tab's range: a string is the whole range, and a value whose registers
  // run past it is shown by no cell.
  std::size_t RangeLength = 0;
  // The tab's last poll failed: the values are those of an earlier one, drawn greyed.
  bool Stale = false;
};

// The display settings of a tab that a snapshot carries besides its layout and values.
struct TGridFormats {
  TNumBase AddrFormat = TNumBase::nbHex;
  TValFormat ValFormat = TValFormat::vfHex;
  TWideFormat Wide;
  TAddrNotation AddrNotation = TAddrNotation::anPlain;
  std::uint8_t Function = 3;
  bool ItemBits = false;
};

// Fills a snapshot from the tab's values and formats: entries beyond the grid's cells are left
// out, since neither the grid nor the log line shows them.
TGridSnapshot TakeSnapshot(const TGridLayout& layout, const TGridFormats& formats,
                           const TRegArray& values, std::size_t rangeLength);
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
// filling or when the layout, a format or the staleness changed; otherwise the cells from the first
// to the last entry that changed (the rows between them in one column pair, whole column pairs
// across several); nothing when no entry changed. Nothing for a grid without cells.
std::optional<TGridRect> ChangedCells(const TGridSnapshot* before, const TGridSnapshot& after);

// Index of the register whose cell pair holds the cell; -1 for a cell outside the layout.
int RegisterIndexOfCell(const TGridLayout& layout, int column, int row);

// The text of a cell: the entry's address in an even column, its value in the odd column after
// it; empty for cells without an entry and for cells outside the grid. In a wide format the
// value cell of a value's first register holds the value, once all its registers have cells.
std::string CellText(const TGridSnapshot& snapshot, int column, int row);

// Registers per value of the snapshot: 1 in the designed formats, the whole range for a string.
std::size_t RegistersPerCell(const TGridSnapshot& snapshot);

// A value cell of a register that belongs to the value shown above it (or before it, in an
// earlier column pair): it stays empty and is drawn dimmed.
bool IsFollowerCell(const TGridSnapshot& snapshot, int column, int row);

// For the cell's register: its word in each designed format, then from it every wide format in
// every order, one "name: text" line each; a value that runs past the grid's entries is left out.
// Empty for a cell without an entry.
std::string AllInterpretations(const TGridSnapshot& snapshot, int column, int row);

// The texts of the snapshot's values in order, one per value (at its first register): what the
// log line holds.
std::vector<std::string> ValueTexts(const TGridSnapshot& snapshot);

}  // namespace vorbel
