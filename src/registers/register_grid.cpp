/*
 * Turns register values into a grid that fills each column pair from top to bottom, and answers
 * what any cell shows. LayOutGrid fixes the shape, TakeSnapshot freezes values and formats under
 * it, and the remaining functions work from snapshots alone, so a later poll cannot alter a text
 * halfway. RegisterIndexOfCell is the one mapping from cell to entry. CellText and ValueTexts
 * share ValueText, which keeps grid and log line in the same format, while ChangedCells compares
 * two snapshots to limit what is redrawn.
 */
#include "registers/register_grid.h"

#include <algorithm>
#include <cstddef>

#include "engine/unit_numbers.h"

namespace vorbel {

namespace {

int ColumnWidth(TNumBase addrFormat, TValFormat valFormat, TWideKind wide) {
  // Two or four registers per value settle the width here, before the binary check, so even binary
  // addresses do not change it.
  switch (RegistersPerValue(wide)) {
    case 2:
      return kWide32ColumnWidth;
    case 4:
      return kWide64ColumnWidth;
    default:
      break;
  }
  const bool binary = addrFormat == TNumBase::nbBin ||
                      (wide == TWideKind::wkNone && valFormat == TValFormat::vfBin);
  return binary ? kBinaryColumnWidth : kNarrowColumnWidth;
}

// The registers of the value that starts at entry index, if all of them have entries.
std::optional<std::vector<std::uint16_t>> ValueRegisters(const TGridSnapshot& snapshot,
                                                         std::size_t index, std::size_t count) {
  // A value cut off by the end of the entries gives nothing, so the loop below never reads past
  // them.
  if (count == 0 || index + count > snapshot.Values.size()) return std::nullopt;
  std::vector<std::uint16_t> registers(count);
  for (std::size_t i = 0; i < count; ++i)
    registers[i] = snapshot.Values[index + i].Value;
  return registers;
}

// The value text of the entry at index, which is a value's first register or the only one.
std::string ValueText(const TGridSnapshot& snapshot, std::size_t index) {
  const std::uint16_t word = snapshot.Values[index].Value;
  // Item bits win over any wide format, and a wide format wins over ValFormat. RegistersPerCell
  // tests in the same order and has to stay in step.
  if (snapshot.ItemBits) return word != 0 ? "1" : "0";
  if (snapshot.Wide.Kind == TWideKind::wkNone) return FormatValue(word, snapshot.ValFormat);
  const auto registers = ValueRegisters(snapshot, index, RegistersPerCell(snapshot));
  return registers ? FormatWide(*registers, snapshot.Wide) : std::string();
}

// Compares settings only. RangeLength is among them because it decides how many registers a string
// cell covers.
bool SameFormats(const TGridSnapshot& a, const TGridSnapshot& b) {
  return a.AddrFormat == b.AddrFormat && a.ValFormat == b.ValFormat && a.Wide == b.Wide &&
         a.AddrNotation == b.AddrNotation && a.Function == b.Function && a.ItemBits == b.ItemBits &&
         a.RangeLength == b.RangeLength;
}

// Registers of the longest string that the all-interpretations text shows.
constexpr std::size_t kInterpretedStringRegisters = 32;

}  // namespace

TGridLayout LayOutGrid(int clientHeight, int defaultRowHeight, std::uint16_t count,
                       TNumBase addrFormat, TValFormat valFormat, TWideKind wide) {
  TGridLayout layout;
  layout.ColumnWidth = ColumnWidth(addrFormat, valFormat, wide);
  const int rowPitch = defaultRowHeight + 1;
  // Leaves Rows and ColumnPairs at 0 when no row fits, which also keeps the divisions below from
  // dividing by zero.
  if (rowPitch <= 0 || clientHeight < rowPitch) return layout;
  layout.Rows = clientHeight / rowPitch;
  // Rounds up: a height of 200 with a default row of 19 gives 10 rows, and 25 registers then need
  // (25 + 9) / 10 = 3 pairs. A count of 0 gives no pairs.
  layout.ColumnPairs = (count + layout.Rows - 1) / layout.Rows;
  return layout;
}

TGridSnapshot TakeSnapshot(const TGridLayout& layout, const TGridFormats& formats,
                           const TRegArray& values, std::size_t rangeLength) {
  TGridSnapshot snapshot{layout,
                         formats.AddrFormat,
                         formats.ValFormat,
                         {},
                         {},
                         formats.Wide,
                         formats.AddrNotation,
                         formats.Function,
                         formats.ItemBits,
                         rangeLength};
  const std::size_t cells =
      static_cast<std::size_t>(layout.Rows) * static_cast<std::size_t>(layout.ColumnPairs);
  // Only Values is cut to the cells; RangeLength keeps the full length, so string grouping does
  // not depend on the window's size.
  const std::size_t shown = std::min(cells, values.size());
  snapshot.Values.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(shown));
  return snapshot;
}

TGridSnapshot TakeSnapshot(const TGridLayout& layout, TNumBase addrFormat, TValFormat valFormat,
                           const TRegArray& values) {
  TGridFormats formats;
  formats.AddrFormat = addrFormat;
  formats.ValFormat = valFormat;
  return TakeSnapshot(layout, formats, values, values.size());
}

std::optional<TGridRect> ChangedCells(const TGridSnapshot* before, const TGridSnapshot& after) {
  const TGridLayout& layout = after.Layout;
  if (layout.Rows <= 0 || layout.ColumnPairs <= 0) return std::nullopt;
  const TGridRect all{0, 0, layout.ColumnCount() - 1, layout.Rows - 1};
  if (before == nullptr || !(before->Layout == layout) || !SameFormats(*before, after) ||
      before->Stale != after.Stale)
    return all;
  const TRegArray& old = before->Values;
  const TRegArray& now = after.Values;
  const std::size_t common = std::min(old.size(), now.size());
  // Entries past the shorter list gain or lose their texts.
  const std::size_t longer = std::max(old.size(), now.size());
  std::size_t first = 0;
  while (first < common && old[first] == now[first])
    ++first;
  // Reached with first == longer only when both lists have the same length and equal entries; with
  // unequal lengths first stops at the shorter one.
  if (first == longer) return std::nullopt;
  // A changed register changes the text of its value's first register.
  first -= first % RegistersPerCell(after);
  std::size_t last = longer - 1;
  // With unequal lengths the tail counts as changed, so last stays on the final entry of the
  // longer list.
  if (old.size() == now.size()) {
    while (last > first && old[last] == now[last])
      --last;
  }
  const auto rows = static_cast<std::size_t>(layout.Rows);
  const int firstPair = static_cast<int>(first / rows);
  const int lastPair = static_cast<int>(last / rows);
  // With 10 rows, entries 12 to 17 lie in pair 1 and give columns 2 to 3, rows 2 to 7. Entries 8
  // to 12 cross from pair 0 into pair 1 and give columns 0 to 3 at full height.
  if (firstPair == lastPair) {
    return TGridRect{2 * firstPair, static_cast<int>(first % rows), 2 * firstPair + 1,
                     static_cast<int>(last % rows)};
  }
  return TGridRect{2 * firstPair, 0, 2 * lastPair + 1, layout.Rows - 1};
}

int RegisterIndexOfCell(const TGridLayout& layout, int column, int row) {
  if (column < 0 || row < 0 || column >= layout.ColumnCount() || row >= layout.Rows) return -1;
  // Both columns of a pair give the same index: with 10 rows, column 5 and row 3 give 2 * 10 + 3 =
  // 23. The last pair may be partly filled, so callers still compare the index with the number of
  // entries.
  return column / 2 * layout.Rows + row;
}

std::string CellText(const TGridSnapshot& snapshot, int column, int row) {
  const int index = RegisterIndexOfCell(snapshot.Layout, column, row);
  if (index < 0 || static_cast<std::size_t>(index) >= snapshot.Values.size()) return {};
  const auto at = static_cast<std::size_t>(index);
  if (at < snapshot.Answered.size() && !snapshot.Answered[at]) return {};
  if (column % 2 == 0) {
    return FormatAddress(snapshot.Values[at].Addr, snapshot.AddrFormat, snapshot.AddrNotation,
                         snapshot.Function);
  }
  if (at % RegistersPerCell(snapshot) != 0) return {};
  return ValueText(snapshot, at);
}

std::size_t RegistersPerCell(const TGridSnapshot& snapshot) {
  if (snapshot.ItemBits) return 1;
  // At least 1, because callers take remainders by this number and an empty range would divide by
  // zero.
  if (IsString(snapshot.Wide.Kind)) return std::max<std::size_t>(snapshot.RangeLength, 1);
  return RegistersPerValue(snapshot.Wide.Kind);
}

bool IsFollowerCell(const TGridSnapshot& snapshot, int column, int row) {
  const int index = RegisterIndexOfCell(snapshot.Layout, column, row);
  // Measured against the range rather than the entries, so a register without an entry can still
  // be a follower.
  if (column % 2 == 0 || index < 0 || static_cast<std::size_t>(index) >= snapshot.RangeLength)
    return false;
  return static_cast<std::size_t>(index) % RegistersPerCell(snapshot) != 0;
}

std::string AllInterpretations(const TGridSnapshot& snapshot, int column, int row) {
  const int index = RegisterIndexOfCell(snapshot.Layout, column, row);
  if (index < 0 || static_cast<std::size_t>(index) >= snapshot.Values.size()) return {};
  const auto at = static_cast<std::size_t>(index);
  const std::uint16_t word = snapshot.Values[at].Value;
  std::string text;
  // The names must stand in the numeric order of TValFormat, since the loop casts its index to
  // that type.
  constexpr const char* kDesignedNames[] = {"Bin", "Word", "Int", "Hex"};
  for (int format = 0; format < 4; ++format) {
    text += std::string(kDesignedNames[format]) + ": " +
            FormatValue(word, static_cast<TValFormat>(format)) + "\n";
  }
  for (const TWideFormat& format : AllWideFormats()) {
    if (format.Kind == TWideKind::wkNone) continue;
    // A string takes what is left from this register on, at most 32 registers; other kinds need
    // their fixed number and are skipped when it is not there.
    const std::size_t count =
        IsString(format.Kind) ? std::min(snapshot.Values.size() - at, kInterpretedStringRegisters)
                              : RegistersPerValue(format.Kind);
    if (const auto registers = ValueRegisters(snapshot, at, count))
      text += WideFormatName(format) + ": " + FormatWide(*registers, format) + "\n";
  }
  // Drops the last line feed. The four designed formats have already added text, so it is never
  // empty here.
  text.pop_back();
  return text;
}

std::vector<std::string> ValueTexts(const TGridSnapshot& snapshot) {
  std::vector<std::string> texts;
  const std::size_t step = RegistersPerCell(snapshot);
  texts.reserve(snapshot.Values.size() / step + 1);
  for (std::size_t i = 0; i < snapshot.Values.size(); i += step) {
    // Leaves out an incomplete last group: 7 entries in pairs give texts at 0, 2 and 4, and the
    // lone entry 6 gives none.
    if (step > 1 && i + step > snapshot.Values.size()) break;
    texts.push_back(ValueText(snapshot, i));
  }
  return texts;
}

}  // namespace vorbel
