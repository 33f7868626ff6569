// The main-thread dispatcher over the POSIX loop: delayed calls from either thread, calls that
// a worker waits for, and a worker released when its call is dropped with the loop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "posix/posix_dispatcher.h"
#include "unit/posix/loop_wait.h"

namespace vorbel {
namespace {

using namespace std::chrono_literals;
using test::RunLoopUntil;

TEST(PosixDispatcher, DelayedCallsRunOnTheLoopThreadNoSoonerThanTheirDelay) {
  TPosixLoop loop;
  TPosixDispatcher dispatcher(loop);
  const std::thread::id loopThread = std::this_thread::get_id();
  struct TRun {
    char Name;
    std::uint64_t Elapsed;
    bool OnLoopThread;
  };
  std::vector<TRun> runs;
  const std::uint64_t start = TPosixLoop::NowMs();
  const auto record = [&](char name) {
    return [&, name] {
      runs.push_back({name, TPosixLoop::NowMs() - start, std::this_thread::get_id() == loopThread});
    };
  };
  dispatcher.PostDelayed(80ms, record('A'));
  dispatcher.PostDelayed(10ms, record('B'));
  std::thread worker([&] { dispatcher.PostDelayed(40ms, record('W')); });
  worker.join();

  ASSERT_TRUE(RunLoopUntil(loop, [&] { return runs.size() == 3; }));
  for (const TRun& run : runs) {
    SCOPED_TRACE(run.Name);
    EXPECT_TRUE(run.OnLoopThread);
    EXPECT_GE(run.Elapsed, run.Name == 'A' ? 80u : run.Name == 'B' ? 10u : 40u);
  }
  EXPECT_EQ(runs.front().Name, 'B');
  EXPECT_EQ(runs.back().Name, 'A');
}

TEST(PosixDispatcher, InvokeAndWaitFromAWorkerReturnsAfterTheLoopRanTheCall) {
  TPosixLoop loop;
  TPosixDispatcher dispatcher(loop);
  const std::thread::id loopThread = std::this_thread::get_id();
  int value = 0;
  int seenByWorker = -1;
  bool ranOnLoopThread = false;
  std::atomic<bool> workerDone = false;
  std::thread worker([&] {
    dispatcher.InvokeAndWait([&] {
      value = 42;
      ranOnLoopThread = std::this_thread::get_id() == loopThread;
    });
    seenByWorker = value;
    // Tells the loop, which sleeps while it has nothing to do.
    dispatcher.Post([&] { workerDone = true; });
  });
  const bool done = RunLoopUntil(loop, [&] { return workerDone.load(); });
  worker.join();
  ASSERT_TRUE(done);
  EXPECT_EQ(seenByWorker, 42);
  EXPECT_TRUE(ranOnLoopThread);

  bool ranAtOnce = false;
  dispatcher.InvokeAndWait([&] { ranAtOnce = true; });
  EXPECT_TRUE(ranAtOnce) << "on the loop's own thread the call runs at once";
}

// A call dropped unrun is destroyed with the loop: that is what releases a worker waiting for
// it in InvokeAndWait (its promise breaks), as the serial I/O thread may at the program's end.
TEST(PosixDispatcher, CallsPendingWhenTheLoopIsDestroyedAreDroppedUnrun) {
  auto loop = std::make_unique<TPosixLoop>();
  TPosixDispatcher dispatcher(*loop);
  const auto held = std::make_shared<int>(0);
  bool ran = false;
  std::thread worker([&, copy = held] { dispatcher.Post([&ran, copy] { ran = true; }); });
  worker.join();
  EXPECT_EQ(held.use_count(), 2) << "the posted call holds its copy";
  loop.reset();
  EXPECT_EQ(held.use_count(), 1);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace vorbel
