// RTU reception of the serial I/O thread: the end of an answer by its CRC, or by line silence
// when the check sum is not verified; the time-out and its error line.
#include <thread>

#include "test_comthread_fixture.h"

namespace vorbel::test {
namespace {

const TBytes kAnswer = WithCrc(Bytes("01 03 02 00 0A"));

TEST_F(ComThreadTest, AnRtuAnswerInThreeChunksIsDeliveredOnceAfterTheLast) {
  // At 1200 bit/s the silence of 67 ms between the chunks is not reached, so no caption mark.
  StartOnline(false, false, 1200);
  Request();
  EXPECT_EQ(Thread->State(), TTransferState::tsAwaitAnswer);
  Answer(TBytes(kAnswer.begin(), kAnswer.begin() + 2));
  Answer(TBytes(kAnswer.begin() + 2, kAnswer.begin() + 5));
  EXPECT_TRUE(WithoutMarks(Host.Log).empty());
  Answer(TBytes(kAnswer.begin() + 5, kAnswer.end()));
  EXPECT_EQ(WithoutMarks(Host.Log), (TLog{"Frame 010302000A", "Ready"}));
  EXPECT_EQ(Thread->State(), TTransferState::tsReady);
  OutlastTimeOut();
  EXPECT_EQ(WithoutMarks(Host.Log).size(), 2u) << "no time-out once delivered";
}

// The first eight bytes of this answer end in the CRC of its first six (88 95): the frame is
// taken only once the byte count's data and the real CRC are in.
TEST_F(ComThreadTest, AnAnswerIsNotCutWhereAChanceCrcMatches) {
  StartOnline(false, false);
  Request();
  const TBytes answer = Bytes("01 03 04 9F 51 3D 88 95 00");
  Answer(TBytes(answer.begin(), answer.begin() + 8));
  EXPECT_TRUE(WithoutMarks(Host.Log).empty());
  Answer(TBytes(answer.begin() + 8, answer.end()));
  EXPECT_EQ(WithoutMarks(Host.Log), (TLog{"Frame 0103049F513D88", "Ready"}));
}

// Another device's short frame to a write, 02 05 and its CRC, is taken at once, so that the
// queue's rule for another device's 05h (send again) applies; the request's own device still
// answers a write in full, and four bytes of it are no frame.
TEST_F(ComThreadTest, AShortFrameFromAnotherDeviceIsTakenAtOnce) {
  struct TRow {
    const char* Name;
    TBytes Received;
    TLog Expected;
  };
  const TBytes own = WithCrc(Bytes("01 05"));
  const TRow rows[] = {
      {"another device", Bytes("02 05 C0 D3"), {"Frame 0205", "Ready"}},
      {"the request's device", own, {"Line TimeOut, buffer: [" + HexDump(own) + "]", "Ready"}},
  };
  StartOnline(false, false);
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    Host.Log.clear();
    Request(WithCrc(Bytes("01 06 00 10 12 34")));
    Answer(row.Received);
    ASSERT_TRUE(
        Dispatcher.PumpUntil([&] { return !Host.Log.empty() && Host.Log.back() == "Ready"; }));
    EXPECT_EQ(WithoutMarks(Host.Log), row.Expected);
  }
}

TEST_F(ComThreadTest, AnswersThatNeverCompleteEndByTheTimeOut) {
  struct TRow {
    const char* Name;
    TBytes Received;
    TLog Expected;
  };
  const TRow rows[] = {
      {"wrong CRC",
       Bytes("01 03 02 00 0A 39 BB"),
       {"Line TimeOut, buffer: [01 03 02 00  0A 39 BB ]", "Ready"}},
      // FF FF is the CRC of no bytes at all: two bytes are never taken for a frame.
      {"two bytes", Bytes("FF FF"), {"Line TimeOut, buffer: [FF FF ]", "Ready"}},
      {"nothing", {}, {"Ready"}},
  };
  StartOnline(false, false);
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    Host.Log.clear();
    Request();
    const auto sent = std::chrono::steady_clock::now();
    if (!row.Received.empty()) Answer(row.Received);
    ASSERT_TRUE(
        Dispatcher.PumpUntil([&] { return !Host.Log.empty() && Host.Log.back() == "Ready"; }));
    const auto waited = std::chrono::steady_clock::now() - sent;
    EXPECT_EQ(Host.Log, row.Expected);
    EXPECT_TRUE(Host.Frames.empty());
    EXPECT_EQ(Thread->State(), TTransferState::tsReady);
    // The far end took its time stamp after the write, so allow it 2 ms of lead.
    EXPECT_GE(waited, std::chrono::milliseconds(Timing.TimeOut - 2));
  }
}

TEST_F(ComThreadTest, WithoutCheckSumTheLastAnswerIsDeliveredAfterSilence) {
  Timing.TimeOut = 1000;
  StartOnline(false, true);
  Request();
  const auto sent = std::chrono::steady_clock::now();
  Pty.Far().Write(Bytes("01 03 02 00 0A 39 BB"));
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return Host.Log.size() == 2; }));
  const auto waited = std::chrono::steady_clock::now() - sent;
  // The bytes without the last two, the place of the check sum, which is not looked at; handed
  // over by the silence, not by the time-out, which writes its line and hands over nothing.
  EXPECT_EQ(Host.Log, (TLog{"Frame 010302000A", "Ready"}));
  EXPECT_GT(waited, 8ms) << "80 bit times at 9600 bit/s";
  EXPECT_EQ(Thread->State(), TTransferState::tsReady);
}

TEST_F(ComThreadTest, SilenceInsideAnRtuAnswerMarksTheCaption) {
  StartOnline(false, false);
  Request();
  Answer(TBytes(kAnswer.begin(), kAnswer.begin() + 3));
  std::this_thread::sleep_for(20ms);  // longer than the 8 ms of 80 bit times at 9600 bit/s
  Answer(TBytes(kAnswer.begin() + 3, kAnswer.end()));
  EXPECT_EQ(Host.Log, (TLog{"Mark .", "Frame 010302000A", "Ready"}));
}

}  // namespace
}  // namespace vorbel::test
