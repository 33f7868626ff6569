// The serial link through the main window's logic and the queue against a pymodbus slave on a
// socat pty pair: where the line carries more than the answer, and where the program's end is a
// terminal as the kernel sets it up.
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

// The program's end of the line is left as the kernel sets up a terminal (XON/XOFF, CR and LF
// mapped, line editing). Registers that hold 11h, 13h, 0Dh, 0Ah and FFh bytes are written and
// read back; then the port is closed and opened again, and read once more.
TEST(SerialThroughTheQueue, EveryByteValueGoesThroughAPortAtTheKernelsSettings) {
  test::TSocatPtyPair pair(test::TTerminalStart::tsKernelDefaults);
  TPymodbusPeer slave(TPeerFraming::pfRtu, pair.Second());
  test::TMainFormRig rig;
  rig.View.SetText(TControl::TimeOutEdit, "1000");
  const TRegArray values{{0x30, 0x1113}, {0x31, 0x0D0A}, {0x32, 0xFF13}, {0x33, 0x0A11}};
  TBytes write{0x10, 0x00, 0x30, 0x00, 0x04, 0x08};
  for (const TRegEntry& entry : values) {
    write.push_back(static_cast<std::uint8_t>(entry.Value >> 8));
    write.push_back(static_cast<std::uint8_t>(entry.Value & 0xFF));
  }
  for (const int opening : {1, 2}) {
    SCOPED_TRACE(opening);
    ASSERT_TRUE(rig.OpenLink(pair.First(), TPeerFraming::pfRtu, kWait));
    if (opening == 1) rig.Que().Enqueue(write, TBytes{1}, 0, TReqPurpose::rpRegisters);
    rig.Que().EnqueueRead(0x30, 4, 0x03);
    ASSERT_TRUE(rig.WaitIdle(kWait));
    EXPECT_EQ(rig.Que().LastResult(), values);
    EXPECT_EQ(rig.Que().TimeOuts(), 0);
    EXPECT_EQ(rig.Que().Repeats(), 0);
    EXPECT_EQ(rig.Que().UnDef(), 0);
    EXPECT_TRUE(rig.View.PlainErrorLines.empty());
    rig.Form->AddrComboBoxKeyPress();
    ASSERT_TRUE(rig.WaitFor([&] { return !rig.Form->Online(); }, kWait));
  }
}

}  // namespace
}  // namespace vorbel
