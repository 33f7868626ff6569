// The serial link through the main window's logic and the queue against a pymodbus slave on a
// socat pty pair, where the line carries more than the answer.
#include <gtest/gtest.h>

#include "links_test_support.h"
#include "support/main_form_rig.h"
#include "support/slave_link.h"

namespace vorbel {
namespace {

using test::kWait;
using test::SlaveRegisters;
using test::TPeerFraming;
using test::TPymodbusPeer;
using test::TSlaveSoftware;

// The slave answers this read after noise that holds a line end but no ":".
TEST(AsciiThroughTheQueue, NoiseBeforeTheColonIsDropped) {
  test::TSlaveOnLink slave({"PymodbusAscii", TSlaveSoftware::ssPymodbus, TPeerFraming::pfAscii});
  test::TMainFormRig rig;
  rig.View.SetText(TControl::TimeOutEdit, "1000");
  ASSERT_TRUE(rig.OpenLink(slave.Address(), TPeerFraming::pfAscii, kWait));

  rig.Que().EnqueueRead(TPymodbusPeer::kNoiseAddress, 2, 0x03);
  ASSERT_TRUE(rig.WaitIdle(kWait));
  EXPECT_EQ(rig.Que().LastResult(), SlaveRegisters(TPymodbusPeer::kNoiseAddress, 2));
  EXPECT_EQ(rig.Que().Repeats(), 0);
  EXPECT_EQ(rig.Que().TimeOuts(), 0);
  EXPECT_EQ(rig.Que().UnDef(), 0);
  // No "Invalid packet: [" line: the noise never reached the decoder.
  EXPECT_TRUE(rig.View.PlainErrorLines.empty());
  EXPECT_TRUE(rig.View.ErrorLines.empty());
}

}  // namespace
}  // namespace vorbel
