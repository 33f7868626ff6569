// The register page's writes of values as devices hold them, against pymodbus and the libmodbus
// slave: a float32 typed into the write dialog in each byte order lies on the wire in that order
// and reads back equal, and a coil toggled in the view of one coil per cell changes that coil
// and no other. The page is polled as RegistryTick polls it, through the whole exchange path.
#include <gtest/gtest.h>

#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "engine/value_formats.h"
#include "links_test_support.h"
#include "registers/register_grid.h"
#include "support/main_form_rig.h"
#include "support/slave_link.h"

namespace vorbel {
namespace {

using test::kWait;
using test::TMainFormRig;
using test::TPeerFraming;
using test::TSlaveChoice;
using test::TSlaveLayout;
using test::TSlaveOnLink;
using test::TSlaveSoftware;

class ValueWritesOnSlave : public ::testing::TestWithParam<TSlaveChoice> {
 protected:
  void SetUp() override {
    if (GetParam().Software == TSlaveSoftware::ssLibmodbus && test::kSlaveProgram.empty())
      GTEST_SKIP() << "built without libmodbus";
    Slave = std::make_unique<TSlaveOnLink>(GetParam(), test::kSlaveProgram);
    Rig.View.SetText(TControl::TimeOutEdit, "1000");
    ASSERT_TRUE(Rig.OpenLink(Slave->Address(), GetParam().Framing, kWait)) << Slave->Address();
    Rig.View.SetText(TControl::Edit1, "10");
    // RegistryTick, as the window runs it while the link is online.
    QObject::connect(&FRegistryTick, &QTimer::timeout, [this] { Rig.Form->RegistryTickTimer(); });
    FRegistryTick.start(1);
  }

  // The Default tab's range: start in the field's designed hexadecimal, count in decimal.
  void ShowRange(int funcItem, const std::string& startHex, const std::string& count) {
    Rig.View.SetItemIndex(TControl::FuncBox, funcItem);
    Rig.View.SetText(TControl::AddrEdit, startHex);
    Rig.View.SetText(TControl::CntEdit, count);
  }

  const TGridSnapshot* Grid() const { return Rig.Tabs.Page(Rig.Tabs.DesignedSheet()).Shown.get(); }

  // Polls until the cell shows the text; false when it does not within the limit.
  bool WaitForCell(int column, int row, const std::string& text) {
    return Rig.WaitFor([&] { return Grid() != nullptr && CellText(*Grid(), column, row) == text; },
                       kWait);
  }

  void DoubleClickAt(int column, int row) {
    const auto& page = Rig.Tabs.Page(Rig.Tabs.DesignedSheet());
    Rig.Form->RegisterPage().RegistryGridMouseMove(column * (page.ColumnWidth + 1) + 5,
                                                   row * (page.RowHeight + 1) + 5);
    Rig.Form->RegisterPage().RegistryGridDblClick(Rig.Tabs.DesignedSheet());
  }

  // The link is closed before its slave stops.
  std::unique_ptr<TSlaveOnLink> Slave;
  TMainFormRig Rig;

 private:
  QTimer FRegistryTick;
};

// 3.14159 as a float32 is 40490FD0h: A = 40h, B = 49h, C = 0Fh, D = D0h.
TEST_P(ValueWritesOnSlave, AFloatTypedInEachOrderLiesOnTheWireInItAndReadsBackEqual) {
  struct TRow {
    TByteOrder Order;
    std::string Words;  // the two registers in hex, as the grid shows them in Hex
  };
  const std::vector<TRow> rows{{TByteOrder::boABCD, "4049 0FD0"},
                               {TByteOrder::boCDAB, "0FD0 4049"},
                               {TByteOrder::boBADC, "4940 D00F"},
                               {TByteOrder::boDCBA, "D00F 4940"}};
  // Registers 20 and 21 of the slave, 1014h and 1015h before the write.
  ShowRange(2, "14", "2");
  Rig.SetRegForm.KeepValue = true;
  Rig.SetRegForm.Answer.ValueText = "3.14159";
  for (const TRow& row : rows) {
    const TWideFormat format{TWideKind::wkF32, row.Order};
    SCOPED_TRACE(WideFormatName(format));
    Rig.View.SetItemIndex(TControl::WideFormatBox, 0);
    ASSERT_TRUE(WaitForCell(1, 0, "1014")) << "the registers are restored by the row before";
    Rig.View.SetItemIndex(TControl::WideFormatBox, WideFormatIndex(format));
    ASSERT_TRUE(Rig.WaitFor([&] { return Grid()->Wide == format; }, kWait));
    DoubleClickAt(1, 1);  // the value's second register opens its first
    ASSERT_TRUE(WaitForCell(1, 0, "3.14159"));
    EXPECT_EQ(CellText(*Grid(), 1, 1), "");
    Rig.View.SetItemIndex(TControl::WideFormatBox, 0);
    ASSERT_TRUE(WaitForCell(1, 1, row.Words.substr(5)));
    EXPECT_EQ(CellText(*Grid(), 1, 0) + " " + CellText(*Grid(), 1, 1), row.Words);
    // Back to the slave's registers with one 10h request, for the next row.
    Rig.Que().Enqueue({0x10, 0x00, 0x14, 0x00, 0x02, 0x04, 0x10, 0x14, 0x10, 0x15},
                      {TSlaveLayout::kDeviceId}, 0, TReqPurpose::rpConsole);
  }
  EXPECT_EQ(Rig.SetRegForm.Shown.size(), rows.size());
  EXPECT_TRUE(Rig.View.ErrorLines.empty()) << Rig.View.ErrorLines.front();
}

// Both slaves start with every coil off.
TEST_P(ValueWritesOnSlave, ACoilToggledInTheViewOfOneCoilPerCellChangesThatCoilOnly) {
  ShowRange(0, "0", "40");
  Rig.View.SetChecked(TControl::ItemBitsBox, true);
  constexpr int kRows = 10;  // the rows of the fake grid's 191 pixels
  const auto coilsOn = [&] {
    std::vector<int> on;
    for (int coil = 0; coil < 40; ++coil) {
      if (CellText(*Grid(), 2 * (coil / kRows) + 1, coil % kRows) == "1") on.push_back(coil);
    }
    return on;
  };
  ASSERT_TRUE(WaitForCell(7, 9, "0"));
  EXPECT_EQ(coilsOn(), std::vector<int>{});
  struct TStep {
    int Coil;
    std::vector<int> On;  // every coil on after the toggle
  };
  const std::vector<TStep> steps{{17, {17}}, {18, {17, 18}}, {17, {18}}, {39, {18, 39}}};
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.Coil);
    const int column = 2 * (step.Coil / kRows) + 1;
    const std::string before = CellText(*Grid(), column, step.Coil % kRows);
    DoubleClickAt(column, step.Coil % kRows);
    ASSERT_TRUE(WaitForCell(column, step.Coil % kRows, before == "0" ? "1" : "0"));
    EXPECT_EQ(coilsOn(), step.On);
  }
  EXPECT_TRUE(Rig.SetRegForm.Shown.empty());
  EXPECT_TRUE(Rig.View.ErrorLines.empty()) << Rig.View.ErrorLines.front();
}

INSTANTIATE_TEST_SUITE_P(
    Slaves, ValueWritesOnSlave,
    ::testing::Values(
        TSlaveChoice{"PymodbusTcp", TSlaveSoftware::ssPymodbus, TPeerFraming::pfTcp},
        TSlaveChoice{"PymodbusRtu", TSlaveSoftware::ssPymodbus, TPeerFraming::pfRtu},
        TSlaveChoice{"LibmodbusTcp", TSlaveSoftware::ssLibmodbus, TPeerFraming::pfTcp},
        TSlaveChoice{"LibmodbusRtu", TSlaveSoftware::ssLibmodbus, TPeerFraming::pfRtu}),
    [](const ::testing::TestParamInfo<TSlaveChoice>& row) { return row.param.Name; });

}  // namespace
}  // namespace vorbel
