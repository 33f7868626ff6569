// The device search of the "Поиск" page and the ping through the whole path against pymodbus:
// a scan of identifiers 00h to 0Fh over a link where devices 03h and 07h answer, and the ping
// that keeps the indicator green while the device answers and turns it red once it is silent.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "links_test_support.h"
#include "pymodbus_device.h"
#include "support/main_form_rig.h"

namespace vorbel {
namespace {

using test::kWait;
using test::TDeviceOptions;
using test::TMainFormRig;
using test::TPeerFraming;
using test::TPymodbusDevice;

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// PingFncBox items.
constexpr int kPing00h = 0;
constexpr int kPing03h = 3;

// Sets the queue's time-out and attempts as the operator types them.
void SetTiming(TMainFormRig& rig, const char* timeOut, const char* attempts) {
  rig.View.SetText(TControl::TimeOutEdit, timeOut);
  rig.View.SetText(TControl::AttemptsEdit, attempts);
}

struct TSearchRow {
  const char* Name;
  TPeerFraming Framing;
  int PingItem;
  std::vector<std::string> Found;  // DevicesMemo at the end
  std::int64_t Refused;            // probes answered with an exception reply
};

void PrintTo(const TSearchRow& row, std::ostream* out) {
  *out << row.Name;
}

class SearchOnDevices : public ::testing::TestWithParam<TSearchRow> {};

TEST_P(SearchOnDevices, ListsTheAnsweringIdentifiersAndReleasesTheButton) {
  TPymodbusDevice devices(GetParam().Framing, TDeviceOptions{.Ids = {3, 7}, .Registers = 0});
  TMainFormRig rig;
  // Every silent identifier costs one transmission and its time-out, short but long enough for
  // pymodbus to answer on a loaded machine: a late answer would be taken for the next probe.
  SetTiming(rig, "250", "1");
  ASSERT_TRUE(rig.OpenLink(devices.Address(), GetParam().Framing, kWait)) << devices.Address();

  rig.View.SetItemIndex(TControl::PingFncBox, GetParam().PingItem);
  rig.View.SetText(TControl::SFromEdit, "0");
  rig.View.SetText(TControl::SToEdit, "F");
  rig.View.SetChecked(TControl::SearchButton, true);
  rig.Form->SearchPage().SearchButtonClick();
  ASSERT_TRUE(rig.Que().SearchActive());
  ASSERT_TRUE(rig.WaitFor([&] { return !rig.View.Checked(TControl::SearchButton); }, kWait));

  EXPECT_EQ(rig.View.MemoLines[TControl::DevicesMemo], GetParam().Found);
  EXPECT_FALSE(rig.Que().SearchActive());
  EXPECT_EQ(rig.View.Text(TControl::Label14), "0F");
  // Each of the 16 identifiers was probed once; the 14 silent ones were given up, except 00h on a
  // serial line: a broadcast, which no device answers, is done when it has gone out.
  const TQue& que = rig.Que();
  const std::int64_t timeOuts = GetParam().Framing == TPeerFraming::pfTcp ? 14 : 13;
  EXPECT_EQ(que.Sent(), 16);
  EXPECT_EQ(que.Repeats(), 0);
  EXPECT_EQ(que.TimeOuts(), timeOuts);
  EXPECT_EQ(que.UnDef(), GetParam().Refused);
  EXPECT_EQ(que.QueuedCount(), 0U);
  EXPECT_EQ(rig.View.ErrorLines.size(), static_cast<std::size_t>(timeOuts + GetParam().Refused));
}

INSTANTIATE_TEST_SUITE_P(
    Links, SearchOnDevices,
    ::testing::Values(TSearchRow{"TcpPing03h", TPeerFraming::pfTcp, kPing03h, {"03 ", "07 "}, 0},
                      TSearchRow{"RtuPing03h", TPeerFraming::pfRtu, kPing03h, {"03 ", "07 "}, 0},
                      // pymodbus knows no function 00h and refuses it with exception 01: the
                      // exception reply proves the device, listed and counted as undefined.
                      TSearchRow{
                          "TcpPing00hRefused", TPeerFraming::pfTcp, kPing00h, {"03 ", "07 "}, 2}),
    [](const ::testing::TestParamInfo<TSearchRow>& row) { return row.param.Name; });

struct TPingRow {
  const char* Name;
  TPeerFraming Framing;
  // How the device falls silent: a TCP device that ends closes the connection, so there it hangs
  // with its connection open; on a serial line it goes away and the line stays.
  bool Freeze;
};

void PrintTo(const TPingRow& row, std::ostream* out) {
  *out << row.Name;
}

class PingOnDevice : public ::testing::TestWithParam<TPingRow> {};

TEST_P(PingOnDevice, IndicatorFollowsTheDevice) {
  TPymodbusDevice device(GetParam().Framing, {});
  TMainFormRig rig;
  SetTiming(rig, "300", "2");
  ASSERT_TRUE(rig.OpenLink(device.Address(), GetParam().Framing, kWait)) << device.Address();

  rig.View.SetItemIndex(TControl::PingFncBox, kPing03h);
  rig.View.SetChecked(TControl::CheckBox1, true);
  TQue& que = rig.Que();
  // Each answer queues the next ping, which leaves a second after it: never more pings than
  // seconds gone by, however fast the device answers.
  const auto ticked = std::chrono::steady_clock::now();
  ASSERT_TRUE(
      rig.WaitFor([&] { return rig.View.Indicator == colors::Green && que.Sent() >= 3; }, kWait));
  const auto seconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - ticked)
                           .count() /
                       1000;
  EXPECT_LE(que.Sent(), seconds + 2);  // the first ping, and one that went out in the last second
  EXPECT_EQ(que.TimeOuts(), 0);
  EXPECT_TRUE(rig.View.ErrorLines.empty()) << rig.View.ErrorLines.front();

  if (GetParam().Freeze)
    device.Freeze();
  else
    device.End();
  // A ping given up queues the next one, which is given up in its turn.
  ASSERT_TRUE(
      rig.WaitFor([&] { return rig.View.Indicator == colors::Red && que.TimeOuts() >= 2; }, kWait));
  EXPECT_TRUE(rig.Form->Online());
  EXPECT_EQ(que.UnDef(), 0);
  ASSERT_GE(rig.View.ErrorLines.size(), 2U);
  for (const std::string& line : rig.View.ErrorLines) {
    EXPECT_TRUE(line.starts_with("[")) << line;
    EXPECT_NE(line.find("] Time out "), std::string::npos) << line;
    EXPECT_TRUE(EndsWith(line, " on fnc=03 query: 03 00 00 00  01 ")) << line;
  }

  // Unticked, the ping in flight ends and no other follows.
  rig.View.SetChecked(TControl::CheckBox1, false);
  EXPECT_TRUE(rig.WaitIdle(kWait));
}

INSTANTIATE_TEST_SUITE_P(Links, PingOnDevice,
                         ::testing::Values(TPingRow{"TcpDeviceHangs", TPeerFraming::pfTcp, true},
                                           TPingRow{"RtuDeviceGone", TPeerFraming::pfRtu, false}),
                         [](const ::testing::TestParamInfo<TPingRow>& row) {
                           return row.param.Name;
                         });

}  // namespace
}  // namespace vorbel
