// The serial settings detection of the "Поиск" page through the whole path: a pymodbus RTU device
// at 19200 bit/s, 8E1, behind the line simulator, which lets a request reach it only when the
// program's end of the line is set as the device's (the parity as ParityBox says, since a pty
// drops the parity bit from its settings).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links_test_support.h"
#include "support/line_simulator.h"
#include "support/main_form_rig.h"
#include "support/peer_process.h"

namespace vorbel {
namespace {

using namespace std::chrono_literals;
using test::TMainFormRig;
using test::TPeerFraming;

// The device, and the program's link to it with identifiers 1 to 2 and a 100 ms time-out; the
// settings tried are collected from the detection label.
class SettingsDetection : public ::testing::Test {
 protected:
  void SetUp() override {
    line.SetDeviceLine({19200, 'E'});
    ASSERT_TRUE(peer.WaitForLine("READY ", 20s));
    rig.View.SetText(TControl::TimeOutEdit, "100");
    rig.View.SetText(TControl::AttemptsEdit, "3");
    ASSERT_TRUE(rig.OpenLink(line.ProgramPath(), TPeerFraming::pfRtu, test::kWait));
    rig.View.OnChange(TControl::ParityBox, [this] {
      const int parity = rig.View.ItemIndex(TControl::ParityBox);
      line.SetProgramParity(parity == 2 ? 'E' : parity == 1 ? 'O' : 'N');
    });
    rig.View.OnChange(TControl::DetectLabel,
                      [this] { tried.push_back(rig.View.Text(TControl::DetectLabel)); });
    // pymodbus over RTU does not answer the designed 00h ping at all: a read of register 0.
    rig.View.SetItemIndex(TControl::PingFncBox, 3);
    rig.View.SetText(TControl::SFromEdit, "1");
    rig.View.SetText(TControl::SToEdit, "2");
  }

  static test::TLineSettings Line19200Even() {
    test::TLineSettings settings;
    settings.BaudRate = 19200;
    settings.Parity = true;
    return settings;
  }

  test::TLineSimulator line{Line19200Even()};
  test::TPeerProcess peer{
      {"/usr/bin/python3", VORBEL_FUNCTIONS_PEER, "rtu", line.PeerPath(), "19200"}};
  TMainFormRig rig;
  std::vector<std::string> tried;
};

TEST_F(SettingsDetection, SearchesEachSettingUntilTheDeviceAnswers) {
  rig.View.SetChecked(TControl::DetectButton, true);
  rig.Form->DetectButtonClick();
  ASSERT_TRUE(rig.WaitFor([&] { return !rig.View.Checked(TControl::DetectButton); }, 120s));

  std::vector<std::string> expected;
  // The speeds of the window's list below 19200, slowest first.
  for (const char* speed : {"1200", "2400", "4800", "9600"}) {
    for (const char* parity : {" none", " even", " odd"})
      expected.push_back(std::string(speed) + parity);
  }
  expected.insert(expected.end(), {"19200 none", "19200 even"});
  EXPECT_EQ(tried, expected);
  EXPECT_EQ(rig.View.Text(TControl::DetectLabel), "19200 even");
  EXPECT_EQ(rig.View.MemoLines[TControl::DevicesMemo], std::vector<std::string>{"01 "});
  // The link stays at the setting found.
  EXPECT_TRUE(rig.WaitOnline(test::kWait));
  EXPECT_EQ(rig.View.ItemIndex(TControl::ParityBox), 2);
  EXPECT_EQ(rig.View.Text(TControl::SpeedBox), " 19200");
}

// The operator's choice in the two check lists: only the checked speeds, slowest first, with the
// checked parities in the order of their list; with nothing checked nothing is tried.
TEST_F(SettingsDetection, TriesOnlyTheCheckedSpeedsAndParities) {
  const std::vector<std::string> speeds = rig.View.Items(TControl::DetectSpeedList);
  std::vector<bool> checked(speeds.size(), false);
  for (std::size_t i = 0; i < speeds.size(); ++i)
    checked[i] = speeds[i] == "2400" || speeds[i] == "19200" || speeds[i] == "115200";
  rig.View.SetItemChecks(TControl::DetectSpeedList, checked);

  rig.View.SetItemChecks(TControl::DetectParityList, {});
  rig.View.SetChecked(TControl::DetectButton, true);
  rig.Form->DetectButtonClick();
  EXPECT_FALSE(rig.View.Checked(TControl::DetectButton)) << "no parity checked: nothing to try";
  EXPECT_TRUE(tried.empty());

  // ODD and EVEN, in the list's order: EVEN first.
  rig.View.SetItemChecks(TControl::DetectParityList, {false, true, true});
  rig.View.SetChecked(TControl::DetectButton, true);
  rig.Form->DetectButtonClick();
  ASSERT_TRUE(rig.WaitFor([&] { return !rig.View.Checked(TControl::DetectButton); }, 120s));
  EXPECT_EQ(tried, (std::vector<std::string>{"2400 even", "2400 odd", "19200 even"}));
  EXPECT_EQ(rig.View.MemoLines[TControl::DevicesMemo], std::vector<std::string>{"01 "});
  EXPECT_TRUE(rig.WaitOnline(test::kWait));
  EXPECT_EQ(rig.View.Text(TControl::SpeedBox), " 19200");
  EXPECT_EQ(rig.View.ItemIndex(TControl::ParityBox), 2);
}

}  // namespace
}  // namespace vorbel
