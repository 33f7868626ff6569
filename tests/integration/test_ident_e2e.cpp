// The device identification view of the "Поиск" page through the whole path against a pymodbus
// device with an identity: the button reads the current device at the level chosen, across
// "more follows"; the search reads the basic identification of each device it finds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "links_test_support.h"
#include "support/main_form_rig.h"
#include "support/peer_process.h"

namespace vorbel {
namespace {

using namespace std::chrono_literals;
using test::kWait;
using test::TMainFormRig;
using test::TPeerFraming;

const std::vector<std::string> kBasic{"01 VendorName: Vorbel Test Works", "01 ProductCode: VT-17",
                                      "01 MajorMinorRevision: 2.4.1"};

class IdentPage : public ::testing::Test {
 protected:
  IdentPage() : Peer({"/usr/bin/python3", VORBEL_FUNCTIONS_PEER, "tcp", "0"}) {
    const auto port = Peer.WaitForLine("READY ", 20s);
    if (!port) throw std::runtime_error("the pymodbus device did not get ready");
    Address = "127.0.0.1:" + *port;
  }
  const std::vector<std::string>& Memo() { return Rig.View.MemoLines[TControl::IdentMemo]; }

  test::TPeerProcess Peer;
  std::string Address;
  TMainFormRig Rig;
};

TEST_F(IdentPage, TheButtonReadsTheDeviceAtTheLevelChosen) {
  ASSERT_TRUE(Rig.OpenLink(Address, TPeerFraming::pfTcp, kWait));
  Rig.View.SetItemIndex(TControl::IdentLevelBox, 2);
  Rig.Form->IdentPage().IdentButtonClick();
  ASSERT_TRUE(Rig.WaitFor([&] { return Memo().size() == 9; }, kWait));
  std::vector<std::string> extended = kBasic;
  extended.insert(
      extended.end(),
      {"01 VendorUrl: http://example.org/vt17", "01 ProductName: Test Device",
       "01 ModelName: VT-17 Mk II", "01 UserApplicationName: register peer",
       "01 Object 80h: " + std::string(120, 'A'), "01 Object 81h: " + std::string(120, 'B')});
  EXPECT_EQ(Memo(), extended);
  EXPECT_EQ(Rig.Que().Sent(), 2);  // the second answer after "more follows" from 81h
  EXPECT_EQ(Rig.Que().UnDef(), 0);

  // Pressed again, it starts afresh.
  Rig.View.SetItemIndex(TControl::IdentLevelBox, 0);
  Rig.Form->IdentPage().IdentButtonClick();
  ASSERT_TRUE(Rig.WaitIdle(kWait));
  EXPECT_EQ(Memo(), kBasic);
}

TEST_F(IdentPage, TheSearchReadsEachDeviceFoundWhenTicked) {
  Rig.View.SetText(TControl::TimeOutEdit, "250");
  Rig.View.SetText(TControl::AttemptsEdit, "1");
  ASSERT_TRUE(Rig.OpenLink(Address, TPeerFraming::pfTcp, kWait));
  for (const bool ticked : {false, true}) {
    SCOPED_TRACE(ticked ? "ticked" : "unticked");
    Rig.View.SetChecked(TControl::SearchIdentCheckBox, ticked);
    Rig.View.SetItemIndex(TControl::PingFncBox, 3);
    Rig.View.SetText(TControl::SFromEdit, "0");
    Rig.View.SetText(TControl::SToEdit, "3");
    Rig.View.SetChecked(TControl::SearchButton, true);
    Rig.Form->SearchPage().SearchButtonClick();
    ASSERT_TRUE(Rig.WaitFor([&] { return !Rig.View.Checked(TControl::SearchButton); }, kWait));
    ASSERT_TRUE(Rig.WaitIdle(kWait));
    EXPECT_EQ(Rig.View.MemoLines[TControl::DevicesMemo], std::vector<std::string>{"01 "});
    EXPECT_EQ(Memo(), ticked ? kBasic : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace vorbel
