/*
 * Unit tests for how TTrafficMonitor counts, lists and passes on traffic. The fixture opens one
 * link, and its Report turns a direction, an outcome and raw bytes into an event with a new time.
 * A reported event can reach three places: the per-device statistics, the ring behind the list,
 * and a listener if one is set. The tests read these back to check that resetting the counters
 * leaves the list alone, and that pausing or clearing the list leaves the counters alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line_frames.h"
#include "traffic/traffic_monitor.h"

namespace vorbel {
namespace {

using test::TcpFrame;

constexpr auto kOut = TFrameDirection::fdOut;
constexpr auto kIn = TFrameDirection::fdIn;

class RecordingListener final : public ITrafficListener {
 public:
  // Copies the bytes out of the view, so a test can still compare them after it has reported more
  // frames.
  void FrameReported(const TFrameView& frame, const TLinkInfo& link) override {
    Frames.emplace_back(frame.Bytes.begin(), frame.Bytes.end());
    Devices.push_back(frame.Key.Device);
    Links.push_back(link.Name);
  }
  std::vector<TBytes> Frames;
  std::vector<std::optional<std::uint8_t>> Devices;
  std::vector<std::string> Links;
};

class TrafficMonitor : public testing::Test {
 protected:
  TrafficMonitor() : monitor(TTimeOrigin{0, 0}, 100) {
    TLinkInfo tcp;
    tcp.Name = "plc";
    link = monitor.OpenLink(tcp);
  }

  void Report(TFrameDirection direction, TFrameOutcome outcome, const TBytes& bytes,
              std::optional<std::int64_t> responseUs = std::nullopt) {
    TFrameEvent event;
    // Counts up before use, so the events of a test carry times 1, 2, 3 and so on, in the order
    // reported.
    event.TimeUs = ++now;
    event.Direction = direction;
    event.Outcome = outcome;
    event.Link = link;
    event.Purpose = TReqPurpose::rpRegisters;
    event.Bytes = bytes;
    event.ResponseUs = responseUs;
    monitor.Report(event);
  }

  TTrafficMonitor monitor;
  TLinkId link = 0;
  std::int64_t now = 0;
};

const TBytes kRead = TcpFrame(1, {0x01, 0x03, 0x00, 0x00, 0x00, 0x01});
const TBytes kAnswer = TcpFrame(1, {0x01, 0x03, 0x02, 0x00, 0x07});
// Function 0x83 is 0x03 with the top bit set, the Modbus mark of an exception; the 0x02 after it
// is the exception code.
const TBytes kException = TcpFrame(2, {0x01, 0x83, 0x02});
const TBytes kOtherDevice = TcpFrame(3, {0x02, 0x03, 0x02, 0x00, 0x07});

// Each frame counts for the device whose address it carries.
TEST_F(TrafficMonitor, CountsEachDevicesExchanges) {
  Report(kOut, TFrameOutcome::foSent, kRead);
  Report(kOut, TFrameOutcome::foRepeat, kRead);
  Report(kIn, TFrameOutcome::foAnswer, kAnswer, 3000);
  Report(kOut, TFrameOutcome::foSent, kRead);
  Report(kIn, TFrameOutcome::foAnswer, kException, 1000);
  Report(kOut, TFrameOutcome::foSent, kRead);
  Report(kOut, TFrameOutcome::foTimeOut, kRead);
  Report(kIn, TFrameOutcome::foLate, kAnswer);
  Report(kIn, TFrameOutcome::foStray, kAnswer);
  Report(kIn, TFrameOutcome::foWrongDevice, kOtherDevice);
  // Dropped runs add to the totals, here 2 + 3 = 5 bytes in 2 runs, but to no device: neither 0xFF
  // nor 0x00 shows up in Devices().
  Report(kIn, TFrameOutcome::foDropped, {0xFF, 0xFE});
  Report(kIn, TFrameOutcome::foDropped, {0x00, 0x00, 0x01});

  const TTrafficStats& stats = monitor.Stats();
  EXPECT_EQ(stats.Devices(), (std::vector<std::uint8_t>{0x01, 0x02}));
  const TDeviceStats& one = *stats.Device(0x01);
  EXPECT_EQ(one.Requests, 3U);
  EXPECT_EQ(one.Repeats, 1U);
  // An exception is an answer too: kException raises Answers to 2 and also enters Exceptions under
  // its code.
  EXPECT_EQ(one.Answers, 2U);
  EXPECT_EQ(one.TimeOuts, 1U);
  EXPECT_EQ(one.Exceptions, (std::map<std::uint8_t, std::uint64_t>{{0x02, 1}}));
  EXPECT_EQ(one.Late, 1U);
  EXPECT_EQ(one.Stray, 1U);
  EXPECT_EQ(one.WrongDevice, 0U);
  EXPECT_EQ(one.ResponseTimes.Count(), 2U);
  EXPECT_EQ(one.ResponseTimes.Min(), 1000U);
  EXPECT_EQ(one.ResponseTimes.Max(), 3000U);
  EXPECT_EQ(stats.Device(0x02)->WrongDevice, 1U);
  EXPECT_EQ(stats.Device(0x03), nullptr);
  EXPECT_EQ(stats.DroppedRuns(), 2U);
  EXPECT_EQ(stats.DroppedBytes(), 5U);

  // Resets through a second call while stats still refers to the first result, so the checks below
  // also need Stats() to hand out the same object.
  monitor.Stats().Reset();
  EXPECT_TRUE(stats.Devices().empty());
  EXPECT_EQ(stats.DroppedRuns(), 0U);
  EXPECT_EQ(monitor.Ring().Size(), 12U);  // the list is not the counters
}

// Paused, the list keeps what it holds; the statistics and the listener go on.
TEST_F(TrafficMonitor, PauseStopsTheListOnly) {
  RecordingListener listener;
  monitor.Listener = &listener;
  Report(kOut, TFrameOutcome::foSent, kRead);
  monitor.SetPaused(true);
  Report(kIn, TFrameOutcome::foAnswer, kAnswer, 500);
  Report(kOut, TFrameOutcome::foSent, kRead);
  EXPECT_EQ(monitor.Ring().Size(), 1U);
  EXPECT_EQ(monitor.MissedWhilePaused(), 2U);
  // This answer came during the pause and was counted, though the ring did not take it.
  EXPECT_EQ(monitor.Stats().Device(0x01)->Answers, 1U);
  ASSERT_EQ(listener.Frames.size(), 3U);
  EXPECT_EQ(listener.Frames[1], kAnswer);
  EXPECT_EQ(listener.Devices[1], 0x01);
  EXPECT_EQ(listener.Links[1], "plc");

  monitor.SetPaused(false);
  Report(kIn, TFrameOutcome::foAnswer, kAnswer, 500);
  EXPECT_EQ(monitor.Ring().Size(), 2U);

  monitor.Clear();
  EXPECT_EQ(monitor.Ring().Size(), 0U);
  EXPECT_EQ(monitor.MissedWhilePaused(), 0U);
  // Both answers, the paused one and the later one, outlive Clear.
  EXPECT_EQ(monitor.Stats().Device(0x01)->Answers, 2U);
}

}  // namespace
}  // namespace vorbel
