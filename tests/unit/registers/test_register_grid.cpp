// The grid's layout, the texts of its cells, the colours of the cells and the echo flash, and
// the copied text.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "registers/echo_flash.h"
#include "registers/grid_copy.h"
#include "registers/register_grid.h"

namespace vorbel {
namespace {

using enum TNumBase;
using enum TValFormat;

// One call of LayOutGrid with the layout it must return. Expected lists rows, column pairs and
// column width in that order, the same order in which the other tests build their layouts by hand.
struct LayoutCase {
  const char* Name;
  int ClientHeight;
  int RowHeight;
  std::uint16_t Count;
  TNumBase AddrFormat;
  TValFormat ValFormat;
  TGridLayout Expected;
};

class GridLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(GridLayout, RowsPairsAndWidth) {
  const LayoutCase& c = GetParam();
  EXPECT_EQ(LayOutGrid(c.ClientHeight, c.RowHeight, c.Count, c.AddrFormat, c.ValFormat),
            c.Expected);
}

// The expected rows agree with each row taking RowHeight + 1 of the height: 191 / 18 gives 10, 18
// / 18 gives 1 and 17 / 18 gives 0. Pairs are rounded up, so 65535 registers in 10 rows need 6554.
// The width is 110 as soon as either the address or the value is binary, otherwise 70.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridLayout,
    ::testing::Values(LayoutCase{"TenRowsOnePair", 191, 17, 10, nbHex, vfInt, {10, 1, 70}},
                      LayoutCase{"ElevenRegistersTwoPairs", 191, 17, 11, nbHex, vfInt, {10, 2, 70}},
                      LayoutCase{"BinaryAddressesWide", 191, 17, 10, nbBin, vfHex, {10, 1, 110}},
                      LayoutCase{"BinaryValuesWide", 191, 17, 10, nbDec, vfBin, {10, 1, 110}},
                      LayoutCase{"CountZeroNoPairs", 191, 17, 0, nbHex, vfHex, {10, 0, 70}},
                      LayoutCase{"ExactlyOneRow", 18, 17, 3, nbHex, vfHex, {1, 3, 70}},
                      // Only the width is set for a grid too low for a row.
                      LayoutCase{"TooLowForARow", 17, 17, 10, nbBin, vfHex, {0, 0, 110}},
                      LayoutCase{"NegativeHeight", -5, 17, 10, nbHex, vfHex, {0, 0, 70}},
                      LayoutCase{"LargestCount", 191, 17, 65535, nbHex, vfHex, {10, 6554, 70}}),
    [](const ::testing::TestParamInfo<LayoutCase>& row) { return std::string(row.param.Name); });

// Each value equals its entry's index, so a cell text tells which entry it came from. Eleven
// entries in ten rows leave just entry 10 for the second pair.
TGridSnapshot ElevenRegisters() {
  TRegArray values;
  for (std::uint16_t i = 0; i < 11; ++i)
    values.push_back({std::uint16_t(0x20 + i), i});
  return TakeSnapshot({10, 2, 70}, nbHex, vfHex, values);
}

TEST(GridCells, FillColumnPairsFromTheTopDown) {
  const TGridSnapshot grid = ElevenRegisters();
  EXPECT_EQ(CellText(grid, 0, 0), "0020");
  EXPECT_EQ(CellText(grid, 1, 0), "0000");
  EXPECT_EQ(CellText(grid, 0, 9), "0029");
  EXPECT_EQ(CellText(grid, 2, 0), "002A");  // entry 10: pair 1, row 0
  EXPECT_EQ(CellText(grid, 3, 0), "000A");
  // The second pair's other nine rows and everything outside the grid are empty.
  for (int row = 1; row < 10; ++row) {
    EXPECT_EQ(CellText(grid, 2, row), "") << row;
    EXPECT_EQ(CellText(grid, 3, row), "") << row;
  }
  // Two pairs give columns 0 to 3 and ten rows give 0 to 9, so each position is one step outside
  // on one side. The list takes its element type from the first item, which is why only that one
  // spells out std::pair.
  for (const auto& [column, row] : {std::pair{4, 0}, {0, 10}, {-1, 0}, {0, -1}}) {
    EXPECT_EQ(CellText(grid, column, row), "") << column << "," << row;
  }
}

TEST(GridCells, EntriesShowTheirOwnAddress) {
  // Values never received hold address 0, whatever register they stand for.
  const TGridSnapshot grid = TakeSnapshot({10, 1, 70}, nbDec, vfWord, TRegArray(3));
  EXPECT_EQ(CellText(grid, 0, 2), "0");
  EXPECT_EQ(CellText(grid, 1, 2), "0");
  // Three entries fill rows 0 to 2, so row 3 is the first without one and is empty rather than
  // "0".
  EXPECT_EQ(CellText(grid, 0, 3), "");
}

TEST(GridCells, SnapshotKeepsOnlyEntriesWithCells) {
  // After the count was lowered Values is longer than the grid until the step sizes it.
  EXPECT_EQ(TakeSnapshot({10, 1, 70}, nbHex, vfHex, TRegArray(25)).Values.size(), 10u);
  // The limit is rows times pairs: 10 cells cut the 25 entries above, while 30 cells leave all 25
  // here.
  EXPECT_EQ(TakeSnapshot({10, 3, 70}, nbHex, vfHex, TRegArray(25)).Values.size(), 25u);
}

TEST(GridCells, FormatsOfAddressAndValue) {
  struct Row {
    TNumBase Addr;
    TValFormat Value;
    const char* AddrText;
    const char* ValueText;
  };
  // The same entry is used throughout. Binary is padded to 16 digits and hex to 4, decimal is not
  // padded, and 0x8000 reads as 32768 or -32768 depending on whether the format is signed.
  for (const Row& row : {Row{nbBin, vfBin, "0000000000001010", "1000000000000000"},
                         Row{nbDec, vfWord, "10", "32768"}, Row{nbHex, vfInt, "000A", "-32768"},
                         Row{nbHex, vfHex, "000A", "8000"}}) {
    const TGridSnapshot grid = TakeSnapshot({10, 1, 70}, row.Addr, row.Value, {{10, 0x8000}});
    EXPECT_EQ(CellText(grid, 0, 0), row.AddrText);
    EXPECT_EQ(CellText(grid, 1, 0), row.ValueText);
  }
}

// Forty registers in four column pairs of ten rows; each case changes the second filling.
TEST(ChangedCells, BlockFromTheFirstToTheLastChange) {
  // Change edits a copy of the first filling. Expected is the block of cells that differ, or
  // nullopt when none do.
  struct Case {
    const char* Name;
    void (*Change)(TGridSnapshot&);
    std::optional<TGridRect> Expected;
  };
  // Rectangles are left, top, right, bottom, with both corners included: four pairs make columns 0
  // to 7.
  const TGridRect all{0, 0, 7, 9};
  // Entry i lies in pair i / 10, row i % 10, and a change covers both columns of its pair: entry
  // 13 is pair 1, row 3, hence columns 2 to 3. A block reaching over several pairs takes the full
  // height: cutting to 25 entries starts at pair 2, row 5, yet the block begins at row 0.
  const Case cases[] = {
      {"nothing", [](TGridSnapshot&) {}, std::nullopt},
      {"one value", [](TGridSnapshot& s) { s.Values[13].Value = 1; }, TGridRect{2, 3, 3, 3}},
      {"one address", [](TGridSnapshot& s) { s.Values[0].Addr = 9; }, TGridRect{0, 0, 1, 0}},
      {"rows of one pair",
       [](TGridSnapshot& s) {
         s.Values[22].Value = 1;
         s.Values[27].Value = 1;
       },
       TGridRect{4, 2, 5, 7}},
      {"across pairs",
       [](TGridSnapshot& s) {
         s.Values[9].Value = 1;
         s.Values[30].Value = 1;
       },
       TGridRect{0, 0, 7, 9}},
      {"last entry", [](TGridSnapshot& s) { s.Values[39].Value = 1; }, TGridRect{6, 9, 7, 9}},
      // Entries gained or lost change the cells from the first of them to the end.
      {"fewer entries", [](TGridSnapshot& s) { s.Values.resize(25); }, TGridRect{4, 0, 7, 9}},
      {"first entries only", [](TGridSnapshot& s) { s.Values.resize(5); }, TGridRect{0, 0, 7, 9}},
      {"value format", [](TGridSnapshot& s) { s.ValFormat = vfInt; }, all},
      {"address format", [](TGridSnapshot& s) { s.AddrFormat = nbDec; }, all},
      {"column width", [](TGridSnapshot& s) { s.Layout.ColumnWidth = 110; }, all},
      // The same texts drawn greyed, or no longer.
      {"stale", [](TGridSnapshot& s) { s.Stale = true; }, all},
  };
  TRegArray values;
  // No value here is 1, so writing 1 in a case is a real change.
  for (std::uint16_t i = 0; i < 40; ++i)
    values.push_back({i, std::uint16_t(0x100 + i)});
  const TGridSnapshot before = TakeSnapshot({10, 4, 70}, nbHex, vfHex, values);
  for (const Case& c : cases) {
    // A fresh copy for each case keeps the changes from adding up.
    TGridSnapshot after = before;
    c.Change(after);
    EXPECT_EQ(ChangedCells(&before, after), c.Expected) << c.Name;
  }
  // More entries than before: from the first new one on.
  TGridSnapshot shorter = before;
  shorter.Values.resize(25);
  EXPECT_EQ(ChangedCells(&shorter, before), (TGridRect{4, 0, 7, 9}));
  // With no earlier snapshot the whole grid counts as changed.
  EXPECT_EQ(ChangedCells(nullptr, before), all);
  // A layout without rows or pairs has no cells, so there is no block to report although forty
  // entries are gone.
  const TGridSnapshot empty = TakeSnapshot({0, 0, 70}, nbHex, vfHex, values);
  EXPECT_EQ(ChangedCells(&before, empty), std::nullopt);
}

// The index is column / 2 * rows + row, so both cells of a pair give the same one: column 3, row 3
// is 1 * 10 + 3 = 13. Only the layout is passed in, so a valid index does not prove that the
// snapshot has an entry there.
TEST(GridCells, RegisterIndexOfCell) {
  const TGridLayout layout{10, 2, 70};
  EXPECT_EQ(RegisterIndexOfCell(layout, 0, 0), 0);
  EXPECT_EQ(RegisterIndexOfCell(layout, 1, 9), 9);
  EXPECT_EQ(RegisterIndexOfCell(layout, 3, 3), 13);
  EXPECT_EQ(RegisterIndexOfCell(layout, 4, 0), -1);
  EXPECT_EQ(RegisterIndexOfCell(layout, 0, 10), -1);
}

// A cell is sky blue when its pair number plus its row is even: column 3, row 1 is pair 1, sum 2.
// The other cells return nullopt, meaning they have no colour of their own.
TEST(CellColours, ChequerOfRegisterPairs) {
  const TEchoFlash off;
  EXPECT_EQ(CellBackground(0, 0, false, off), colors::SkyBlue);
  EXPECT_EQ(CellBackground(1, 0, false, off), colors::SkyBlue);
  EXPECT_EQ(CellBackground(0, 1, false, off), std::nullopt);
  EXPECT_EQ(CellBackground(2, 0, false, off), std::nullopt);
  EXPECT_EQ(CellBackground(3, 1, false, off), colors::SkyBlue);
}

TEST(CellColours, SelectedForms) {
  EXPECT_EQ(SelectedColour(colors::SkyBlue), (TColor{208, 176, 128}));
  EXPECT_EQ(SelectedColour(colors::Lime), (TColor{240, 128, 240}));
  EXPECT_EQ(SelectedColour(colors::Red), (TColor{128, 240, 240}));
  const TEchoFlash off;
  EXPECT_EQ(CellBackground(0, 0, true, off), (TColor{208, 176, 128}));
  // This cell has no chequer colour to convert, so selection gives it the fixed window colour
  // instead.
  EXPECT_EQ(CellBackground(0, 1, true, off), kSelectedWindowColour);
}

TEST(EchoFlash, BlinksTwiceAtTheEchoedRegister) {
  TEchoFlash flash;
  // Arguments are the echoed address, the flag that picks lime or red, the grid's first address
  // and its rows. Offset 5 falls in pair 0, row 5.
  flash.Start(0x0005, true, 0x0000, 10);
  EXPECT_EQ(flash.FlashCol, 0);
  EXPECT_EQ(flash.FlashRow, 5);
  // Steps 1 and 3 show the colour on both cells of the pair; 0, 2 and 4 the chequer.
  const std::optional<TColor> normal = CellBackground(0, 5, false, TEchoFlash{});
  const std::optional<TColor> expected[] = {normal, colors::Lime, normal, colors::Lime, normal};
  // Step 0 is the state straight after Start, so Blink is first called for step 1. The fourth
  // Blink still returns true, because the cells have to go back from lime to normal.
  for (int step = 0; step <= 4; ++step) {
    if (step > 0) {
      EXPECT_TRUE(flash.Blink()) << step;
    }
    EXPECT_EQ(CellBackground(0, 5, false, flash), expected[step]) << step;
    EXPECT_EQ(CellBackground(1, 5, false, flash), expected[step]) << step;
    // The next pair and the row above must keep their chequer colour at every step.
    EXPECT_EQ(CellBackground(2, 5, false, flash), colors::SkyBlue) << step;
    EXPECT_EQ(CellBackground(0, 4, false, flash), colors::SkyBlue) << step;
  }
  EXPECT_FALSE(flash.FlashOn);
  EXPECT_FALSE(flash.Blink());  // no repaints once it has ended
  EXPECT_EQ(flash.FlashCount, 4);
}

TEST(EchoFlash, PositionColourAndRestart) {
  TEchoFlash flash;
  flash.Start(0x001D, false, 0x0010, 10);  // pair 1, row 3
  // Offset 0x1D - 0x10 = 13 is pair 1, and FlashCol holds the left column of that pair.
  EXPECT_EQ(flash.FlashCol, 2);
  EXPECT_EQ(flash.FlashRow, 3);
  EXPECT_EQ(flash.FlashColor, colors::Red);
  flash.Blink();
  // A selected cell shows the flash colour in its selected form, here that of red.
  EXPECT_EQ(CellBackground(3, 3, true, flash), (TColor{128, 240, 240}));
  flash.Blink();
  flash.Start(0x0010, true, 0x0010, 10);  // a new echo restarts at step 0
  EXPECT_EQ(flash.FlashCount, 0);
  EXPECT_TRUE(flash.FlashOn);
  flash.Blink();
  EXPECT_EQ(CellBackground(0, 0, false, flash), colors::Lime);
  // The restart moved the flash, so the earlier position is back to its chequer colour.
  EXPECT_EQ(CellBackground(3, 3, false, flash), colors::SkyBlue);
}

TEST(EchoFlash, OutsideTheGridColoursNoCellButStillRuns) {
  struct Row {
    const char* Name;
    std::uint16_t Address;
    std::int32_t Start;
    std::int32_t Rows;
  };
  // The first address lies before the grid's start, the second meets a grid with no rows to divide
  // by, and the third lands at 256 / 10 = pair 25, far right of the columns checked. Start is not
  // told how many pairs there are.
  for (const Row& row : {Row{"BelowStart", 0x0005, 0x0010, 10}, Row{"NeverLaidOut", 0x0000, -1, 0},
                         Row{"BeyondCells", 0x0100, 0x0000, 10}}) {
    TEchoFlash flash;
    flash.Start(row.Address, true, row.Start, row.Rows);
    flash.Blink();
    for (int column = 0; column < 4; ++column) {
      for (int r = 0; r < 10; ++r) {
        EXPECT_NE(CellBackground(column, r, false, flash), colors::Lime) << row.Name;
      }
    }
    // One Blink has already run above, so counting starts at 1; the final call that returns false
    // is not counted.
    int steps = 1;
    while (flash.Blink())
      ++steps;
    EXPECT_EQ(steps, 4) << row.Name;
  }
}

// Each cell is a space and its text padded to 16 characters, 17 in all, and each row ends with CR
// LF, the last one included.
TEST(CopyCells, PadsEachCellAndEndsEachRow) {
  const TGridSnapshot grid = TakeSnapshot({10, 1, 70}, nbHex, vfHex, {{0x0005, 0x0102}, {6, 0}});
  EXPECT_EQ(CopyCells(grid, {0, 0, 1, 0}),
            " 0005            "
            " 0102            \r\n");
  EXPECT_EQ(CopyCells(grid, {1, 0, 1, 0}), " 0102            \r\n");  // the current cell
  EXPECT_EQ(CopyCells(grid, {1, 1, 1, 2}),
            " 0000            \r\n"
            "                 \r\n");  // an empty cell is padded too
  // Sixteen binary digits leave no padding, so the leading space alone separates the cells.
  const TGridSnapshot binary = TakeSnapshot({10, 1, 110}, nbBin, vfBin, {{1, 2}});
  EXPECT_EQ(CopyCells(binary, {0, 0, 1, 0}), " 0000000000000001 0000000000000010\r\n");
}

// Unlike CopyCells, nothing is padded and separators stand only between items, so a single cell is
// its bare text and the last row has no line feed.
TEST(CopyCellsAsTable, TabsBetweenCellsAndLineFeedsBetweenRows) {
  const TGridSnapshot grid = TakeSnapshot({2, 2, 70}, nbHex, vfHex, {{5, 0x0102}, {6, 0}, {7, 9}});
  struct TRow {
    const char* Name;
    TGridRect Selection;
    const char* Text;
  };
  // Empty cells keep their separators so that the columns stay aligned: the second row of the
  // block ends in two tabs for the missing fourth entry, and two cells beyond the layout still
  // give one tab.
  for (const TRow& row : {
           TRow{"one cell, bare", {1, 0, 1, 0}, "0102"},
           TRow{"a row", {0, 0, 1, 0}, "0005\t0102"},
           TRow{"a block over two pairs", {0, 0, 3, 1}, "0005\t0102\t0007\t0009\n0006\t0000\t\t"},
           TRow{"a column with an empty cell", {2, 0, 2, 1}, "0007\n"},
           TRow{"cells beyond the layout", {4, 0, 5, 0}, "\t"},
       }) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(CopyCellsAsTable(grid, row.Selection), row.Text);
  }
}

}  // namespace
}  // namespace vorbel
