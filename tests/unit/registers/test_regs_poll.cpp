// Register tabs: their records, captions and fields, the poll with its slots and chunked reads,
// and the storing of answers, run against the page's fakes and a real queue.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/unit_numbers.h"
#include "register_fakes.h"

namespace vorbel {
namespace {

using testing::RegsRig;
using TRead = RegsRig::TRead;

class RegsTest : public ::testing::Test {
 protected:
  RegsTest() { rig.Que.Clock.Now = 1'000'000; }  // slot 3333 for 300 ms

  // The Default tab with hexadecimal addresses and values, as the settings usually leave it.
  void HexDefault() {
    rig.Fields.Marks = {{TControl::Hex2, true}, {TControl::Hex4, true}};
    rig.Regs.StoreControls();
  }
  void Answer(const TRegArray& values) { rig.Regs.StoreAnswer(values, 0x03); }
  TRegArray Range(std::uint16_t start, std::uint16_t count, std::uint16_t firstValue) {
    TRegArray values;
    for (std::uint16_t i = 0; i < count; ++i) {
      values.push_back({std::uint16_t(start + i), std::uint16_t(firstValue + i)});
    }
    return values;
  }

  RegsRig rig;
  const TSheetId ts1 = 1;
};

TEST_F(RegsTest, DefaultTabTakesTheDesignedFields) {
  ASSERT_EQ(rig.Regs.Tabs().size(), 1u);
  const TQRegInfo& tab = rig.Tab(0);
  EXPECT_EQ(tab.Sheet, ts1);
  EXPECT_EQ(tab.StartAddr, 0);
  EXPECT_EQ(tab.Count, 10);
  EXPECT_EQ(tab.Func, 3);
  EXPECT_EQ(tab.AddrFormat, TNumBase::nbBin);
  EXPECT_EQ(tab.ValFormat, TValFormat::vfBin);
  EXPECT_EQ(tab.Period, 300);
  EXPECT_EQ(tab.LastSlot, 0);
  EXPECT_TRUE(tab.Values.empty());
  EXPECT_EQ(rig.Tabs.Page(ts1).Caption, "Default");  // until the first change
}

TEST_F(RegsTest, CaptionsFollowStartAndCount) {
  rig.Type(TControl::AddrEdit, "1G");  // does not read in hex: start 0
  EXPECT_EQ(rig.Tabs.Page(ts1).Caption, "Default 0000#10");
  rig.Type(TControl::AddrEdit, "1F");
  rig.Type(TControl::CntEdit, "250");
  EXPECT_EQ(rig.Tabs.Page(ts1).Caption, "Default 001F#250");
  EXPECT_EQ(rig.Tab(0).StartAddr, 0x1F);
  rig.Type(TControl::AddrEdit, "12345");  // kept modulo 65536
  EXPECT_EQ(rig.Tab(0).StartAddr, 0x2345);
  rig.Type(TControl::CntEdit, "-1");
  EXPECT_EQ(rig.Tab(0).Count, 65535);

  rig.Page.N4Click();
  const TSheetId added = *rig.Tabs.Active;
  EXPECT_EQ(rig.Tabs.Page(added).Caption, "0000#10");
  // The caption follows the fields' bases.
  rig.Fields.Bases[TControl::AddrEdit] = TNumBase::nbDec;
  rig.Fields.Bases[TControl::CntEdit] = TNumBase::nbBin;
  rig.Type(TControl::AddrEdit, "16");
  EXPECT_EQ(rig.Tabs.Page(added).Caption, "16#0000000000001010");
}

TEST_F(RegsTest, AddedTabIsActiveWithItsDefaultsAndPolledAtTheNextTick) {
  HexDefault();
  rig.Type(TControl::AddrEdit, "100");
  rig.Fields.SetItemIndex(TControl::FuncBox, 3);
  rig.Type(TControl::Edit1, "1000");
  rig.Page.N4Click();
  ASSERT_EQ(rig.Regs.Tabs().size(), 2u);
  const TQRegInfo& tab = rig.Tab(1);
  EXPECT_EQ(*rig.Tabs.Active, tab.Sheet);
  EXPECT_EQ(rig.Tabs.Page(tab.Sheet).FileText, "RegOut.txt");
  EXPECT_EQ(rig.Fields.Text(TControl::AddrEdit), "0000");
  EXPECT_EQ(rig.Fields.Text(TControl::CntEdit), "10");
  EXPECT_EQ(rig.Fields.ItemIndex(TControl::FuncBox), 2);
  EXPECT_EQ(rig.Fields.Text(TControl::Edit1), "300");
  for (TControl on : {TControl::Hex2, TControl::Hex4, TControl::SpeedButton10}) {
    EXPECT_TRUE(rig.Fields.Checked(on));
  }
  for (TControl off : {TControl::Bin2, TControl::Dec2, TControl::Bin3, TControl::Hex3,
                       TControl::SpeedButton7, TControl::SpeedButton9}) {
    EXPECT_FALSE(rig.Fields.Checked(off));
  }
  // The Default tab kept what was typed into it (no StoreControls ran for it).
  EXPECT_EQ(rig.Tab(0).StartAddr, 0x100);
  EXPECT_EQ(rig.Tab(0).Func, 4);
  EXPECT_EQ(rig.Tab(0).Period, 1000);

  rig.Tick(1);
  EXPECT_EQ(rig.Reads(), (std::vector<TRead>{{0x100, 10, 4}, {0x0000, 10, 3}}));
}

TEST_F(RegsTest, PeriodTextAndItsFloor) {
  struct Row {
    const char* Text;
    std::int32_t Period;
  };
  for (const Row& row : {Row{"5", 10}, Row{"abc", 10}, Row{"", 10}, Row{"9", 10}, Row{"10", 10},
                         Row{"-3", 10}, Row{"$64", 100}, Row{"250 ", 100}, Row{"300", 300}}) {
    rig.Type(TControl::Edit1, row.Text);
    EXPECT_EQ(rig.Tab(0).Period, row.Period) << '"' << row.Text << '"';
  }
}

TEST_F(RegsTest, SettingThePeriodRestartsTheSlots) {
  rig.Tick(0);
  EXPECT_EQ(rig.Tab(0).LastSlot, 1'000'000 / 300);
  rig.Type(TControl::Edit1, "500");
  EXPECT_EQ(rig.Tab(0).LastSlot, 0);
  rig.Que.Que.Clear();
  rig.Tick(1);  // polled at once, not at the next multiple of 500
  EXPECT_EQ(rig.Reads().size(), 1u);
  EXPECT_EQ(rig.Tab(0).LastSlot, 1'000'001 / 500);
}

TEST_F(RegsTest, PollsAreAlignedToMultiplesOfThePeriod) {
  rig.Que.Clock.Now = 999'900;  // slot 3333 starts at 999 900
  std::vector<int> polledAt;
  for (int ms = 0; ms <= 1000; ms += 50) {
    rig.Que.Clock.Now = 999'900 + static_cast<std::uint64_t>(ms);
    const int before = rig.Tabs.Page(ts1).Fillings;
    rig.Page.RegistryTickTimer(true);
    if (rig.Tabs.Page(ts1).Fillings != before) polledAt.push_back(ms);
  }
  EXPECT_EQ(polledAt, (std::vector<int>{0, 300, 600, 900}));
  // A late tick polls once; the slots missed are not made up for.
  rig.Que.Clock.Now += 3000;
  rig.Page.RegistryTickTimer(true);
  rig.Page.RegistryTickTimer(true);
  EXPECT_EQ(rig.Tabs.Page(ts1).Fillings, 5);
}

TEST_F(RegsTest, PollingGoesOnPastThirtyTwoBitsOfMilliseconds) {
  rig.Que.Clock.Now = 0xFFFF'FF00;
  rig.Tick(0);
  rig.Tick(300);  // the tick count is past 2^32 now
  rig.Tick(300);
  EXPECT_EQ(rig.Tabs.Page(ts1).Fillings, 3);
  rig.Que.Clock.Now = std::uint64_t{60} * 24 * 3600 * 1000;  // sixty days
  rig.Tick(0);
  EXPECT_EQ(rig.Tabs.Page(ts1).Fillings, 4);
}

TEST_F(RegsTest, ReadsInChunksOfAtMost112Registers) {
  struct Row {
    const char* Start;
    const char* Count;
    std::vector<TRead> Reads;
  };
  const std::vector<Row> rows{
      {"0", "250", {{0, 112, 3}, {112, 112, 3}, {224, 26, 3}}},
      {"0", "112", {{0, 112, 3}}},
      {"0", "113", {{0, 112, 3}, {112, 1, 3}}},
      {"0", "1", {{0, 1, 3}}},
      // Past FFFFh the addresses wrap to 0000h.
      {"FFF0", "250", {{0xFFF0, 112, 3}, {0x0060, 112, 3}, {0x00D0, 26, 3}}},
      {"0", "65535", {}},
  };
  for (const Row& row : rows) {
    rig.Que.Que.Clear();
    rig.Type(TControl::AddrEdit, row.Start);
    rig.Type(TControl::CntEdit, row.Count);
    rig.Regs.SetPeriod(300);
    rig.Tick(1);
    const std::vector<TRead> reads = rig.Reads();
    if (row.Reads.empty()) {
      ASSERT_EQ(reads.size(), 586u);  // 585 × 112 + 15
      EXPECT_EQ(reads.back(), (TRead{std::uint16_t(585 * 112), 15, 3}));
    } else {
      EXPECT_EQ(reads, row.Reads) << row.Start << "#" << row.Count;
    }
    for (const TPack& pack : rig.Que.Que.Requests()) {
      EXPECT_EQ(pack.Purpose, TReqPurpose::rpRegisters);
      EXPECT_EQ(pack.Addr, rig.Que.Window.Device);
    }
  }
}

TEST_F(RegsTest, PendingReadsAreNotQueuedTwice) {
  rig.Type(TControl::CntEdit, "113");
  rig.Tick(1);
  rig.Tick(300);
  EXPECT_EQ(rig.Reads().size(), 2u);
  rig.Que.Que.Remove(0);  // the first chunk was answered
  rig.Tick(300);
  EXPECT_EQ(rig.Reads(), (std::vector<TRead>{{112, 1, 3}, {0, 112, 3}}));
}

TEST_F(RegsTest, FirstPollBlankSecondShowsTheValues) {
  HexDefault();
  rig.Tick(1);
  const TQRegInfo& tab = rig.Tab(0);
  EXPECT_EQ(tab.Values.size(), 10u);
  for (int row = 0; row < 10; ++row)
    EXPECT_EQ(rig.Tabs.Cell(ts1, 0, row), "") << row;
  EXPECT_EQ(rig.Tabs.Page(ts1).Shown->Layout, (TGridLayout{10, 1, 70}));
  Answer(Range(0, 4, 0x100));               // rows 4 to 9 get no answer
  EXPECT_EQ(rig.Tabs.Cell(ts1, 1, 0), "");  // nothing is drawn on an answer
  rig.Tick(300);
  EXPECT_EQ(rig.Tabs.Cell(ts1, 0, 3), "0003");
  EXPECT_EQ(rig.Tabs.Cell(ts1, 1, 3), "0103");
  // Registers that no read has answered stay blank, where "0000" would pass for a value.
  for (const int column : {0, 1}) {
    EXPECT_EQ(rig.Tabs.Cell(ts1, column, 4), "");
    EXPECT_EQ(rig.Tabs.Cell(ts1, column, 9), "");
  }
  Answer(Range(9, 1, 0));
  rig.Tick(300);
  EXPECT_EQ(rig.Tabs.Cell(ts1, 0, 9), "0009");
  EXPECT_EQ(rig.Tabs.Cell(ts1, 1, 9), "0000");
}

TEST_F(RegsTest, AnswersBeyondTheSizedValuesWaitForTheNextPoll) {
  rig.Tick(1);
  rig.Type(TControl::CntEdit, "20");
  Answer(Range(0, 20, 1));  // before the next poll only the first ten are taken
  EXPECT_EQ(rig.Tab(0).Values.size(), 10u);
  EXPECT_EQ(rig.Tab(0).Values[9], (TRegEntry{9, 10}));
  rig.Tick(300);
  EXPECT_EQ(rig.Tab(0).Values.size(), 20u);
  EXPECT_EQ(rig.Tab(0).Values[10], (TRegEntry{0, 0}));
  Answer(Range(0, 20, 1));
  EXPECT_EQ(rig.Tab(0).Values[19], (TRegEntry{19, 20}));
}

TEST_F(RegsTest, AnswersOutsideTheRangeAreNotStored) {
  rig.Type(TControl::AddrEdit, "FFF0");
  rig.Type(TControl::CntEdit, "250");
  rig.Tick(1);
  // The wrapped addresses fall below the start.
  Answer(Range(0x0000, 112, 7));
  for (const TRegEntry& entry : rig.Tab(0).Values)
    EXPECT_EQ(entry, (TRegEntry{}));
  Answer({{0xFFEF, 1}, {0xFFF0, 2}, {0xFFFF, 3}});
  EXPECT_EQ(rig.Tab(0).Values[0], (TRegEntry{0xFFF0, 2}));
  EXPECT_EQ(rig.Tab(0).Values[15], (TRegEntry{0xFFFF, 3}));
}

// Holding and input registers at the same addresses are different things: each tab shows the
// answers of its own function only.
TEST_F(RegsTest, OverlappingTabsWithDifferentFunctionsTakeOnlyTheirOwnAnswers) {
  rig.Tick(1);
  rig.Page.N4Click();
  rig.Fields.SetItemIndex(TControl::FuncBox, 3);  // 04h
  rig.Tick(1);
  EXPECT_EQ(rig.Reads(), (std::vector<TRead>{{0, 10, 3}, {0, 10, 4}}));
  rig.Regs.StoreAnswer(Range(0, 10, 0x30), 0x03);
  rig.Regs.StoreAnswer(Range(5, 2, 0x40), 0x04);
  EXPECT_EQ(rig.Tab(0).Values[5], (TRegEntry{5, 0x35}));
  EXPECT_EQ(rig.Tab(1).Values[4], (TRegEntry{}));
  EXPECT_EQ(rig.Tab(1).Values[5], (TRegEntry{5, 0x40}));
  rig.Regs.StoreAnswer(Range(0, 10, 0x50), 0x01);  // coils read by no tab
  EXPECT_EQ(rig.Tab(0).Values[5], (TRegEntry{5, 0x35}));
  EXPECT_EQ(rig.Tab(1).Values[5], (TRegEntry{5, 0x40}));
}

TEST(RegsCoils, CoilTabTakesSixteenBitsPerAnswerEntry) {
  // The whole road: the poll's read goes out, the device answers, the queue decodes the answer.
  // How an odd last data byte (1 to 8 coils) is decoded is the queue's rule, not looked at here.
  struct Row {
    const char* Count;
    TBytes Data;
    std::size_t Stored;
  };
  for (const Row& row : {Row{"10", {0xA5, 0x03}, 1}, Row{"32", {0xA5, 0x03, 0x00, 0x00}, 2}}) {
    RegsRig rig;
    rig.Fields.SetItemIndex(TControl::FuncBox, 0);
    rig.Type(TControl::AddrEdit, "20");
    rig.Type(TControl::CntEdit, row.Count);
    rig.Tick(1000);
    const std::optional<TBytes> frame = rig.Que.Que.SendTick();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(rig.Que.Que.Requests()[0].Pdu[0], 0x01);
    TBytes body{0x01, 0x01, static_cast<std::uint8_t>(row.Data.size())};
    body.insert(body.end(), row.Data.begin(), row.Data.end());
    rig.Que.Que.HandleAnswer(testing::TcpFrame(rig.Que.Que.Requests()[0].TransId, body));
    EXPECT_TRUE(rig.Que.Que.Requests().empty());
    const TRegArray& values = rig.Tab(0).Values;
    ASSERT_EQ(values.size(), ReadInt(row.Count).value());
    for (std::size_t i = 0; i < values.size(); ++i) {
      const TRegEntry expected = i == 0                      ? TRegEntry{0x20, 0xA503}
                                 : i == 1 && row.Stored == 2 ? TRegEntry{0x21, 0x0000}
                                                             : TRegEntry{};
      EXPECT_EQ(values[i], expected) << row.Count << " entry " << i;
    }
  }
}

TEST_F(RegsTest, CountZeroIsNeitherLaidOutNorRead) {
  rig.Tick(1);
  const auto shown = rig.Tabs.Page(ts1).Shown;
  rig.Type(TControl::CntEdit, "0");
  rig.Que.Que.Clear();
  rig.Tick(300);
  rig.Tick(300);
  EXPECT_TRUE(rig.Reads().empty());
  EXPECT_EQ(rig.Tabs.Page(ts1).Shown, shown);  // the grid keeps what it showed
  EXPECT_EQ(rig.Tabs.Page(ts1).Fillings, 1);
}

TEST_F(RegsTest, PeriodZeroOrNegativeIsNeverPolled) {
  for (const char* period : {"0", "-1"}) {
    rig.Fields.Texts[TControl::Edit1] = period;  // stored without the floor
    rig.Regs.StoreControls();
    EXPECT_EQ(rig.Tab(0).Period, ReadInt(period).value());
    rig.Que.Clock.Now = std::uint64_t{1} << 40;
    rig.Tick(1);
    EXPECT_TRUE(rig.Reads().empty()) << period;
  }
}

TEST_F(RegsTest, AGridLowerThanARowEndsTheStep) {
  rig.Page.N4Click();
  const TSheetId added = *rig.Tabs.Active;
  rig.Tabs.Page(ts1).ClientHeight = 17;
  rig.Tick(1);
  EXPECT_TRUE(rig.Reads().empty());
  EXPECT_EQ(rig.Tabs.Page(added).Fillings, 0);
  EXPECT_EQ(rig.Tabs.Page(ts1).ColumnWidth, 110);  // only the width was set
  // The Default tab waits for its next slot; the tab after it is polled at the next tick.
  rig.Tick(1);
  EXPECT_EQ(rig.Tabs.Page(added).Fillings, 1);
  EXPECT_EQ(rig.Reads(), (std::vector<TRead>{{0, 10, 3}}));
}

TEST_F(RegsTest, NoPollOfflineOrOnAnotherPage) {
  rig.Que.Clock.Advance(1);
  rig.Page.RegistryTickTimer(false);
  rig.Fields.Page = TMainPage::Commands;
  rig.Page.RegistryTickTimer(true);
  EXPECT_TRUE(rig.Reads().empty());
  EXPECT_EQ(rig.Tabs.Page(ts1).Fillings, 0);
  rig.Fields.Page = TMainPage::Registers;
  rig.Page.RegistryTickTimer(true);
  EXPECT_EQ(rig.Reads().size(), 1u);
  // Answers to reads already queued are stored while polling is stopped.
  rig.Page.RegistryTickTimer(false);
  Answer(Range(0, 1, 9));
  EXPECT_EQ(rig.Tab(0).Values[0], (TRegEntry{0, 9}));
}

TEST_F(RegsTest, SwitchingTabsStoresAndLoadsTheFields) {
  rig.Page.N4Click();
  const TSheetId added = *rig.Tabs.Active;
  rig.Type(TControl::AddrEdit, "40");
  rig.Type(TControl::Edit1, "5");
  rig.SwitchTo(ts1);
  EXPECT_EQ(rig.Fields.Text(TControl::AddrEdit), "0000");
  EXPECT_EQ(rig.Fields.Text(TControl::Edit1), "300");
  EXPECT_TRUE(rig.Fields.Checked(TControl::Bin2));
  EXPECT_TRUE(rig.Fields.Checked(TControl::SpeedButton7));
  // Stored without the floor on leaving, floored again when the field is loaded.
  rig.Fields.Texts[TControl::Edit1] = "7";
  rig.Fields.Marks[TControl::Bin2] = false;
  rig.Fields.Marks[TControl::Dec2] = true;
  rig.SwitchTo(added);
  EXPECT_EQ(rig.Tab(0).Period, 7);
  EXPECT_EQ(rig.Tab(0).AddrFormat, TNumBase::nbDec);
  EXPECT_EQ(rig.Fields.Text(TControl::AddrEdit), "0040");
  EXPECT_EQ(rig.Tab(1).Period, 10);
  rig.SwitchTo(ts1);
  EXPECT_EQ(rig.Fields.Text(TControl::Edit1), "7");
  EXPECT_EQ(rig.Tab(0).Period, 10);
}

TEST_F(RegsTest, StoreControlsKeepsWhatWasStoredBeforeAFieldThatDoesNotRead) {
  rig.Fields.Texts[TControl::AddrEdit] = "A0";
  rig.Fields.Texts[TControl::CntEdit] = "x";
  rig.Fields.Indexes[TControl::FuncBox] = -1;
  rig.Fields.Texts[TControl::Edit1] = "abc";
  rig.Regs.StoreControls();
  EXPECT_EQ(rig.Tab(0).StartAddr, 0xA0);
  EXPECT_EQ(rig.Tab(0).Count, 0);
  EXPECT_EQ(rig.Tab(0).Func, 3);
  EXPECT_EQ(rig.Tab(0).Period, 300);
}

TEST_F(RegsTest, RemovingTabs) {
  rig.Page.N4Click();
  const TSheetId second = *rig.Tabs.Active;
  rig.Type(TControl::AddrEdit, "200");
  rig.Page.N4Click();
  const TSheetId third = *rig.Tabs.Active;
  rig.Type(TControl::AddrEdit, "300");

  rig.Regs.RemoveTab(ts1);  // the Default tab stays
  rig.Regs.RemoveTab(std::nullopt);
  EXPECT_EQ(rig.Regs.Tabs().size(), 3u);

  rig.SwitchTo(second);
  rig.Page.N5Click();  // the page after it becomes active
  EXPECT_EQ(rig.Regs.Tabs().size(), 2u);
  EXPECT_EQ(rig.Regs.IndexOfSheet(second), -1);
  EXPECT_EQ(*rig.Tabs.Active, third);
  EXPECT_EQ(rig.Fields.Text(TControl::AddrEdit), "0300");

  rig.Page.N5Click();  // the last page: the first becomes active
  EXPECT_EQ(rig.Tabs.Pages.size(), 1u);
  EXPECT_EQ(*rig.Tabs.Active, ts1);
  EXPECT_EQ(rig.Fields.Text(TControl::AddrEdit), "0000");
  EXPECT_EQ(rig.Fields.Text(TControl::CntEdit), "10");
  rig.Page.N5Click();
  EXPECT_EQ(rig.Regs.Tabs().size(), 1u);
}

TEST_F(RegsTest, RemovingAnotherTabKeepsTheActiveOne) {
  rig.Page.N4Click();
  const TSheetId second = *rig.Tabs.Active;
  rig.SwitchTo(ts1);
  rig.Regs.RemoveTab(second);
  EXPECT_EQ(*rig.Tabs.Active, ts1);
  EXPECT_EQ(rig.Regs.IndexOfSheet(second), -1);
}

TEST_F(RegsTest, OperationsWithoutAnActiveTabDoNothing) {
  rig.Tabs.Active.reset();
  rig.Regs.SetStartText("10");
  rig.Regs.SetPeriod(20);
  rig.Regs.RefreshGrid();
  rig.Regs.LoadControls();
  rig.Page.N3Click();
  EXPECT_EQ(rig.Tab(0).StartAddr, 0);
  EXPECT_EQ(rig.Tab(0).Period, 300);
  EXPECT_EQ(rig.Regs.GetStartAddr(), 0);
  EXPECT_EQ(rig.Regs.GetValFormat(), TValFormat::vfHex);
  EXPECT_FALSE(rig.Regs.GetFileEdit().has_value());
  EXPECT_EQ(rig.Tabs.Page(ts1).Fillings, 0);
}

TEST_F(RegsTest, FormatChangesRefreshOnlyTheActiveGrid) {
  HexDefault();
  rig.Page.N4Click();
  const TSheetId added = *rig.Tabs.Active;
  rig.Tick(1);
  Answer(Range(0, 10, 0xFFFE));
  const std::size_t reads = rig.Reads().size();
  rig.Page.Bin3Click(TValFormat::vfInt);  // "Int" in the menu presses the "integer" button
  EXPECT_TRUE(rig.Fields.Checked(TControl::SpeedButton9));
  EXPECT_FALSE(rig.Fields.Checked(TControl::SpeedButton10));
  EXPECT_EQ(rig.Tabs.Cell(added, 1, 0), "-2");
  rig.Page.SpeedButton7Click(TValFormat::vfHex);  // the "hex" button checks "Hex"
  EXPECT_TRUE(rig.Fields.Checked(TControl::Hex4));
  EXPECT_FALSE(rig.Fields.Checked(TControl::Hex3));
  EXPECT_EQ(rig.Tabs.Cell(added, 1, 0), "FFFE");
  rig.Page.Bin2Click(TNumBase::nbBin);
  EXPECT_EQ(rig.Tabs.Page(added).ColumnWidth, 110);
  EXPECT_EQ(rig.Tabs.Cell(added, 0, 1), "0000000000000001");
  EXPECT_EQ(rig.Tabs.Page(ts1).ColumnWidth, 70);  // until its next poll
  EXPECT_EQ(rig.Reads().size(), reads);           // a refresh reads nothing
}

TEST_F(RegsTest, WriteEchoFlashesTheActiveGrid) {
  HexDefault();
  rig.Tick(1);
  rig.Regs.ShowEcho(0x0005, true);
  EXPECT_EQ(rig.Regs.Flash().FlashCol, 0);
  EXPECT_EQ(rig.Regs.Flash().FlashRow, 5);
  EXPECT_EQ(rig.Tabs.Page(ts1).Repaints, 0);  // nothing is repainted at the echo
  for (int i = 0; i < 6; ++i)
    rig.Regs.BlinkStep();
  EXPECT_EQ(rig.Tabs.Page(ts1).Repaints, 4);
  EXPECT_FALSE(rig.Regs.Flash().FlashOn);
}

TEST_F(RegsTest, CopyPutsTheSelectionOnTheClipboard) {
  HexDefault();
  rig.Type(TControl::AddrEdit, "5");
  rig.Tick(1);
  Answer({{0x0005, 0x0102}});
  rig.Tick(300);
  rig.Tabs.Page(ts1).Selection = {0, 0, 1, 0};
  rig.Page.N3Click();
  EXPECT_EQ(rig.Tabs.Clipboard, " 0005             0102            \r\n");
  rig.Page.CopyTableItemClick();
  EXPECT_EQ(rig.Tabs.Clipboard, "0005\t0102");
}

}  // namespace
}  // namespace vorbel
