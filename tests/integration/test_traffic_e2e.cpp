// The traffic monitor fed by the whole exchange path: the frames of every purpose against
// pymodbus over TCP, RTU and ASCII in the order they were on the line, the late and stray
// answers of the scripted TCP device marked as such, and the response times against the
// libmodbus slave's own time stamps.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/unit_frame.h"
#include "links_test_support.h"
#include "pymodbus_device.h"
#include "support/main_form_rig.h"
#include "support/modbus_peers.h"
#include "support/peer_process.h"
#include "traffic/frame_summary.h"
#include "traffic/line_frame.h"
#include "traffic/traffic_text.h"

namespace vorbel {
namespace {

using test::kWait;
using test::TMainFormRig;
using test::TPeerFraming;
using test::TPymodbusDevice;

constexpr int kPing03h = 3;  // PingFncBox: a read of one register at 0 with 03h

// What the monitor's line says of a frame, without its time and bytes.
std::string Seen(const TTrafficRing& ring, std::size_t index) {
  const TFrameView frame = ring.At(index);
  const std::string mark = OutcomeMark(frame.Outcome);
  return DirectionText(frame) + " " + PurposeText(frame.Purpose) + " " +
         (mark.empty() ? "" : mark + " ") + FrameSummary(frame, ring.Link(frame.Link));
}

struct TFramingRow {
  const char* Name;
  TPeerFraming Framing;
};

void PrintTo(const TFramingRow& row, std::ostream* out) {
  *out << row.Name;
}

class TrafficOnPymodbus : public ::testing::TestWithParam<TFramingRow> {};

TEST_P(TrafficOnPymodbus, EveryPurposeInTheOrderOnTheLine) {
  TPymodbusDevice device(GetParam().Framing, {});
  TMainFormRig rig;
  ASSERT_TRUE(rig.OpenLink(device.Address(), GetParam().Framing, kWait)) << device.Address();
  TQue& que = rig.Que();
  que.Enqueue({0x03, 0x00, 0x00, 0x00, 0x02}, {0x01}, 0, TReqPurpose::rpRegisters);
  ASSERT_TRUE(rig.WaitIdle(kWait));
  que.Enqueue({0x06, 0x00, 0x05, 0x00, 0x2A}, {0x01}, 0x2A, TReqPurpose::rpRegisters);
  ASSERT_TRUE(rig.WaitIdle(kWait));
  rig.View.SetText(TControl::DialogEdit, "01 03 00 00 00 01");
  rig.Form->Console().SendLine();
  ASSERT_TRUE(rig.WaitIdle(kWait));
  // A search of devices 1 and 2, of which 2 is silent: one attempt, a short time-out.
  rig.View.SetText(TControl::TimeOutEdit, "250");
  rig.View.SetText(TControl::AttemptsEdit, "1");
  rig.View.SetItemIndex(TControl::PingFncBox, kPing03h);
  rig.View.SetText(TControl::SFromEdit, "1");
  rig.View.SetText(TControl::SToEdit, "2");
  rig.View.SetChecked(TControl::SearchButton, true);
  rig.Form->SearchPage().SearchButtonClick();
  ASSERT_TRUE(rig.WaitFor([&] { return !rig.View.Checked(TControl::SearchButton); }, kWait));
  ASSERT_TRUE(rig.WaitIdle(kWait));
  que.Ping();
  ASSERT_TRUE(rig.WaitIdle(kWait));
  que.EnqueueConfigRead(0x0000, 2, 0x03);
  ASSERT_TRUE(rig.WaitIdle(kWait));

  const TTrafficRing& ring = rig.Form->Traffic().Ring();
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < ring.Size(); ++i)
    seen.push_back(Seen(ring, i));
  const std::vector<std::string> expected = {
      "-> registers read 03h 0000h×2",     "<- registers answer 03h 4 bytes",
      "-> registers write 06h 0005=002Ah", "<- registers echo 0005=002Ah",
      "-> console read 03h 0000h×1",       "<- console answer 03h 2 bytes",
      "-> search read 03h 0000h×1",        "<- search answer 03h 2 bytes",
      "-> search read 03h 0000h×1",        "-- search [time-out] read 03h 0000h×1",
      "-> ping read 03h 0000h×1",          "<- ping answer 03h 2 bytes",
      "-> configurator read 03h 0000h×2",  "<- configurator answer 03h 4 bytes",
  };
  EXPECT_EQ(seen, expected);

  // As the bytes stood on the line: each frame in its framing, every answer with its time.
  for (std::size_t i = 0; i < ring.Size() && i < seen.size(); ++i) {
    SCOPED_TRACE(seen[i]);
    const TFrameView frame = ring.At(i);
    if (frame.Outcome == TFrameOutcome::foTimeOut) continue;
    const TLinkInfo& link = ring.Link(frame.Link);
    const TBytes bytes(frame.Bytes.begin(), frame.Bytes.end());
    const TBytes body = FrameBody(TFrameShape{link.Kind, false, frame.Direction}, frame.Bytes);
    switch (GetParam().Framing) {
      case TPeerFraming::pfTcp:
        ASSERT_TRUE(UnwrapTcpAnswer(bytes));
        EXPECT_EQ(TBytes(UnwrapTcpAnswer(bytes)->Body.begin(), UnwrapTcpAnswer(bytes)->Body.end()),
                  body);
        break;
      case TPeerFraming::pfRtu:
        EXPECT_EQ(RtuFrameOf(body), bytes);
        break;
      case TPeerFraming::pfAscii:
        EXPECT_EQ(bytes.front(), ':');
        EXPECT_EQ(bytes.back(), '\n');
        break;
    }
    EXPECT_EQ(frame.ResponseUs.has_value(), frame.Direction == TFrameDirection::fdIn);
  }
  const TDeviceStats* stats = rig.Form->Traffic().Stats().Device(0x01);
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->Requests, 6U);
  EXPECT_EQ(stats->Answers, 6U);
  EXPECT_EQ(stats->ResponseTimes.Count(), 6U);
  ASSERT_NE(rig.Form->Traffic().Stats().Device(0x02), nullptr);
  EXPECT_EQ(rig.Form->Traffic().Stats().Device(0x02)->TimeOuts, 1U);
}

INSTANTIATE_TEST_SUITE_P(Links, TrafficOnPymodbus,
                         ::testing::Values(TFramingRow{"Tcp", TPeerFraming::pfTcp},
                                           TFramingRow{"Rtu", TPeerFraming::pfRtu},
                                           TFramingRow{"Ascii", TPeerFraming::pfAscii}),
                         [](const ::testing::TestParamInfo<TFramingRow>& row) {
                           return row.param.Name;
                         });

// The first read is given up; the device's answer to the second brings behind it, in the same
// write, the answer to the first (late) and one under an id never sent (stray).
TEST(TrafficOnScriptedDevice, LateAndStrayAnswersAreMarked) {
  test::TPeerProcess peer({"/usr/bin/python3", VORBEL_SCRIPTED_TCP_PEER, "silent",
                           "tail: PREV 00 00 00 05 01 03 02 12 34 "
                           "77 77 00 00 00 05 01 03 02 00 00"});
  const auto port = peer.WaitForLine("READY ", kWait);
  ASSERT_TRUE(port);
  TMainFormRig rig;
  rig.View.SetText(TControl::TimeOutEdit, "300");
  rig.View.SetText(TControl::AttemptsEdit, "1");
  ASSERT_TRUE(rig.OpenLink("127.0.0.1:" + *port, TPeerFraming::pfTcp, kWait));
  TQue& que = rig.Que();
  que.Enqueue({0x03, 0x00, 0x00, 0x00, 0x01}, {0x01}, 0, TReqPurpose::rpRegisters);
  ASSERT_TRUE(rig.WaitIdle(kWait));
  que.Enqueue({0x03, 0x00, 0x01, 0x00, 0x01}, {0x01}, 1, TReqPurpose::rpRegisters);
  const TTrafficRing& ring = rig.Form->Traffic().Ring();
  ASSERT_TRUE(rig.WaitFor([&] { return ring.Size() >= 6; }, kWait)) << ring.Size();
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < ring.Size(); ++i)
    seen.push_back(Seen(ring, i));
  const std::vector<std::string> expected = {
      "-> registers read 03h 0000h×1",   "-- registers [time-out] read 03h 0000h×1",
      "-> registers read 03h 0001h×1",   "<- registers answer 03h 2 bytes",
      "<- -- [late] answer 03h 2 bytes", "<- -- [stray] answer 03h 2 bytes",
  };
  EXPECT_EQ(seen, expected);
  const TDeviceStats* stats = rig.Form->Traffic().Stats().Device(0x01);
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->TimeOuts, 1U);
  EXPECT_EQ(stats->Late, 1U);
  EXPECT_EQ(stats->Stray, 1U);
}

#ifdef VORBEL_MODBUS_SLAVE
// Each response time the monitor measures holds the slave's service of the request, from its
// arrival to the end of writing the answer: the median of the one is at least the median of the
// other, to the microsecond the monitor counts in.
TEST(TrafficOnLibmodbus, ResponseTimesHoldTheSlavesServiceTimes) {
  test::TLibmodbusSlave slave(VORBEL_MODBUS_SLAVE, TPeerFraming::pfTcp);
  TMainFormRig rig;
  ASSERT_TRUE(
      rig.OpenLink("127.0.0.1:" + std::to_string(slave.Port()), TPeerFraming::pfTcp, kWait));
  constexpr int kReads = 50;
  for (int i = 0; i < kReads; ++i) {
    rig.Que().Enqueue({0x03, 0x00, 0x00, 0x00, 0x0A}, {0x01}, 0, TReqPurpose::rpRegisters);
    ASSERT_TRUE(rig.WaitIdle(kWait));
  }
  const test::TSlaveStats slaveStats = slave.TakeStats();
  const TDeviceStats* stats = rig.Form->Traffic().Stats().Device(0x01);
  ASSERT_NE(stats, nullptr);
  ASSERT_EQ(stats->ResponseTimes.Count(), static_cast<std::uint64_t>(kReads));
  const std::int64_t medianUs = *stats->ResponseTimes.Quantile(TResponseHistogram::kMedian);
  // The histogram's bucket around the median: within 1/256 of it.
  EXPECT_GE(medianUs + medianUs / 256 + 1, slaveStats.MedianServiceNs / 1000)
      << "monitor " << medianUs << " us, slave " << slaveStats.MedianServiceNs << " ns";
}
#endif

}  // namespace
}  // namespace vorbel
