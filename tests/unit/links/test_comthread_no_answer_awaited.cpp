// What the serial I/O thread does with the line while it awaits no answer: bytes after a time-out
// and during a broadcast's turnaround are discarded and reported, the next request waits for
// the line to fall silent, noise holds a request back for the time-out at most, and an idle
// line's noise keeps no more than a frame's length.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "test_comthread_fixture.h"

namespace vorbel::test {
namespace {

using TClock = std::chrono::steady_clock;

const TBytes kAnswer = WithCrc(Bytes("01 03 02 00 0A"));

bool Has(const TLog& log, const std::string& entry) {
  return std::find(log.begin(), log.end(), entry) != log.end();
}

// The answer comes after the time-out, in one burst, then two bytes of noise in another: neither
// is taken for an answer, each is reported once and counted as undefined. The next write ends
// the discarding: its answer is delivered.
TEST_F(ComThreadTest, BytesAfterATimeOutAreDiscardedAndReportedABurstAtATime) {
  StartOnline(false, false);
  Request();
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return Host.Log == TLog{"Ready"}; }));
  Host.Log.clear();
  Pty.Far().Write(kAnswer);
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return Host.Log.size() == 2; }));
  Pty.Far().Write(Bytes("AA BB"));
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return Host.Log.size() == 4; }));
  EXPECT_EQ(Host.Log, (TLog{"Line Discarded, buffer: [" + HexDump(kAnswer) + "]", "UnDef",
                            "Line Discarded, buffer: [AA BB ]", "UnDef"}));
  EXPECT_EQ(Thread->State(), TTransferState::tsReady);

  Host.Log.clear();
  Request();
  Answer(kAnswer);
  EXPECT_EQ(Host.Log, (TLog{"Frame 010302000A", "Ready"}));
}

// TimeOut 1000 ms: the guard time is 100 ms. The request after a time-out goes out no sooner
// than that after the time-out, and no sooner than that after the latest noise byte; the far
// end's clock tells, whatever the machine's load.
TEST_F(ComThreadTest, TheRequestAfterATimeOutWaitsForTheLineToFallSilent) {
  constexpr auto kGuard = 100ms;
  constexpr auto kClockSlack = 1ms;
  Timing.TimeOut = 1000;
  StartOnline(false, false);
  // Before the first write, so before the end of its transmission, where the time-out starts.
  const TClock::time_point firstHanded = TClock::now();
  Request();
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return Host.Log == TLog{"Ready"}; }));
  Thread->SendFrame(kRequest);
  ASSERT_EQ(Pty.Far().Read(kRequest.size(), 2s), kRequest);
  EXPECT_GE(TClock::now() - firstHanded,
            std::chrono::milliseconds(Timing.TimeOut) + kGuard - kClockSlack);

  // Noise for 50 ms after the next time-out; the request is handed over once it has begun.
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return Host.Log.size() == 2; }));
  std::vector<TClock::time_point> noise;
  std::atomic<bool> noiseBegun{false};
  TBytes received;
  TClock::time_point arrived{};
  std::thread peer([&] {
    const TClock::time_point end = TClock::now() + 50ms;
    while (TClock::now() < end && received.empty()) {
      Pty.Far().Write(Bytes("55"));
      noise.push_back(TClock::now());
      noiseBegun = true;
      std::this_thread::sleep_for(2ms);
      received = Pty.Far().ReadFor(0ms);
    }
    if (received.empty()) received = Pty.Far().Read(1, 3s);
    arrived = TClock::now();
    const TBytes rest = Pty.Far().Read(kRequest.size() - received.size(), 2s);
    received.insert(received.end(), rest.begin(), rest.end());
  });
  while (!noiseBegun)
    std::this_thread::yield();
  Thread->SendFrame(kRequest);
  EXPECT_TRUE(
      Dispatcher.PumpUntil([&] { return Thread->State() != TTransferState::tsSendPending; }));
  peer.join();
  EXPECT_EQ(received, kRequest);
  ASSERT_FALSE(noise.empty());
  EXPECT_GE(arrived - noise.back(), kGuard - kClockSlack);
  Dispatcher.PumpFor(10ms);
  EXPECT_TRUE(Has(Host.Log, "UnDef"));
}

// At 1200 bit/s the inter-frame silence is 32 ms; noise every millisecond never leaves it. After
// TimeOut ms the frame is dropped unsent and the thread is ready: the queue's next send step
// finds the request timed out. A run in which the noise itself paused for most of the silence (a
// loaded machine stalls a thread for that long) proves nothing either way and is tried again.
TEST_F(ComThreadTest, NoiseHoldsARequestBackForTheTimeOutAtMost) {
  constexpr auto kLongestPause = 20ms;
  constexpr int kAttempts = 5;
  Timing.TimeOut = 300;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    SCOPED_TRACE(attempt);
    Thread.reset();
    Dispatcher.RunPending();
    Host.Log.clear();
    StartOnline(false, false, 1200);
    std::atomic<bool> stop{false};
    TClock::duration longestPause{};
    std::thread noise([&] {
      const TClock::time_point end = TClock::now() + 3s;
      TClock::time_point last = TClock::now();
      while (!stop && TClock::now() < end) {
        Pty.Far().Write(Bytes("55"));
        const TClock::time_point now = TClock::now();
        longestPause = std::max(longestPause, now - last);
        last = now;
        std::this_thread::sleep_for(1ms);
      }
    });
    // The noise has reached the thread, which collects it while it is ready.
    ASSERT_TRUE(Dispatcher.PumpUntil([&] { return Thread->BufferedCount() > 0; }));
    Thread->SendFrame(kRequest);
    const bool ready = Dispatcher.PumpUntil([&] { return Has(Host.Log, "Ready"); });
    const bool noiseRunning = !stop.exchange(true);
    noise.join();
    const TBytes sent = Pty.Far().ReadFor(50ms);
    if (longestPause > kLongestPause && attempt < kAttempts) continue;
    ASSERT_TRUE(ready);
    EXPECT_TRUE(noiseRunning) << "ready while the noise went on";
    EXPECT_EQ(Host.Log, TLog{"Ready"}) << "no time-out line: nothing was written";
    EXPECT_EQ(Thread->State(), TTransferState::tsReady);
    EXPECT_TRUE(sent.empty()) << "the frame never went out";
    return;
  }
}

// Device 0: no device answers. The line is left to the devices for the turnaround delay (200 ms,
// longer than this TimeOut of 100 ms), what arrives meanwhile is discarded, and the thread is
// ready without a time-out line.
TEST_F(ComThreadTest, ABroadcastAwaitsNoAnswer) {
  struct TRow {
    const char* Name;
    bool Ascii;
    TBytes Frame;
  };
  const std::string ascii = ":000600010005F4\r\n";
  const TRow rows[] = {{"RTU", false, WithCrc(Bytes("00 06 00 01 00 05"))},
                       {"ASCII", true, TBytes(ascii.begin(), ascii.end())}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    Thread.reset();
    Dispatcher.RunPending();
    Host.Log.clear();
    StartOnline(row.Ascii, false);
    Thread->SendFrame(row.Frame);
    ASSERT_EQ(Pty.Far().Read(row.Frame.size(), 2s), row.Frame);
    const TClock::time_point out = TClock::now();
    Pty.Far().Write(Bytes("01 02 03"));
    ASSERT_TRUE(
        Dispatcher.PumpUntil([&] { return Has(Host.Log, "Ready") && Has(Host.Log, "UnDef"); }, 3s));
    EXPECT_GE(TClock::now() - out, std::chrono::milliseconds(kBroadcastTurnaroundMs) - 2ms);
    TLog sorted = Host.Log;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (TLog{"Line Discarded, buffer: [01 02 03 ]", "Ready", "UnDef"}));
  }
}

// While no answer is awaited the buffer keeps the bytes a frame may end in, and no more: 256 for
// RTU, 513 for ASCII. A frame that completes there is delivered all the same.
TEST_F(ComThreadTest, AnIdleLineKeepsNoMoreThanTheLongestFrame) {
  struct TRow {
    const char* Name;
    bool Ascii;
    TBytes Request;
    TBytes Answer;
    std::size_t Kept;
  };
  const std::string ascii = ":0103020001F9\r\n";
  const TRow rows[] = {
      {"RTU", false, kRequest, kAnswer, 256},
      {"ASCII", true, Bytes("3A 30 31 0D 0A"), TBytes(ascii.begin(), ascii.end()), 513}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    Thread.reset();
    Dispatcher.RunPending();
    Host.Log.clear();
    StartOnline(row.Ascii, false);
    Request(row.Request);
    Answer(row.Answer);
    ASSERT_EQ(Thread->State(), TTransferState::tsReady);
    for (int chunk = 0; chunk < 20; ++chunk)
      Answer(TBytes(100, 0x55));
    EXPECT_EQ(Thread->BufferedCount(), row.Kept);
    Host.Log.clear();
    Answer(row.Answer);
    const TLog calls = WithoutMarks(Host.Log);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls.back(), "Ready");
  }
}

}  // namespace
}  // namespace vorbel::test
