// The serial I/O thread's life and its hand-over: opening and the reasons it fails, one exchange
// at a time, the silence kept between frames, closing, and a run over a socat pair of terminals.
#include <asm/termbits.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "links/port_open_failure.h"
#include "test_comthread_fixture.h"

namespace vorbel::test {
namespace {

const TBytes kAnswer = WithCrc(Bytes("01 03 02 00 0A"));

TEST_F(ComThreadTest, SendFrameTakesAFrameOnlyWhenReady) {
  StartOnline(false, false);
  const TBytes first = WithCrc(Bytes("01 03 00 00 00 01"));
  const TBytes last = WithCrc(Bytes("01 03 00 00 00 03"));
  Thread->SendFrame(first);
  Thread->SendFrame(WithCrc(Bytes("01 03 00 00 00 02")));  // pending or just written: ignored
  EXPECT_EQ(Pty.Far().Read(first.size(), 2s), first);
  EXPECT_EQ(Thread->State(), TTransferState::tsAwaitAnswer);
  Thread->SendFrame(WithCrc(Bytes("01 03 00 00 00 04")));  // awaiting the answer: ignored
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return Host.Log == TLog{"Ready"}; }));
  EXPECT_TRUE(Pty.Far().ReadFor(10ms).empty());
  Thread->SendFrame(last);
  EXPECT_EQ(Pty.Far().Read(last.size(), 2s), last);
}

TEST_F(ComThreadTest, TheNextFrameKeepsTheInterFrameSilenceAndNoMore) {
  struct TRow {
    std::int32_t Baud;
    std::chrono::microseconds Gap;  // 3.5 characters of 11 bits; 1.75 ms above 19200 bit/s
  };
  constexpr TRow kRows[] = {{9600, 4011us}, {19200, 2006us}, {115200, 1750us}};
  constexpr int kExchanges = 8;
  using TClock = std::chrono::steady_clock;
  for (const TRow& row : kRows) {
    SCOPED_TRACE(row.Baud);
    Thread.reset();
    Dispatcher.RunPending();
    Host.Log.clear();
    Host.Frames.clear();
    StartOnline(false, false, row.Baud);
    // The far end answers each request at once, noting when requests come and when it began
    // to answer: the port cannot see an answer before that.
    std::vector<TClock::time_point> requested, answered;
    std::thread peer([&] {
      for (int i = 0; i < kExchanges; ++i) {
        if (Pty.Far().Read(kRequest.size(), 2s).size() != kRequest.size()) return;
        requested.push_back(TClock::now());
        answered.push_back(TClock::now());
        Pty.Far().Write(kAnswer);
      }
    });
    // The program's send step runs as soon as the thread is ready again.
    int sent = 1;
    Host.OnReady = [&] {
      if (sent < kExchanges && Thread->State() == TTransferState::tsReady) {
        Thread->SendFrame(kRequest);
        ++sent;
      }
    };
    Thread->SendFrame(kRequest);
    EXPECT_TRUE(Dispatcher.PumpUntil([&] { return Host.Frames.size() == kExchanges; }));
    peer.join();
    Host.OnReady = nullptr;
    ASSERT_EQ(requested.size(), static_cast<std::size_t>(kExchanges));
    std::vector<std::chrono::microseconds> gaps;
    for (int i = 0; i + 1 < kExchanges; ++i) {
      gaps.push_back(
          std::chrono::duration_cast<std::chrono::microseconds>(requested[i + 1] - answered[i]));
    }
    std::sort(gaps.begin(), gaps.end());
    EXPECT_GE(gaps.front(), row.Gap);
    // A loaded machine may delay any exchange, but hardly every one; a thread that waited longer
    // than the silence would show it in the shortest gap too.
    EXPECT_LE(gaps.front(), row.Gap + 10ms);
    RecordProperty(
        "gap_us_" + std::to_string(row.Baud),
        std::to_string(gaps.front().count()) + ".." + std::to_string(gaps.back().count()));
  }
}

// The reason goes to the error page as the queue's lines do, then the offline blink starts.
TEST_F(ComThreadTest, APortThatCannotBeOpenedSaysWhyAndNeverGoesOnline) {
  struct TRow {
    std::string Port;
    bool TerminatedFirst;
    TLog Expected;
  };
  TComm holder(Dispatcher);  // another program that has the port
  holder.SetDeviceName(Pty.Path());
  holder.Open();
  char locked[] = "/tmp/vorbel-port-XXXXXX";
  const int file = mkstemp(locked);
  ASSERT_GE(file, 0);
  close(file);
  ASSERT_EQ(chmod(locked, 0), 0);
  std::vector<TRow> rows{
      {"/dev/vorbel-no-such-port",
       false,
       {"Error Нет такого порта: /dev/vorbel-no-such-port", "Blink"}},
      {"COM999", false, {"Error Нет такого порта: COM999 (/dev/ttyS998)", "Blink"}},
      {"/dev/null", false, {"Error Это не последовательный порт: /dev/null", "Blink"}},
      {Pty.Path(), false, {"Error Порт занят другой программой: " + Pty.Path(), "Blink"}},
      // Told to end while still opening: no reason and no blink.
      {"/dev/vorbel-no-such-port", true, {}},
  };
  // The super-user opens a file without permissions all the same.
  if (geteuid() != 0) {
    rows.push_back({locked,
                    false,
                    {"Error Нет доступа к порту: " + std::string(locked) +
                         ". Пользователь должен входить в группу " + DeviceGroupName(locked),
                     "Blink"}});
  }
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Port);
    Host.Log.clear();
    Thread = std::make_unique<TCOMthread>(Dispatcher, Host, Timing);
    Thread->FPortName = row.Port;
    Thread->FBaudRate = 9600;
    if (row.TerminatedFirst) Thread->Terminate();
    Thread->Start();
    Thread->WaitFor();
    Dispatcher.RunPending();
    EXPECT_EQ(Host.Log, row.Expected);
    EXPECT_EQ(Thread->State(), TTransferState::tsAwaitAnswer);
  }
  unlink(locked);
}

TEST_F(ComThreadTest, AnUnknownSpeedIsReportedAndThePortRunsAt9600) {
  Create(false, false, 12345, TParity::paMark);
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return Host.Online; }));
  EXPECT_EQ(Host.Log, (TLog{"Message Unknow baudrate!", "Online 1", "Ready"}));
  termios2 t{};
  ASSERT_EQ(ioctl(Pty.DeviceFd(), TCGETS2, &t), 0);
  EXPECT_EQ(t.c_cflag & CBAUD, static_cast<tcflag_t>(B9600));
  EXPECT_EQ(t.c_cflag & (CMSPAR | PARODD), static_cast<tcflag_t>(CMSPAR | PARODD));
  EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
}

TEST_F(ComThreadTest, EndingClosesThePortAndGoesOffline) {
  StartOnline(false, false);
  Request();
  Thread.reset();  // told to end while awaiting an answer
  Dispatcher.RunPending();
  EXPECT_EQ(Host.Log, (TLog{"Online 0"}));
  TComm comm(Dispatcher);
  comm.SetDeviceName(Pty.Path());
  EXPECT_NO_THROW(comm.Open()) << "the port is free again";
}

TEST(ComThreadOverSocat, AnExchangeThroughASocatPair) {
  TManualDispatcher dispatcher;
  TRecordingComHost host;
  TTiming timing;
  auto pair = std::make_unique<TSocatPtyPair>();
  const pid_t socat = pair->Pid();
  TFarEnd far = TFarEnd::OpenDevice(pair->Second());
  {
    TCOMthread thread(dispatcher, host, timing);
    thread.FPortName = pair->First();
    thread.FBaudRate = 19200;
    thread.Start();
    ASSERT_TRUE(dispatcher.PumpUntil([&] { return host.Online; }));
    thread.SendFrame(kRequest);
    EXPECT_EQ(far.Read(kRequest.size(), 2s), kRequest);
    far.Write(kAnswer);
    EXPECT_TRUE(dispatcher.PumpUntil([&] { return host.Frames.size() == 1; }));
  }
  dispatcher.RunPending();
  EXPECT_EQ(host.Log, (TLog{"Online 1", "Ready", "Frame 010302000A", "Ready", "Online 0"}));
  pair->Stop();
  EXPECT_NE(kill(socat, 0), 0) << "socat is gone";
}

}  // namespace
}  // namespace vorbel::test
