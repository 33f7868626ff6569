// The command console through the whole path against a pymodbus device over TCP and over pty
// pairs in RTU and ASCII framing: a typed line goes out with the link's framing and both
// directions are logged byte for byte, in their colours; an exception answer is only logged.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "links_test_support.h"
#include "pymodbus_device.h"
#include "support/main_form_rig.h"

namespace vorbel {
namespace {

using test::kWait;
using test::TMainFormRig;
using test::TPeerFraming;
using test::TPymodbusDevice;

// Two lines typed one after the other: a read of registers 0 and 1 (which hold 1000h and 1001h)
// and a read at 1000, beyond the device's registers, which it refuses with exception 02.
const char* const kReadLine = "01 03 00 00 00 02";
const char* const kRefusedLine = "01 03 03 E8 00 01";

struct TConsoleRow {
  const char* Name;
  TPeerFraming Framing;
  // The log after both lines: sent, answered, sent, answered.
  std::vector<std::string> Log;
};

void PrintTo(const TConsoleRow& row, std::ostream* out) {
  *out << row.Name;
}

class ConsoleOnDevice : public ::testing::TestWithParam<TConsoleRow> {};

TEST_P(ConsoleOnDevice, LogsTheFramesAsOnTheLine) {
  TPymodbusDevice device(GetParam().Framing, {});
  TMainFormRig rig;
  rig.View.SetText(TControl::TimeOutEdit, "1000");
  ASSERT_TRUE(rig.OpenLink(device.Address(), GetParam().Framing, kWait)) << device.Address();

  for (const char* line : {kReadLine, kRefusedLine}) {
    rig.View.SetText(TControl::DialogEdit, line);
    rig.Form->Console().SendLine();
    ASSERT_TRUE(rig.WaitIdle(kWait)) << line;
  }

  const std::vector<test::TConsoleLine>& lines = rig.View.ConsoleLines;
  ASSERT_EQ(lines.size(), GetParam().Log.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].Text, GetParam().Log[i]) << "line " << i;
    EXPECT_EQ(lines[i].Colour, i % 2 == 0 ? colors::Blue : colors::Green) << "line " << i;
  }
  // Console answers are not interpreted: the exception reply is neither counted nor written to
  // the error page, and every answer turns the indicator green.
  EXPECT_EQ(rig.Que().UnDef(), 0);
  EXPECT_EQ(rig.Que().Sent(), 2);
  EXPECT_EQ(rig.Que().TimeOuts(), 0);
  EXPECT_TRUE(rig.View.ErrorLines.empty()) << rig.View.ErrorLines.front();
  EXPECT_EQ(rig.View.Indicator, colors::Green);
}

INSTANTIATE_TEST_SUITE_P(
    Links, ConsoleOnDevice,
    ::testing::Values(
        // The MBAP header with transaction ids 0 and 1 goes out; the answer is logged from its
        // unit identifier on.
        TConsoleRow{"Tcp",
                    TPeerFraming::pfTcp,
                    {"-> 00 00 00 00  00 06 01 03  00 00 00 02  ", "<- 01 03 04 10  00 10 01 ",
                     "-> 00 01 00 00  00 06 01 03  03 E8 00 01  ", "<- 01 83 02 "}},
        // The CRC goes out, and the one the link took off the answer is put back.
        TConsoleRow{"Rtu",
                    TPeerFraming::pfRtu,
                    {"-> 01 03 00 00  00 02 C4 0B  ", "<- 01 03 04 10  00 10 01 32  F3 ",
                     "-> 01 03 03 E8  00 01 04 7A  ", "<- 01 83 02 C0  F1 "}},
        // The characters of the frame go out, colon and line end included; the answer keeps its
        // LRC.
        TConsoleRow{
            "Ascii",
            TPeerFraming::pfAscii,
            {"-> 3A 30 31 30  33 30 30 30  30 30 30 30  32 46 41 0D  0A ",
             "<- 01 03 04 10  00 10 01 D7  ",
             "-> 3A 30 31 30  33 30 33 45  38 30 30 30  31 31 30 0D  0A ", "<- 01 83 02 7A  "}}),
    [](const ::testing::TestParamInfo<TConsoleRow>& row) { return row.param.Name; });

}  // namespace
}  // namespace vorbel
