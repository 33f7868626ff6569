// Values over registers in the grid, the log line and the write dialog; one coil or input per
// cell; the address notations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/unit_numbers.h"
#include "register_fakes.h"
#include "registers/register_grid.h"
#include "registers/register_log.h"

namespace vorbel {
namespace {

using testing::RegsRig;

// Registers 0020h on, in a grid of 10 rows: 1.23 in CDAB (70A4h 3F9Dh), twice, then one
// register more that begins a value without its second register.
TGridSnapshot FloatsInCdab(std::size_t registers = 5) {
  const std::uint16_t words[] = {0x70A4, 0x3F9D, 0x0000, 0xBFC0, 0x1234};
  TRegArray values;
  for (std::uint16_t i = 0; i < registers; ++i)
    values.push_back({static_cast<std::uint16_t>(0x20 + i), words[i]});
  TGridFormats formats;
  formats.Wide = {TWideKind::wkF32, TByteOrder::boCDAB};
  return TakeSnapshot({10, 1, kWide32ColumnWidth}, formats, values, 5);
}

TEST(WideGrid, AValueStandsAtItsFirstRegisterAndItsOthersAreDimmedAndEmpty) {
  const TGridSnapshot grid = FloatsInCdab();
  const std::vector<std::string> values{"1.23", "", "-1.5", "", ""};
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(CellText(grid, 0, row), IntToHex(static_cast<std::uint32_t>(0x20 + row), 4));
    EXPECT_EQ(CellText(grid, 1, row), values[static_cast<std::size_t>(row)]);
    EXPECT_EQ(IsFollowerCell(grid, 1, row), row % 2 == 1);
    EXPECT_FALSE(IsFollowerCell(grid, 0, row));
  }
  // Beyond the range nothing belongs to a value.
  EXPECT_FALSE(IsFollowerCell(grid, 1, 5));
  EXPECT_EQ(ValueTexts(grid), (std::vector<std::string>{"1.23", "-1.5"}));
  EXPECT_EQ(BuildLogLine(grid), "1.23\t-1.5\t");
}

TEST(WideGrid, AStringIsTheWholeRange) {
  TGridFormats formats;
  formats.Wide = {TWideKind::wkStrHi};
  const TRegArray values{{0, 0x5075}, {1, 0x6D70}, {2, 0x2037}};
  const TGridSnapshot grid = TakeSnapshot({10, 1, 70}, formats, values, 3);
  EXPECT_EQ(CellText(grid, 1, 0), "Pump 7");
  EXPECT_EQ(CellText(grid, 1, 2), "");
  EXPECT_TRUE(IsFollowerCell(grid, 1, 2));
  // Until every register of the range has come, the string is not shown.
  const TGridSnapshot early = TakeSnapshot({10, 1, 70}, formats, {values[0]}, 3);
  EXPECT_EQ(CellText(early, 1, 0), "");
}

// A changed second register changes the text of the value's first: the grid must redraw from
// there, not from the register that changed.
TEST(WideGrid, AChangedRegisterRedrawsItsValuesFirstCell) {
  const TGridSnapshot before = FloatsInCdab();
  TGridSnapshot after = before;
  after.Values[3].Value = 0x3FC0;
  EXPECT_EQ(ChangedCells(&before, after), (TGridRect{0, 2, 1, 3}));
  TGridSnapshot otherOrder = before;
  otherOrder.Wide.Order = TByteOrder::boABCD;
  EXPECT_EQ(ChangedCells(&before, otherOrder), (TGridRect{0, 0, 1, 9}));
}

TEST(WideGrid, EveryReadingOfTheCellsRegister) {
  const std::string all = AllInterpretations(FloatsInCdab(), 1, 0);
  for (const char* line :
       {"Hex: 70A4", "Int: 28836", "f32-cdab: 1.23", "hex32-abcd: 70A43F9D",
        "u64-abcd: 8116682371970940864", "str-hi: p\xC2\xA4?.", "bcd: invalid"}) {
    EXPECT_NE((all + "\n").find(std::string(line) + "\n"), std::string::npos) << line << " in\n"
                                                                              << all;
  }
  // From the last register no value over two registers can be read.
  const std::string last = AllInterpretations(FloatsInCdab(), 1, 4);
  EXPECT_EQ(last.find("f32-"), std::string::npos);
  EXPECT_NE(last.find("Word: 4660"), std::string::npos);
  EXPECT_EQ(AllInterpretations(FloatsInCdab(), 1, 5), "");
}

TEST(WideGrid, ColumnsAreWideEnoughForTheValues) {
  EXPECT_EQ(
      LayOutGrid(191, 17, 10, TNumBase::nbHex, TValFormat::vfHex, TWideKind::wkF32).ColumnWidth,
      kWide32ColumnWidth);
  EXPECT_EQ(
      LayOutGrid(191, 17, 10, TNumBase::nbHex, TValFormat::vfBin, TWideKind::wkF64).ColumnWidth,
      kWide64ColumnWidth);
  // The designed binary values are not shown in a string.
  EXPECT_EQ(
      LayOutGrid(191, 17, 10, TNumBase::nbHex, TValFormat::vfBin, TWideKind::wkStrHi).ColumnWidth,
      kNarrowColumnWidth);
}

TEST(WideGrid, AddressesInEachNotation) {
  TGridFormats formats;
  formats.Function = 4;
  formats.AddrNotation = TAddrNotation::anReference;
  const TRegArray values{{9998, 1}, {9999, 2}};
  const TGridSnapshot grid = TakeSnapshot({10, 1, 70}, formats, values, 2);
  EXPECT_EQ(CellText(grid, 0, 0), "39999");
  EXPECT_EQ(CellText(grid, 0, 1), "310000");
  formats.AddrNotation = TAddrNotation::anOneBased;
  EXPECT_EQ(CellText(TakeSnapshot({10, 1, 70}, formats, values, 2), 0, 0), "9999");
}

// A tab of coils read with 01h from 0010h, 20 of them, on a grid of 10 rows.
class ItemTab : public ::testing::Test {
 protected:
  ItemTab() {
    rig.Que.Clock.Now = 1'000'000;
    rig.Type(TControl::AddrEdit, "10");
    rig.Type(TControl::CntEdit, "20");
    rig.Fields.SetItemIndex(TControl::FuncBox, 0);
    rig.Fields.SetChecked(TControl::ItemBitsBox, true);
    rig.Page.ItemBitsBoxClick();
    rig.Page.Bin2Click(TNumBase::nbHex);
    rig.Tick(1);
    rig.Que.Que.Clear();
  }
  void PollAgain() {
    rig.Tick(300);
    rig.Que.Que.Clear();
  }
  void DoubleClickAt(int column, int row) {
    const auto& page = rig.Tabs.Page(1);
    rig.Page.RegistryGridMouseMove(column * (page.ColumnWidth + 1) + 5,
                                   row * (page.RowHeight + 1) + 5);
    rig.Page.RegistryGridDblClick(1);
  }
  RegsRig rig;
};

TEST_F(ItemTab, EachCellShowsOneItemAndWordsDoNotOverwriteThem) {
  std::vector<bool> bits(20, false);
  bits[1] = bits[12] = true;
  rig.Regs.StoreBits(0x10, bits, 0x01);
  // The same answer as 16 items to an entry, which a designed tab of coils takes.
  rig.Regs.StoreAnswer({{0x10, 0x4000}, {0x11, 0x1000}}, 0x01);
  // Items of another function, or outside the range, are not this tab's.
  rig.Regs.StoreBits(0x10, std::vector<bool>(20, true), 0x02);
  rig.Regs.StoreBits(0x24, {true}, 0x01);
  PollAgain();
  const TGridSnapshot& grid = *rig.Tabs.Page(1).Shown;
  for (int item = 0; item < 20; ++item) {
    SCOPED_TRACE(item);
    EXPECT_EQ(CellText(grid, 2 * (item / 10) + 1, item % 10), bits[item] ? "1" : "0");
  }
  EXPECT_EQ(CellText(grid, 0, 1), "0011");
  EXPECT_EQ(BuildLogLine(grid), "0\t1\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t1\t0\t0\t0\t0\t0\t0\t0\t");
}

TEST_F(ItemTab, ADoubleClickTogglesTheCoilItShowsWith05) {
  std::vector<bool> bits(20, false);
  bits[12] = true;
  rig.Regs.StoreBits(0x10, bits, 0x01);
  PollAgain();
  DoubleClickAt(1, 3);  // item 3, off
  DoubleClickAt(3, 2);  // item 12, on
  EXPECT_TRUE(rig.Form.Shown.empty());
  ASSERT_EQ(rig.Que.Que.Requests().size(), 2U);
  EXPECT_EQ(rig.Que.Que.Requests()[0].Pdu, (TBytes{0x05, 0x00, 0x13, 0xFF, 0x00}));
  EXPECT_EQ(rig.Que.Que.Requests()[1].Pdu, (TBytes{0x05, 0x00, 0x1C, 0x00, 0x00}));
}

// Items 2 to 13 selected, from column pair 0 row 2 to column pair 1 row 3.
TEST_F(ItemTab, TheSelectedCoilsAreWrittenWithOne0FOfPackedBits) {
  EXPECT_TRUE(rig.Fields.Visible(TControl::WriteCoilsItem));
  std::vector<bool> bits(20, false);
  bits[3] = bits[12] = true;
  rig.Regs.StoreBits(0x10, bits, 0x01);
  PollAgain();
  rig.Tabs.Page(1).Selection = {1, 2, 2, 3};
  rig.Form.KeepValue = true;
  for (const char* typed : {"12", "", "1111000011"}) {
    rig.Form.Answer.ValueText = typed;
    rig.Page.WriteCoilsItemClick();
  }
  ASSERT_EQ(rig.Form.Shown.size(), 3U);
  EXPECT_EQ(rig.Form.Shown[0].Caption, "0012=");
  EXPECT_EQ(rig.Form.Shown[0].ValueText, "010000000010");
  EXPECT_EQ(rig.Form.Shown[0].Base, TNumBase::nbBin);
  EXPECT_EQ(rig.Fields.Messages,
            (std::vector<std::string>(2, "Значение не читается в формате 0/1, 1 \u2026 1968")));
  ASSERT_EQ(rig.Que.Que.Requests().size(), 1U);
  EXPECT_EQ(rig.Que.Que.Requests()[0].Pdu,
            (TBytes{0x0F, 0x00, 0x12, 0x00, 0x0A, 0x02, 0x0F, 0x03}));

  // The item belongs to the view of one coil per cell of coils and inputs.
  rig.Fields.SetItemIndex(TControl::FuncBox, 2);
  EXPECT_FALSE(rig.Fields.Visible(TControl::WriteCoilsItem));
  rig.Fields.SetItemIndex(TControl::FuncBox, 1);
  EXPECT_TRUE(rig.Fields.Visible(TControl::WriteCoilsItem));
  rig.Fields.SetChecked(TControl::ItemBitsBox, false);
  rig.Page.ItemBitsBoxClick();
  EXPECT_FALSE(rig.Fields.Visible(TControl::WriteCoilsItem));
  rig.Page.WriteCoilsItemClick();
  EXPECT_EQ(rig.Form.Shown.size(), 3U);
}

// A selection that a wide window's empty pairs end (column pair 2 is beyond the layout's two):
// items 1 to 18, to the last pair's row of the corner.
TEST_F(ItemTab, ASelectionIntoTheFillingPairsEndsInTheLastPair) {
  std::vector<bool> bits(20, false);
  bits[1] = bits[18] = true;
  rig.Regs.StoreBits(0x10, bits, 0x01);
  PollAgain();
  rig.Tabs.Page(1).Selection = {1, 1, 5, 8};
  rig.Form.Answer.Ok = false;
  rig.Page.WriteCoilsItemClick();
  ASSERT_EQ(rig.Form.Shown.size(), 1U);
  EXPECT_EQ(rig.Form.Shown[0].Caption, "0011=");
  EXPECT_EQ(rig.Form.Shown[0].ValueText, "100000000000000001");
}

// A holding-register tab in a value over registers.
class WideTab : public ::testing::Test {
 protected:
  WideTab() {
    rig.Que.Clock.Now = 1'000'000;
    rig.Type(TControl::AddrEdit, "10");
    rig.Type(TControl::CntEdit, "6");
    rig.Tick(1);
    rig.Regs.StoreAnswer(
        {{0x10, 0x3F9D}, {0x11, 0x70A4}, {0x12, 0}, {0x13, 0}, {0x14, 0x1234}, {0x15, 0}}, 0x03);
    PollAgain();
  }
  void Choose(TWideFormat format) {
    rig.Fields.SetItemIndex(TControl::WideFormatBox, WideFormatIndex(format));
  }
  void PollAgain() {
    rig.Tick(300);
    rig.Que.Que.Clear();
  }
  void DoubleClickAt(int column, int row) {
    const auto& page = rig.Tabs.Page(1);
    rig.Page.RegistryGridMouseMove(column * (page.ColumnWidth + 1) + 5,
                                   row * (page.RowHeight + 1) + 5);
    rig.Page.RegistryGridDblClick(1);
  }
  RegsRig rig;
};

TEST_F(WideTab, TheDialogWritesTheWholeValueFromItsFirstRegisterWith10) {
  Choose({TWideKind::wkF32, TByteOrder::boABCD});
  EXPECT_EQ(CellText(*rig.Tabs.Page(1).Shown, 1, 0), "1.23");
  rig.Form.KeepValue = true;
  rig.Form.Answer.ValueText = "-1.5";
  DoubleClickAt(1, 1);  // the second register of the first value
  ASSERT_EQ(rig.Form.Shown.size(), 1U);
  EXPECT_EQ(rig.Form.Shown[0].Caption, "0010=");
  EXPECT_EQ(rig.Form.Shown[0].ValueText, "1.23");
  EXPECT_EQ(rig.Form.Shown[0].Base, TNumBase::nbDec);
  ASSERT_EQ(rig.Que.Que.Requests().size(), 1U);
  EXPECT_EQ(rig.Que.Que.Requests()[0].Pdu,
            (TBytes{0x10, 0x00, 0x10, 0x00, 0x02, 0x04, 0xBF, 0xC0, 0x00, 0x00}));
}

TEST_F(WideTab, AValueThatDoesNotFitIsRefusedWithItsReason) {
  Choose({TWideKind::wkI32, TByteOrder::boCDAB});
  rig.Form.KeepValue = true;
  for (const char* text : {"2147483648", "1.5"}) {
    rig.Form.Answer.ValueText = text;
    DoubleClickAt(1, 2);
  }
  EXPECT_TRUE(rig.Que.Que.Requests().empty());
  EXPECT_EQ(rig.Fields.Messages,
            (std::vector<std::string>{
                "Значение не умещается в формат i32-cdab: -2147483648 \u2026 2147483647",
                "Значение не читается в формате i32-cdab"}));
}

// 130 registers from 10h: 123 in the first request, the 7 from 8Bh in the second.
TEST_F(WideTab, AStringOverMoreRegistersThanOneRequestCarriesTakesTwo) {
  rig.Type(TControl::CntEdit, "130");
  Choose({TWideKind::wkStrHi});
  PollAgain();
  rig.Form.KeepValue = true;
  rig.Form.Answer.ValueText = "Pump";
  DoubleClickAt(1, 4);
  ASSERT_EQ(rig.Que.Que.Requests().size(), 2U);
  const TBytes& first = rig.Que.Que.Requests()[0].Pdu;
  EXPECT_EQ(TBytes(first.begin(), first.begin() + 10),
            (TBytes{0x10, 0x00, 0x10, 0x00, 0x7B, 0xF6, 'P', 'u', 'm', 'p'}));
  EXPECT_EQ(first.size(), 6U + 246U);
  EXPECT_EQ(rig.Que.Que.Requests()[1].Pdu,
            (TBytes{0x10, 0x00, 0x8B, 0x00, 0x07, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(WideTab, OneRegisterGoesWithTheDialogsFunction) {
  Choose({TWideKind::wkBcd});
  rig.Form.KeepValue = true;
  rig.Form.Answer.ValueText = "42";
  DoubleClickAt(1, 4);
  ASSERT_EQ(rig.Que.Que.Requests().size(), 1U);
  EXPECT_EQ(rig.Que.Que.Requests()[0].Pdu, (TBytes{0x06, 0x00, 0x14, 0x00, 0x42}));
}

TEST_F(WideTab, ADesignedFormatButtonEndsTheValueOverRegisters) {
  Choose({TWideKind::wkU32, TByteOrder::boABCD});
  rig.Page.SpeedButton7Click(TValFormat::vfWord);
  EXPECT_EQ(rig.Fields.ItemIndex(TControl::WideFormatBox), 0);
  EXPECT_EQ(CellText(*rig.Tabs.Page(1).Shown, 1, 1), "28836");
  EXPECT_EQ(rig.Regs.ActiveRecord()->Wide, TWideFormat{});
}

}  // namespace
}  // namespace vorbel
