// The POSIX loop: posted calls in order from any thread, timers in the order of their due
// times, descriptors reported when ready, and a loop that sleeps until one of them has work.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "posix/posix_loop.h"
#include "unit/posix/loop_wait.h"

namespace vorbel {
namespace {

using test::RunLoopUntil;
using Log = std::vector<std::string>;

TEST(PosixLoop, PostedCallsRunInOrderEvenWhenOneRunsANestedTurn) {
  TPosixLoop loop;
  Log log;
  loop.Post([&] {
    log.push_back("a");
    loop.Post([&] { log.push_back("d"); });
    loop.RunOnce(TPosixLoop::NowMs());  // as a message box's own loop would
  });
  loop.Post([&] { log.push_back("b"); });
  loop.Post([&] { log.push_back("c"); });
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return log.size() == 4; }));
  EXPECT_EQ(log, (Log{"a", "b", "c", "d"}));
}

// A loop asleep without any deadline wakes for a call posted from another thread; the calls of
// one thread keep their order.
TEST(PosixLoop, SleepingLoopWakesForCallsPostedFromAnotherThread) {
  TPosixLoop loop;
  std::vector<int> seen;
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i)
      loop.Post([&seen, i] { seen.push_back(i); });
  });
  while (seen.size() < 100)
    loop.RunOnce(std::nullopt);
  worker.join();
  std::vector<int> expected(100);
  for (int i = 0; i < 100; ++i)
    expected[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(seen, expected);
}

TEST(PosixLoop, TimersFireInTheOrderOfTheirDueTimesAndAStoppedOneNever) {
  TPosixLoop loop;
  Log log;
  const std::uint64_t now = TPosixLoop::NowMs();
  loop.StartTimer(now + 30, [&] { log.push_back("late"); });
  const auto stopped = loop.StartTimer(now + 10, [&] { log.push_back("stopped"); });
  loop.StartTimer(now + 5, [&] { log.push_back("early"); });
  loop.StartTimer(now, [&] { log.push_back("now"); });
  loop.StopTimer(stopped);
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return log.size() == 3; }));
  EXPECT_EQ(log, (Log{"now", "early", "late"}));
  EXPECT_GE(TPosixLoop::NowMs(), now + 30) << "a timer fired before its due time";
}

// Nothing to do: the turn sleeps until its bound, and not past the moment of a timer before it.
TEST(PosixLoop, TurnWithNothingToDoReturnsAtItsBoundOrAtTheTimerBeforeIt) {
  TPosixLoop loop;
  std::uint64_t start = TPosixLoop::NowMs();
  loop.RunOnce(start + 20);
  EXPECT_GE(TPosixLoop::NowMs(), start + 20);

  bool fired = false;
  start = TPosixLoop::NowMs();
  loop.StartTimer(start + 20, [&] { fired = true; });
  while (!fired)
    loop.RunOnce(std::nullopt);  // woken by the timer alone
  EXPECT_GE(TPosixLoop::NowMs(), start + 20);
}

TEST(PosixLoop, ReadyDescriptorIsReportedUntilUnwatched) {
  TPosixLoop loop;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  int reports = 0;
  loop.Watch(ends[0], EPOLLIN, [&](std::uint32_t events) {
    EXPECT_NE(events & EPOLLIN, 0u);
    if (++reports == 3) loop.Unwatch(ends[0]);  // its own descriptor, from its own handler
  });
  ASSERT_EQ(::write(ends[1], "x", 1), 1);
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return reports == 3; }));
  // Level-triggered, and unread: reported again at every turn until unwatched.
  loop.RunOnce(TPosixLoop::NowMs() + 20);
  EXPECT_EQ(reports, 3);
  ::close(ends[0]);
  ::close(ends[1]);
}

// A descriptor whose handler closes another one ready in the same turn: the closed one's events
// go nowhere.
TEST(PosixLoop, DescriptorUnwatchedByAnEarlierHandlerOfTheSameTurnIsNotReported) {
  TPosixLoop loop;
  int first[2];
  int second[2];
  ASSERT_EQ(::pipe(first), 0);
  ASSERT_EQ(::pipe(second), 0);
  Log log;
  loop.Watch(first[0], EPOLLIN, [&](std::uint32_t) {
    log.push_back("first");
    loop.Unwatch(first[0]);
    loop.Unwatch(second[0]);
  });
  loop.Watch(second[0], EPOLLIN, [&](std::uint32_t) {
    log.push_back("second");
    loop.Unwatch(first[0]);
    loop.Unwatch(second[0]);
  });
  ASSERT_EQ(::write(first[1], "x", 1), 1);
  ASSERT_EQ(::write(second[1], "x", 1), 1);
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return !log.empty(); }));
  loop.RunOnce(TPosixLoop::NowMs() + 20);
  EXPECT_EQ(log.size(), 1u);
  for (const int fd : {first[0], first[1], second[0], second[1]})
    ::close(fd);
}

}  // namespace
}  // namespace vorbel
