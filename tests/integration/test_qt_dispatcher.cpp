// The main-thread dispatcher over the Qt event loop: calls from worker threads, delayed calls,
// calls that the caller waits for, and calls left pending at destruction.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt_dispatcher.h"

namespace vorbel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kWaitMs = 10000;

TEST(QtDispatcher, PostsFromAWorkerRunOnTheMainThreadInPostingOrder) {
  TQtDispatcher dispatcher;
  const std::thread::id mainThread = std::this_thread::get_id();
  std::vector<int> order;
  bool allOnMainThread = true;

  std::thread worker([&] {
    for (int i = 0; i < 200; ++i)
      dispatcher.Post([&, i] {
        order.push_back(i);
        allOnMainThread = allOnMainThread && std::this_thread::get_id() == mainThread;
      });
  });
  worker.join();

  ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 200; }, kWaitMs));
  std::vector<int> expected(200);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(order, expected);
  EXPECT_TRUE(allOnMainThread);
}

// The serial threads post while the main thread runs its loop, and their calls carry data made
// on the posting thread (texts, bytes, a shared record). Each call reads that data on the main
// thread, and what it holds is released there too, never on the thread that posted it: a
// released hold may be the last one on something of the main thread's.
TEST(QtDispatcher, CallsPostedDuringTheLoopRunAndEndOnTheMainThread) {
  constexpr int kCalls = 2000;
  TQtDispatcher dispatcher;
  const std::thread::id mainThread = std::this_thread::get_id();
  std::size_t textBytes = 0;
  int ran = 0;
  std::atomic<int> endedOnMain = 0;
  std::atomic<int> endedElsewhere = 0;
  const auto ended = [&](const int* held) {
    (std::this_thread::get_id() == mainThread ? endedOnMain : endedElsewhere).fetch_add(1);
    delete held;
  };

  std::thread worker([&] {
    for (int i = 0; i < kCalls; ++i) {
      std::shared_ptr<const int> held(new int(i), ended);
      dispatcher.Post([&, held = std::move(held), text = std::string(40, 'a' + i % 26)] {
        textBytes += text.size();
        ++ran;
      });
    }
  });
  const bool allEnded =
      QTest::qWaitFor([&] { return endedOnMain + endedElsewhere == kCalls; }, kWaitMs);
  worker.join();

  ASSERT_TRUE(allEnded);
  EXPECT_EQ(ran, kCalls);
  EXPECT_EQ(textBytes, std::size_t{40} * kCalls);
  EXPECT_EQ(endedElsewhere, 0);
}

TEST(QtDispatcher, PostOnTheMainThreadRunsFromTheEventLoopNotAtOnce) {
  TQtDispatcher dispatcher;
  bool ran = false;
  dispatcher.Post([&] { ran = true; });
  EXPECT_FALSE(ran);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, kWaitMs));
}

TEST(QtDispatcher, DelayedCallsRunOnTheMainThreadNoSoonerThanTheirDelay) {
  TQtDispatcher dispatcher;
  const std::thread::id mainThread = std::this_thread::get_id();
  struct TRun {
    char Name;
    Clock::duration Elapsed;
    bool OnMainThread;
  };
  std::vector<TRun> runs;
  const Clock::time_point start = Clock::now();
  auto record = [&](char name) {
    return [&, name] {
      runs.push_back({name, Clock::now() - start, std::this_thread::get_id() == mainThread});
    };
  };

  dispatcher.PostDelayed(150ms, record('A'));
  dispatcher.PostDelayed(20ms, record('B'));
  std::thread worker([&] { dispatcher.PostDelayed(60ms, record('W')); });
  worker.join();

  ASSERT_TRUE(QTest::qWaitFor([&] { return runs.size() == 3; }, kWaitMs));
  std::vector<char> mainOrder;
  for (const TRun& run : runs) {
    SCOPED_TRACE(run.Name);
    EXPECT_TRUE(run.OnMainThread);
    const auto delay = run.Name == 'A' ? 150ms : run.Name == 'B' ? 20ms : 60ms;
    EXPECT_GE(run.Elapsed, delay);
    if (run.Name != 'W') mainOrder.push_back(run.Name);
  }
  EXPECT_EQ(mainOrder, (std::vector<char>{'B', 'A'}));
}

TEST(QtDispatcher, InvokeAndWaitFromAWorkerReturnsAfterTheMainThreadRanTheCall) {
  TQtDispatcher dispatcher;
  const std::thread::id mainThread = std::this_thread::get_id();
  int value = 0;
  int seenByWorker = -1;
  bool ranOnMainThread = false;
  std::atomic<bool> workerDone = false;

  std::thread worker([&] {
    dispatcher.InvokeAndWait([&] {
      value = 42;
      ranOnMainThread = std::this_thread::get_id() == mainThread;
    });
    seenByWorker = value;
    workerDone = true;
  });
  const bool done = QTest::qWaitFor([&] { return workerDone.load(); }, kWaitMs);
  worker.join();

  ASSERT_TRUE(done);
  EXPECT_EQ(seenByWorker, 42);
  EXPECT_TRUE(ranOnMainThread);
}

TEST(QtDispatcher, InvokeAndWaitOnTheMainThreadRunsAtOnce) {
  TQtDispatcher dispatcher;
  bool ran = false;
  dispatcher.InvokeAndWait([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(QtDispatcher, CallsPendingAtDestructionAreDropped) {
  bool ran = false;
  {
    TQtDispatcher doomed;
    doomed.Post([&] { ran = true; });
    doomed.PostDelayed(1ms, [&] { ran = true; });
  }
  // A later timer on a live dispatcher fires after the 1 ms one would have.
  TQtDispatcher alive;
  bool sentinel = false;
  alive.PostDelayed(30ms, [&] { sentinel = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return sentinel; }, kWaitMs));
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace vorbel
