// The register write dialog: from a double-click on a grid to the write request in the queue,
// and the request bytes of the four write functions.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "register_fakes.h"
#include "registers/form_setRegVal.h"

namespace vorbel {
namespace {

using testing::RegsRig;

TEST(WriteRequest, BytesOfTheFourFunctions) {
  EXPECT_EQ(WriteRequest(0, 0x1234, 0xFF00), (TBytes{0x05, 0x12, 0x34, 0xFF, 0x00}));
  EXPECT_EQ(WriteRequest(1, 0x001D, 0xFFFE), (TBytes{0x06, 0x00, 0x1D, 0xFF, 0xFE}));
  // 0Fh carries the byte count 02h and the whole word, like 10h.
  EXPECT_EQ(WriteRequest(2, 0x0005, 0x0001),
            (TBytes{0x0F, 0x00, 0x05, 0x00, 0x01, 0x02, 0x00, 0x01}));
  EXPECT_EQ(WriteRequest(3, 0xABCD, 0x1170),
            (TBytes{0x10, 0xAB, 0xCD, 0x00, 0x01, 0x02, 0x11, 0x70}));
  EXPECT_EQ(WriteRequest(-1, 0, 0), std::nullopt);
  EXPECT_EQ(WriteRequest(4, 0, 0), std::nullopt);
}

// A written value is one 16-bit word, unsigned or signed; hexadecimal and binary texts are
// 32-bit patterns, so what DigSysMenu makes of "-2" still fits.
TEST(WriteRequest, ValueTextInTheDialogsBase) {
  struct Row {
    const char* Text;
    TNumBase Base;
    std::optional<std::uint16_t> Value;
    bool Beyond16Bits = false;
  };
  const Row rows[] = {
      {"-2", TNumBase::nbDec, 0xFFFE},
      {"-32768", TNumBase::nbDec, 0x8000},
      {"-32769", TNumBase::nbDec, std::nullopt, true},
      {"65535", TNumBase::nbDec, 0xFFFF},
      {"65536", TNumBase::nbDec, std::nullopt, true},
      {"70000", TNumBase::nbDec, std::nullopt, true},
      {"$10", TNumBase::nbDec, 16},
      {"$FFFFFFFF", TNumBase::nbDec, 0xFFFF},
      {"12x", TNumBase::nbDec, std::nullopt},
      {"", TNumBase::nbDec, std::nullopt},
      {"FFFE", TNumBase::nbHex, 0xFFFE},
      {"10000", TNumBase::nbHex, std::nullopt, true},
      {"FFFFFFFE", TNumBase::nbHex, 0xFFFE},
      {"FFFF7FFF", TNumBase::nbHex, std::nullopt, true},
      {"-2", TNumBase::nbHex, std::nullopt},
      {"1000000000000001", TNumBase::nbBin, 0x8001},
      {"10000000000000000", TNumBase::nbBin, std::nullopt, true},
      {"11111111111111111111111111111111", TNumBase::nbBin, 0xFFFF},
      {"", TNumBase::nbBin, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("\"") + row.Text + "\" in base " +
                 std::to_string(static_cast<int>(row.Base)));
    EXPECT_EQ(ReadWriteValue(row.Text, row.Base), row.Value);
    EXPECT_EQ(IsBeyond16Bits(row.Text, row.Base), row.Beyond16Bits);
  }
}

// A tab at 0010h with 20 registers on a grid of 10 rows, polled twice so that every cell pair
// shows an entry; the pointer is then put on a cell.
class DoubleClick : public ::testing::Test {
 protected:
  DoubleClick() {
    rig.Que.Clock.Now = 1'000'000;
    rig.Type(TControl::AddrEdit, "10");
    rig.Type(TControl::CntEdit, "20");
    SetFormat(TValFormat::vfHex);
    rig.Tick(1);
    // The whole range answered, 0 but entry 13 (pair 1, row 3): a register never answered has
    // blank cells, which open no dialog.
    TRegArray answer;
    for (std::uint16_t address = 0x10; address < 0x24; ++address)
      answer.push_back({address, static_cast<std::uint16_t>(address == 0x1D ? 0xFFFE : 0)});
    rig.Regs.StoreAnswer(answer, 0x03);
  }
  void SetFormat(TValFormat format) {
    rig.Page.Bin2Click(TNumBase::nbHex);
    rig.Page.Bin3Click(format);
  }
  void PollAgain() {
    rig.Que.Que.Clear();
    rig.Tick(300);
    rig.Que.Que.Clear();
  }
  // Moves the pointer over the cell and double-clicks.
  void DoubleClickAt(int column, int row) {
    const auto& page = rig.Tabs.Page(1);
    rig.Page.RegistryGridMouseMove(column * (page.ColumnWidth + 1) + 5,
                                   row * (page.RowHeight + 1) + 5);
    rig.Page.RegistryGridDblClick(1);
  }
  std::vector<TPack> Writes() const {
    return {rig.Que.Que.Requests().begin(), rig.Que.Que.Requests().end()};
  }

  RegsRig rig;
};

TEST_F(DoubleClick, AddressCaptionAndValueOfTheClickedPair) {
  PollAgain();
  for (int column : {2, 3}) {
    rig.Form.Shown.clear();
    DoubleClickAt(column, 3);
    ASSERT_EQ(rig.Form.Shown.size(), 1u) << column;
    EXPECT_EQ(rig.Form.Shown[0].Caption, "001D=");
    EXPECT_EQ(rig.Form.Shown[0].ValueText, "FFFE");
    EXPECT_EQ(rig.Form.Shown[0].Base, TNumBase::nbHex);
  }
  // The caption is hexadecimal whatever the address format.
  rig.Page.Bin2Click(TNumBase::nbDec);
  DoubleClickAt(0, 0);
  EXPECT_EQ(rig.Form.Shown.back().Caption, "0010=");
}

TEST_F(DoubleClick, ValueTextAndBaseFollowTheValueFormat) {
  PollAgain();
  struct Row {
    TValFormat Format;
    const char* Text;
    TNumBase Base;
  };
  for (const Row& row : {Row{TValFormat::vfBin, "1111111111111110", TNumBase::nbBin},
                         Row{TValFormat::vfWord, "65534", TNumBase::nbDec},
                         Row{TValFormat::vfInt, "-2", TNumBase::nbDec},
                         Row{TValFormat::vfHex, "FFFE", TNumBase::nbHex}}) {
    rig.Page.Bin3Click(row.Format);
    DoubleClickAt(3, 3);
    EXPECT_EQ(rig.Form.Shown.back().ValueText, row.Text);
    EXPECT_EQ(rig.Form.Shown.back().Base, row.Base);
  }
}

TEST_F(DoubleClick, OkQueuesTheWriteForTheChosenFunction) {
  PollAgain();
  rig.Page.Bin3Click(TValFormat::vfInt);
  struct Row {
    int FuncIndex;
    TBytes Pdu;
  };
  for (const Row& row :
       {Row{0, {0x05, 0x00, 0x1D, 0xFF, 0xFE}}, Row{1, {0x06, 0x00, 0x1D, 0xFF, 0xFE}},
        Row{2, {0x0F, 0x00, 0x1D, 0x00, 0x01, 0x02, 0xFF, 0xFE}},
        Row{3, {0x10, 0x00, 0x1D, 0x00, 0x01, 0x02, 0xFF, 0xFE}}}) {
    rig.Que.Que.Clear();
    rig.Form.Answer.FuncIndex = row.FuncIndex;
    DoubleClickAt(3, 3);
    const std::vector<TPack> writes = Writes();
    ASSERT_EQ(writes.size(), 1u) << row.FuncIndex;
    EXPECT_EQ(writes[0].Pdu, row.Pdu);
    EXPECT_EQ(writes[0].Addr, rig.Que.Window.Device);
    EXPECT_EQ(writes[0].Value, 0xFFFE);
    EXPECT_EQ(writes[0].Purpose, TReqPurpose::rpRegisters);
  }
  // An identical write still pending is not queued again.
  DoubleClickAt(3, 3);
  EXPECT_EQ(Writes().size(), 1u);
}

TEST_F(DoubleClick, ValueAsLeftInTheDialog) {
  PollAgain();
  rig.Form.KeepValue = true;
  struct Row {
    bool Ok;
    const char* Text;
    TNumBase Base;
    std::optional<std::uint16_t> Sent;
  };
  for (const Row& row : {Row{true, "12x", TNumBase::nbDec, std::nullopt},
                         Row{false, "5", TNumBase::nbDec, std::nullopt},
                         // Beyond 16 bits nothing is sent, rather than the low bits (1170h).
                         Row{true, "70000", TNumBase::nbDec, std::nullopt},
                         Row{true, "-32768", TNumBase::nbDec, 0x8000},
                         // The base was switched in the dialog: the text is read in the new one.
                         Row{true, "11", TNumBase::nbBin, 3}}) {
    rig.Que.Que.Clear();
    rig.Form.Answer = {row.Ok, row.Text, row.Base, 1};
    DoubleClickAt(1, 0);
    if (!row.Sent) {
      EXPECT_TRUE(Writes().empty()) << row.Text;
      continue;
    }
    ASSERT_EQ(Writes().size(), 1u) << row.Text;
    EXPECT_EQ(Writes()[0].Pdu, (TBytes{0x06, 0x00, 0x10, std::uint8_t(*row.Sent >> 8),
                                       std::uint8_t(*row.Sent & 0xFF)}));
    EXPECT_EQ(Writes()[0].Value, *row.Sent);
  }
}

TEST_F(DoubleClick, EmptyPairsAndUnfilledGridsOpenNothing) {
  DoubleClickAt(0, 0);  // filled once, before any value: every cell is empty
  PollAgain();
  rig.Type(TControl::CntEdit, "15");
  PollAgain();  // still the 20 values received before
  PollAgain();
  DoubleClickAt(2, 7);  // entry 17 is beyond the 15 registers
  DoubleClickAt(9, 0);  // outside the cells
  EXPECT_TRUE(rig.Form.Shown.empty());
  EXPECT_TRUE(Writes().empty());
  DoubleClickAt(2, 4);
  EXPECT_EQ(rig.Form.Shown.size(), 1u);
}

TEST_F(DoubleClick, AddressFromTheCurrentStartBeforeTheNextPoll) {
  PollAgain();
  rig.Type(TControl::AddrEdit, "FFFA");
  DoubleClickAt(3, 3);  // FFFAh + 3 + 10 wraps to 0007h
  ASSERT_EQ(rig.Form.Shown.size(), 1u);
  EXPECT_EQ(rig.Form.Shown[0].Caption, "0007=");
  EXPECT_EQ(rig.Form.Shown[0].ValueText, "FFFE");  // the grid still shows the old cells
}

TEST_F(DoubleClick, EchoOfTheWriteFlashesLimeOrRed) {
  PollAgain();
  rig.Page.Bin3Click(TValFormat::vfInt);
  struct Row {
    std::uint8_t EchoLow;
    TColor Colour;
  };
  for (const Row& row : {Row{0xFE, colors::Lime}, Row{0xFD, colors::Red}}) {
    rig.Que.Que.Clear();
    DoubleClickAt(3, 3);
    ASSERT_TRUE(rig.Que.Que.SendTick().has_value());
    const std::uint16_t id = rig.Que.Que.Requests()[0].TransId;
    rig.Que.Que.HandleAnswer(testing::TcpFrame(id, {0x01, 0x06, 0x00, 0x1D, 0xFF, row.EchoLow}));
    rig.Regs.BlinkStep();
    EXPECT_EQ(CellBackground(2, 3, false, rig.Regs.Flash()), row.Colour);
    EXPECT_EQ(CellBackground(3, 3, false, rig.Regs.Flash()), row.Colour);
    EXPECT_NE(CellBackground(2, 4, false, rig.Regs.Flash()), row.Colour);
  }
}

}  // namespace
}  // namespace vorbel
