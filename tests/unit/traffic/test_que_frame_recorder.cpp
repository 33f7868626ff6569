// The queue's frames on the monitor: the real queue, wired to fakes, reports to the recorder,
// and the ring holds each frame as it stood on the line with its outcome, purpose and response
// time.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "line_frames.h"
#include "support/fake_que_ports.h"
#include "traffic/que_frame_recorder.h"
#include "traffic/traffic_text.h"

namespace vorbel {
namespace {

using testing::FakeQueRig;

constexpr auto kOut = TFrameDirection::fdOut;
constexpr auto kIn = TFrameDirection::fdIn;

// What the ring holds of a frame, as one comparable line.
struct TSeen {
  TFrameDirection Direction;
  TFrameOutcome Outcome;
  std::optional<TReqPurpose> Purpose;
  TBytes Bytes;
  std::optional<std::int64_t> ResponseUs;
};

std::string Describe(const TSeen& seen) {
  TFrameView frame;
  frame.Direction = seen.Direction;
  frame.Outcome = seen.Outcome;
  std::string text = DirectionText(frame) + " " + OutcomeText(seen.Outcome) + " " +
                     PurposeText(seen.Purpose) + " " + BytesText(seen.Bytes);
  if (seen.ResponseUs) text += " " + ResponseTimeText(*seen.ResponseUs);
  return text;
}

class QueFrames : public ::testing::Test, public FakeQueRig {
 protected:
  QueFrames() {
    Que.Frames = &recorder;
    Timing.MaxAttempts = 2;
  }

  void Open(TLinkKind kind, bool noCheckSum = false) {
    Que.Framing = TFraming{.Serial = kind != TLinkKind::lkTcp,
                           .Ascii = kind == TLinkKind::lkAscii,
                           .NoCRC = noCheckSum,
                           .InFlight = 0};
    TLinkInfo info;
    info.Kind = kind;
    info.NoCheckSum = noCheckSum;
    recorder.LinkOpened(info);
  }
  void Send(TBytes pdu, TReqPurpose purpose = TReqPurpose::rpRegisters) {
    Que.Enqueue(std::move(pdu), {0x01}, 0x10, purpose);
    ASSERT_TRUE(Que.SendTick());
  }
  // Past the time-out: the request goes out again, or is given up after its last attempt.
  void TimeOut() {
    Clock.Advance(301);
    nowUs += 301'000;
    Que.SendTick();
  }
  std::vector<std::string> Seen() const {
    std::vector<std::string> lines;
    const TTrafficRing& ring = monitor.Ring();
    for (std::size_t i = 0; i < ring.Size(); ++i) {
      const TFrameView frame = ring.At(i);
      lines.push_back(Describe({frame.Direction, frame.Outcome, frame.Purpose,
                                TBytes(frame.Bytes.begin(), frame.Bytes.end()), frame.ResponseUs}));
    }
    return lines;
  }

  TTrafficMonitor monitor{TTimeOrigin{0, 0}, 100};
  std::int64_t nowUs = 1'000'000;
  TQueFrameRecorder recorder{monitor, [this] { return nowUs; }};
};

const TBytes kRead{0x03, 0x00, 0x10, 0x00, 0x01};

TEST_F(QueFrames, TcpExchangesWithTheirOutcomes) {
  Open(TLinkKind::lkTcp);
  Send(kRead);  // id 0
  nowUs += 2'345;
  Que.HandleAnswer(test::TcpFrame(0, {0x01, 0x03, 0x02, 0x00, 0x07}));
  Send(kRead);  // id 1
  Que.HandleAnswer(test::TcpFrame(1, {0x02, 0x03, 0x02, 0x00, 0x07}));
  Send(kRead, TReqPurpose::rpConfigRead);  // id 2
  Que.HandleAnswer(test::TcpFrame(2, {0x01, 0x03, 0x04, 0x00, 0x07, 0x00, 0x08}));
  TimeOut();  // id 3, the repeat
  TimeOut();  // given up
  Que.HandleAnswer(test::TcpFrame(3, {0x01, 0x03, 0x02, 0x00, 0x07}));
  Que.HandleAnswer(test::TcpFrame(9, {0x01, 0x03, 0x02, 0x00, 0x07}));
  Que.HandleAnswer(TBytes{0x00, 0x01});                          // too short for a header
  recorder.BytesDropped(std::vector<std::uint8_t>{0x12, 0x34});  // cut out of the stream

  const std::vector<std::string> expected = {
      Describe({kOut, TFrameOutcome::foSent, TReqPurpose::rpRegisters,
                test::TcpFrame(0, {0x01, 0x03, 0x00, 0x10, 0x00, 0x01}), std::nullopt}),
      Describe({kIn, TFrameOutcome::foAnswer, TReqPurpose::rpRegisters,
                test::TcpFrame(0, {0x01, 0x03, 0x02, 0x00, 0x07}), 2'345}),
      Describe({kOut, TFrameOutcome::foSent, TReqPurpose::rpRegisters,
                test::TcpFrame(1, {0x01, 0x03, 0x00, 0x10, 0x00, 0x01}), std::nullopt}),
      Describe({kIn, TFrameOutcome::foWrongDevice, TReqPurpose::rpRegisters,
                test::TcpFrame(1, {0x02, 0x03, 0x02, 0x00, 0x07}), std::nullopt}),
      Describe({kOut, TFrameOutcome::foSent, TReqPurpose::rpConfigRead,
                test::TcpFrame(2, {0x01, 0x03, 0x00, 0x10, 0x00, 0x01}), std::nullopt}),
      // Two registers for a read of one: not its answer.
      Describe({kIn, TFrameOutcome::foStray, TReqPurpose::rpConfigRead,
                test::TcpFrame(2, {0x01, 0x03, 0x04, 0x00, 0x07, 0x00, 0x08}), std::nullopt}),
      Describe({kOut, TFrameOutcome::foRepeat, TReqPurpose::rpConfigRead,
                test::TcpFrame(3, {0x01, 0x03, 0x00, 0x10, 0x00, 0x01}), std::nullopt}),
      Describe({kOut, TFrameOutcome::foTimeOut, TReqPurpose::rpConfigRead,
                test::TcpFrame(3, {0x01, 0x03, 0x00, 0x10, 0x00, 0x01}), std::nullopt}),
      Describe({kIn, TFrameOutcome::foLate, std::nullopt,
                test::TcpFrame(3, {0x01, 0x03, 0x02, 0x00, 0x07}), std::nullopt}),
      Describe({kIn, TFrameOutcome::foStray, std::nullopt,
                test::TcpFrame(9, {0x01, 0x03, 0x02, 0x00, 0x07}), std::nullopt}),
      Describe({kIn, TFrameOutcome::foStray, std::nullopt, {0x00, 0x01}, std::nullopt}),
      Describe({kIn, TFrameOutcome::foDropped, std::nullopt, {0x12, 0x34}, std::nullopt}),
  };
  EXPECT_EQ(Seen(), expected);
  const TDeviceStats* stats = monitor.Stats().Device(0x01);
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->Requests, 3U);
  EXPECT_EQ(stats->Repeats, 1U);
  EXPECT_EQ(stats->Answers, 1U);
  EXPECT_EQ(stats->TimeOuts, 1U);
  EXPECT_EQ(stats->Late, 1U);
  EXPECT_EQ(stats->ResponseTimes.Max(), 2'345U);
  EXPECT_EQ(monitor.Stats().DroppedBytes(), 2U);
}

// A serial link hands the queue an answer without the CRC it checked, an ASCII link its decoded
// bytes: the ring has them as they stood on the line. An answer after a request was given up,
// before the next went out, is late.
TEST_F(QueFrames, SerialAnswersAsOnTheLine) {
  struct TRow {
    const char* Name;
    TLinkKind Kind;
    bool NoCheckSum;
    TBytes Handed;  // as the link hands the answer to the queue
    TBytes Line;    // as it stood on the line
  };
  const TBytes answer{0x01, 0x03, 0x02, 0x00, 0x07};
  TBytes withLrc = answer;
  withLrc.push_back(Lrc(answer));
  const std::vector<TRow> rows = {
      {"rtu", TLinkKind::lkRtu, false, answer, test::RtuFrame(answer)},
      {"rtu_without_crc", TLinkKind::lkRtu, true, answer, answer},
      {"ascii", TLinkKind::lkAscii, false, withLrc, test::AsciiFrame(answer)},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    monitor.Clear();
    Open(row.Kind, row.NoCheckSum);
    Send(kRead);
    Que.HandleAnswer(row.Handed);
    Send(kRead);
    TimeOut();
    TimeOut();
    Que.HandleAnswer(row.Handed);
    const TTrafficRing& ring = monitor.Ring();
    ASSERT_EQ(ring.Size(), 6U);
    const TFrameView first = ring.At(1);
    EXPECT_EQ(first.Outcome, TFrameOutcome::foAnswer);
    EXPECT_EQ(TBytes(first.Bytes.begin(), first.Bytes.end()), row.Line);
    EXPECT_EQ(ring.At(4).Outcome, TFrameOutcome::foTimeOut);
    const TFrameView late = ring.At(5);
    EXPECT_EQ(late.Outcome, TFrameOutcome::foLate);
    EXPECT_EQ(TBytes(late.Bytes.begin(), late.Bytes.end()), row.Line);
  }
}

}  // namespace
}  // namespace vorbel
