// The silence on the line is timed from the bytes' arrival, which the port's event thread sees,
// not from their handling on the main thread, which may come much later: a main thread that was
// busy when an answer came must not hold the next request back by as much again.
#include <chrono>
#include <thread>

#include "test_comthread_fixture.h"

namespace vorbel::test {
namespace {

TEST_F(ComThreadTest, TheLineLastMovedWhenTheAnswerArrivedNotWhenItWasHandled) {
  StartOnline(false, false);
  Request();
  ASSERT_EQ(Dispatcher.PendingCount(), 0U);
  const TBytes answer = WithCrc(Bytes("01 03 02 00 2A"));
  Pty.Far().Write(answer);
  // The event thread has counted the whole answer and posted its handling.
  const auto limit = std::chrono::steady_clock::now() + 2s;
  while (
      !(Dispatcher.PendingCount() > 0 && Pty.DeviceInQueue() == static_cast<int>(answer.size())) &&
      std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(100us);
  ASSERT_GT(Dispatcher.PendingCount(), 0U);
  const auto seen = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(5ms);  // the main thread is busy elsewhere meanwhile
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return Host.Frames.size() == 1; }));
  EXPECT_EQ(Host.Frames[0], Bytes("01 03 02 00 2A"));
  EXPECT_LE(Thread->LastLineTime(), seen);
}

}  // namespace
}  // namespace vorbel::test
