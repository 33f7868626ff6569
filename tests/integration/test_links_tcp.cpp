// The TCP link through the main window's logic and the queue against a pymodbus slave that
// misbehaves on purpose: an answer written in two pieces, two frames in one write, and a slave
// that closes the connection.
#include <gtest/gtest.h>

#include <string>

#include "links_test_support.h"
#include "support/fake_que_ports.h"
#include "support/main_form_rig.h"
#include "support/modbus_tcp_peer.h"

namespace vorbel {
namespace {

using test::kWait;
using test::SlaveRegisters;
using test::TModbusTcpPeer;
using test::TPeerFraming;

class TcpThroughTheQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    // Far above the peer's 200 ms pause in a split answer.
    Rig.View.SetText(TControl::TimeOutEdit, "3000");
    ASSERT_TRUE(Rig.OpenLink(Address(), TPeerFraming::pfTcp, kWait));
  }

  std::string Address() const { return "127.0.0.1:" + std::to_string(Peer.Port()); }

  // Nothing went astray: no repeat, no time-out, no undefined answer, no error line, and no
  // remnant of a frame in the caption or the console.
  void ExpectCleanExchanges(std::int64_t sent) {
    EXPECT_EQ(Rig.Que().Sent(), sent);
    EXPECT_EQ(Rig.Que().Repeats(), 0);
    EXPECT_EQ(Rig.Que().TimeOuts(), 0);
    EXPECT_EQ(Rig.Que().UnDef(), 0);
    EXPECT_TRUE(Rig.View.ErrorLines.empty());
    EXPECT_EQ(Rig.View.Caption(), Rig.Form->BaseCaption());
    EXPECT_TRUE(Rig.View.ConsoleLines.empty());
  }

  TModbusTcpPeer Peer;
  test::TMainFormRig Rig;
};

TEST_F(TcpThroughTheQueue, AnswerWrittenInTwoPiecesIsHandledOnce) {
  Rig.Que().EnqueueRead(TModbusTcpPeer::kSplitAnswerAddress, 2, 0x03);
  ASSERT_TRUE(Rig.WaitIdle(kWait));
  EXPECT_EQ(Rig.Que().LastResult(), SlaveRegisters(TModbusTcpPeer::kSplitAnswerAddress, 2));
  ExpectCleanExchanges(1);
}

// The peer sends its answer followed by a copy with the next transaction id, in one write. The
// second read is in flight by then (sent by a tick, or at the latest right after the first
// answer), so the copy answers it: its values, numbered from the second read's address, show
// that the second frame of the read reached the queue. The second read's own answer comes later
// and finds no request.
TEST_F(TcpThroughTheQueue, TwoFramesInOneReadAreBothHandledInOrder) {
  Rig.Que().EnqueueRead(TModbusTcpPeer::kDoubleAnswerAddress, 2, 0x03);
  Rig.Que().EnqueueRead(20, 2, 0x03);
  ASSERT_TRUE(Rig.WaitIdle(kWait));
  const TRegArray copy = SlaveRegisters(TModbusTcpPeer::kDoubleAnswerAddress, 2);
  EXPECT_EQ(Rig.Que().LastResult(), (TRegArray{{20, copy[0].Value}, {21, copy[1].Value}}));
  ExpectCleanExchanges(2);
}

TEST_F(TcpThroughTheQueue, PeerClosingTakesTheLinkOfflineAndTheNextConnectionClearsTheQueue) {
  Rig.Que().EnqueueRead(TModbusTcpPeer::kCloseAddress, 2, 0x03);
  ASSERT_TRUE(Rig.WaitFor([&] { return !Rig.Form->Online(); }, kWait));
  EXPECT_EQ(Rig.Form->BlinkCount(), 0);  // the offline blink has started
  // The request stays until the next connection.
  EXPECT_EQ(Rig.Que().QueuedCount(), 1U);

  Rig.Form->AddrComboBoxKeyPress();
  ASSERT_TRUE(Rig.WaitOnline(kWait));
  EXPECT_EQ(Rig.Que().QueuedCount(), 0U);
  Rig.Que().EnqueueRead(30, 2, 0x03);
  ASSERT_TRUE(Rig.WaitIdle(kWait));
  EXPECT_EQ(Rig.Que().LastResult(), SlaveRegisters(30, 2));
}

// Panel 0 follows the link at once: "online" while it is up, "offline" as soon as the peer has
// closed it.
TEST_F(TcpThroughTheQueue, LinkPanelShowsTheStateTheLinkIsIn) {
  EXPECT_TRUE(Rig.View.LinkStateOnline);
  Rig.Que().EnqueueRead(TModbusTcpPeer::kCloseAddress, 2, 0x03);
  ASSERT_TRUE(Rig.WaitFor([&] { return !Rig.Form->Online(); }, kWait));
  EXPECT_FALSE(Rig.View.LinkStateOnline);
}

}  // namespace
}  // namespace vorbel
