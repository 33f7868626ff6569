// The serial port component on a pseudo-terminal: opening and its failures, the rules for
// settings that need a closed port, reading and writing, and the events that run on the main
// thread (here the test's thread, which pumps the dispatcher).
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "links/CommConnect.h"
#include "support/manual_dispatcher.h"
#include "support/pty_pair.h"

namespace vorbel {
namespace {

using namespace std::chrono_literals;

// Runs a TComm on one end of a pseudo-terminal while the test plays the other through Pty.Far().
// Far-end bytes land in the device's input queue, the port's event thread posts a call to
// Dispatcher, and the handler runs when the test pumps it. Tests therefore poll with PumpUntil
// after a write, and WaitForCall stops between posting and handling so that a purge or a close can
// slip in. The device name must be set before Open, and a failed Open raises EComError with an
// errno value and the failing call's name.
TEST(CommDevicePath, ComNamesStandForTheSerialDevices) {
  // The port number is one higher than the ttyS index, so com12 gives /dev/ttyS11 and COM0 has no
  // counterpart. A name that does not fit the pattern, or whose number is as long as
  // COM1234567890, comes back unchanged.
  const std::pair<const char*, const char*> rows[] = {
      {"COM1", "/dev/ttyS0"},
      {"com12", "/dev/ttyS11"},
      {"Com2", "/dev/ttyS1"},
      {"COM0", "COM0"},
      {"COM", "COM"},
      {"COM3a", "COM3a"},
      {"Com 3", "Com 3"},
      {"COM-1", "COM-1"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"COM1234567890", "COM1234567890"},
  };
  for (const auto& [name, path] : rows)
    EXPECT_EQ(CommDevicePath(name), path) << name;
  const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  if (!home.empty()) {
    EXPECT_EQ(CommDevicePath("~/ttyV0"), home + "/ttyV0");
  }
}

TEST(CommError, NamesTheErrorItsTextAndTheCall) {
  EXPECT_STREQ(EComError(ENOENT, "open").what(),
               "Error 2 No such file or directory in function: open");
}

class CommPort : public ::testing::Test {
 protected:
  test::TManualDispatcher Dispatcher;
  test::TPtyPair Pty;
  // Declared after Dispatcher and Pty, so it is destroyed before them and its closing still finds
  // both alive.
  TComm Comm{Dispatcher};
  std::vector<std::int32_t> RxCounts;

  void SetUp() override { Comm.SetDeviceName(Pty.Path()); }

  // The far end's bytes have been reported and whatever the handler took is gone.
  bool Settled() { return Dispatcher.PendingCount() == 0 && Pty.DeviceInQueue() == 0; }
};

TEST_F(CommPort, OpeningFailuresRaiseNamingTheCallAndLeaveThePortClosed) {
  char regular[] = "/tmp/vorbel-comm-XXXXXX";
  const int file = mkstemp(regular);
  ASSERT_GE(file, 0);
  close(file);
  struct TRow {
    std::string Path;
    int ErrorCode;
    const char* Function;
  };
  // Each row gets one step further through Open than the one before: no such path, then an opened
  // file of the wrong kind, then a character device that refuses a terminal request.
  const TRow rows[] = {
      {"/dev/vorbel-no-such-port", ENOENT, "open"},
      {regular, ENOTTY, "fstat"},                // not a character device
      {"/dev/null", ENOTTY, "ioctl(TIOCEXCL)"},  // a character device, but no terminal
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Path);
    TComm comm(Dispatcher);
    comm.SetDeviceName(row.Path);
    try {
      comm.Open();
      ADD_FAILURE() << "opened";
    } catch (const EComError& e) {
      EXPECT_EQ(e.ErrorCode(), row.ErrorCode);
      EXPECT_EQ(e.FunctionName(), row.Function);
    }
    // A failed Open must look the same as a port never opened, whichever step failed.
    EXPECT_FALSE(comm.Active());
    EXPECT_EQ(comm.Handle(), -1);
    EXPECT_EQ(comm.InQueCount(), -1);
  }
  unlink(regular);
}

TEST_F(CommPort, APortInUseCannotBeOpenedTwice) {
  Comm.Open();
  // flock ties a lock to the open file description, so a second open in this same process
  // conflicts just as another process would.
  TComm second(Dispatcher);
  second.SetDeviceName(Pty.Path());
  try {
    second.Open();
    ADD_FAILURE() << "opened";
  } catch (const EComError& e) {
    EXPECT_EQ(e.FunctionName(), "flock");
    EXPECT_EQ(e.ErrorCode(), EWOULDBLOCK);
  }
  // The failed attempt leaves the holder's port working.
  Pty.Far().Write("ok");
  char got[2];
  // The terminal hands bytes on a moment after the write; reading at once could return fewer than
  // two.
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return Comm.InQueCount() == 2; }));
  EXPECT_EQ(Comm.Read(got, 2), 2);
  Comm.Close();
  EXPECT_NO_THROW(second.Open()) << "closing releases the port";
}

TEST_F(CommPort, SettingsOfTheDeviceAndTheEventsNeedAClosedPort) {
  Comm.Open();
  auto expectActive = [](auto change) {
    try {
      change();
      ADD_FAILURE() << "accepted while open";
    } catch (const EConnectError& e) {
      EXPECT_STREQ(e.what(), "Connection is active");
    }
  };
  expectActive([&] { Comm.SetReadBufSize(1024); });
  expectActive([&] { Comm.SetWriteBufSize(1024); });
  expectActive([&] { Comm.SetMonitorEvents({TCommEventType::evRxChar}); });
  expectActive([&] { Comm.SetDeviceName("/dev/ttyS0"); });
  EXPECT_EQ(Comm.ReadBufSize(), 4096);
  EXPECT_NO_THROW(Comm.SetBaudrate(TBaudrate::br19200)) << "line settings change while open";
  Comm.Close();
  Comm.SetReadBufSize(1024);
  EXPECT_EQ(Comm.ReadBufSize(), 1024);
}

TEST_F(CommPort, ReadsWhatIsBufferedWithoutWaiting) {
  char buffer[16];
  EXPECT_EQ(Comm.InQueCount(), -1);
  Comm.Open();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Comm.Read(buffer, sizeof buffer), 0);
  // An empty queue must give 0 at once. The bound is half of the time-out, which leaves room for a
  // slow machine yet catches a Read that waits it out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << "ReadTimeout is 1000 ms";
  EXPECT_EQ(Comm.InQueCount(), 0);
  Pty.Far().Write("abc");
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return Comm.InQueCount() == 3; }));
  EXPECT_EQ(Comm.Read(buffer, 2), 2);
  Comm.PurgeIn();
  EXPECT_EQ(Comm.InQueCount(), 0);
}

TEST_F(CommPort, AWriteThatFindsNoRoomEndsAfterWriteTimeout) {
  Comm.WriteTimeout = 50;
  Comm.Open();
  // Nobody reads the far end, so the terminal's buffers fill up.
  const std::vector<std::uint8_t> big(1 << 20, 0x55);
  const auto start = std::chrono::steady_clock::now();
  // 1 << 20 bytes is far more than the terminal buffers, so the call returns a partial count after
  // the time-out instead of raising.
  const std::int32_t written = Comm.Write(big.data(), static_cast<std::int32_t>(big.size()));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GT(written, 0);
  EXPECT_LT(written, static_cast<std::int32_t>(big.size()));
  EXPECT_GE(took, 50ms);
  EXPECT_LT(took, 1000ms);
}

TEST_F(CommPort, ReceivedCharactersAreReportedOnTheMainThreadWithTheBufferedCount) {
  std::vector<std::thread::id> threads;
  Comm.OnRxChar = [&](TCommunicationConnection& sender, std::int32_t count) {
    threads.push_back(std::this_thread::get_id());
    RxCounts.push_back(count);
    TBytes got;
    sender.ReadString(count, got);
  };
  Comm.Open();
  Pty.Far().Write("hello");
  // Settled keeps the second write apart from the first: if hello were still queued, abc could be
  // counted with it and the list would not be 5, 3.
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return !RxCounts.empty() && Settled(); }));
  Pty.Far().Write("abc");
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return RxCounts.size() == 2 && Settled(); }));
  EXPECT_EQ(RxCounts, (std::vector<std::int32_t>{5, 3}));
  EXPECT_EQ(threads, (std::vector<std::thread::id>(2, std::this_thread::get_id())));
}

TEST_F(CommPort, BytesNoHandlerTakesAreReportedAgainOnlyWhenMoreArrive) {
  Comm.OnRxChar = [&](TCommunicationConnection&, std::int32_t count) { RxCounts.push_back(count); };
  Comm.Open();
  Pty.Far().Write("12345");
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return !RxCounts.empty(); }));
  Dispatcher.PumpFor(50ms);
  EXPECT_EQ(RxCounts, (std::vector<std::int32_t>{5}));
  Pty.Far().Write("67");
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return RxCounts.size() == 2; }));
  // The count is the whole queue, the five bytes left plus two new ones, not just what arrived
  // last.
  EXPECT_EQ(RxCounts.back(), 7);
}

TEST_F(CommPort, AReceivedCharactersEventWithAnEmptyQueueFiresNothing) {
  Comm.OnRxChar = [&](TCommunicationConnection&, std::int32_t count) { RxCounts.push_back(count); };
  Comm.Open();
  Pty.Far().Write("xy");
  // The event is on its way to the main thread; the input is gone before it runs.
  ASSERT_TRUE(Dispatcher.WaitForCall());
  Comm.PurgeIn();
  // The posted call finds a count of 0 and must skip the handler.
  Dispatcher.RunPending();
  Dispatcher.PumpFor(20ms);
  EXPECT_TRUE(RxCounts.empty());
}

TEST_F(CommPort, TheTransmitterEmptyEventFollowsAWrite) {
  int txEmpty = 0;
  Comm.OnTxEmpty = [&](TCommHandle&) { ++txEmpty; };
  Comm.Open();
  Dispatcher.PumpFor(20ms);
  EXPECT_EQ(txEmpty, 0) << "nothing written yet";
  EXPECT_EQ(Comm.WriteString({0x01, 0x02, 0x03}), 3);
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return txEmpty == 1; }));
  EXPECT_EQ(Pty.Far().Read(3, 1s), (TBytes{0x01, 0x02, 0x03}));
  Dispatcher.PumpFor(20ms);
  EXPECT_EQ(txEmpty, 1);
}

TEST_F(CommPort, ClosingOnTheMainThreadDropsAnEventNotYetHandled) {
  Comm.OnRxChar = [&](TCommunicationConnection&, std::int32_t count) { RxCounts.push_back(count); };
  Comm.Open();
  Pty.Far().Write("xy");
  ASSERT_TRUE(Dispatcher.WaitForCall());
  // The event thread waits for the main thread, which is the one closing: no deadlock.
  Comm.Close();
  Dispatcher.RunPending();
  EXPECT_TRUE(RxCounts.empty());
}

TEST_F(CommPort, AHandlerMayCloseItsOwnPort) {
  Comm.OnRxChar = [&](TCommunicationConnection& sender, std::int32_t count) {
    RxCounts.push_back(count);
    // Close is called from inside the very event being delivered, so it cannot wait for that event
    // to finish first.
    sender.Close();
  };
  Comm.Open();
  Pty.Far().Write("x");
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return !Comm.Active(); }));
  EXPECT_EQ(RxCounts, (std::vector<std::int32_t>{1}));
  EXPECT_EQ(Comm.Handle(), -1);
}

TEST_F(CommPort, ADesignedComponentOpensWithoutADevice) {
  Comm.SetDeviceName("/dev/vorbel-no-such-port");
  // The path does not exist, so Open can succeed only by leaving the device alone; Active turns
  // true while Handle stays -1.
  Comm.SetDesigning(true);
  Comm.Open();
  EXPECT_TRUE(Comm.Active());
  EXPECT_EQ(Comm.Handle(), -1);
  Comm.Close();
  EXPECT_FALSE(Comm.Active());
}

TEST_F(CommPort, DestroyingAnOpenComponentReleasesThePort) {
  {
    TComm first(Dispatcher);
    first.SetDeviceName(Pty.Path());
    first.Open();
  }
  // first was never closed explicitly; had its destructor kept the lock, this Open would fail in
  // flock.
  EXPECT_NO_THROW(Comm.Open());
}

}  // namespace
}  // namespace vorbel
