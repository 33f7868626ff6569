// When the send step next has work (TQue::MsUntilSendTick): an event loop that steps only then and
// after answers must miss nothing that a step every millisecond would have done. Each row puts
// the queue in a state, and the step just before the moment given must do nothing, the step at
// it something (send, repeat, give up or complete a broadcast).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <tuple>

#include "engine/unit_que.h"
#include "support/fake_que_ports.h"

namespace vorbel {
namespace {

using testing::FakeQueRig;

const TBytes kRead{0x03, 0x00, 0x00, 0x00, 0x01};
constexpr std::int32_t kTimeOut = 100;

struct TScheduleCase {
  const char* Name;
  // Brings the queue into its state; the clock starts at 1000.
  std::function<void(FakeQueRig&)> Arrange;
  std::optional<std::uint64_t> Due;  // ms on the rig's clock; nothing: no step has work
};

// What a step can change.
auto Activity(const TQue& que) {
  return std::make_tuple(que.Sent(), que.TimeOuts(), que.Repeats(), que.QueuedCount());
}

void EnqueueRead(FakeQueRig& rig, std::uint8_t device = 1, std::int32_t value = 0) {
  rig.Que.Enqueue(kRead, {device}, value, TReqPurpose::rpRegisters);
}

// A ping to every device on a serial line ends with its turnaround, and the next ping is queued
// held for the pause between two pings.
void PingBroadcastOnce(FakeQueRig& rig) {
  rig.Que.Framing.Serial = true;
  rig.Window.PingTicked = true;
  rig.Window.Device = {kBroadcastAddress};
  rig.Que.Ping();
  rig.Que.SendTick();
  rig.Clock.Advance(kBroadcastTurnaroundMs);
  rig.Que.SendTick();
}

TEST(QueSchedule, StepAtTheDueMomentHasWorkAndNoStepBeforeItHas) {
  const TScheduleCase cases[] = {
      {"Empty", [](FakeQueRig&) {}, std::nullopt},
      {"NewRequestGoesOutAtOnce", [](FakeQueRig& rig) { EnqueueRead(rig); }, 1000},
      {"SentRequestAtItsTimeOut",
       [](FakeQueRig& rig) {
         EnqueueRead(rig);
         rig.Que.SendTick();
         rig.Clock.Advance(30);
       },
       1000 + kTimeOut + 1},
      {"EarliestOfTwoInFlight",
       [](FakeQueRig& rig) {
         EnqueueRead(rig, 1, 0);
         rig.Que.SendTick();
         rig.Clock.Advance(40);
         EnqueueRead(rig, 1, 1);
         rig.Que.SendTick();
       },
       1000 + kTimeOut + 1},
      {"SerialLineHoldsTheNextUntilTheFirstTimesOut",
       [](FakeQueRig& rig) {
         rig.Que.Framing.Serial = true;
         EnqueueRead(rig, 1, 0);
         rig.Que.SendTick();
         EnqueueRead(rig, 1, 1);
         rig.Clock.Advance(10);
       },
       1000 + kTimeOut + 1},
      {"BroadcastAtTheEndOfItsTurnaround",
       [](FakeQueRig& rig) {
         rig.Que.Framing.Serial = true;
         EnqueueRead(rig, kBroadcastAddress);
         rig.Que.SendTick();
         rig.Clock.Advance(50);
       },
       1000 + kBroadcastTurnaroundMs},
      {"RequestAskedForAgainGoesOutAtOnce",
       [](FakeQueRig& rig) {
         EnqueueRead(rig, 1);
         rig.Que.SendTick();
         rig.Clock.Advance(20);
         rig.Que.HandleAnswer(testing::TcpFrame(0, {0x02, 0x05}));  // another device: 05h
       },
       1020},
      {"TimedOutLongAgo",
       [](FakeQueRig& rig) {
         EnqueueRead(rig);
         rig.Que.SendTick();
         rig.Clock.Advance(5 * kTimeOut);
       },
       1000 + 5 * kTimeOut},
      {"NextPingWaitsOutItsPause",
       [](FakeQueRig& rig) {
         PingBroadcastOnce(rig);
         rig.Clock.Advance(30);
       },
       1000 + kBroadcastTurnaroundMs + PingPauseMs(kTimeOut)},
      {"RequestBehindAHeldPingGoesOutAtOnce",
       [](FakeQueRig& rig) {
         PingBroadcastOnce(rig);
         EnqueueRead(rig);
       },
       1000 + kBroadcastTurnaroundMs},
  };
  for (const TScheduleCase& row : cases) {
    SCOPED_TRACE(row.Name);
    FakeQueRig rig;
    rig.Timing.TimeOut = kTimeOut;
    rig.Timing.MaxAttempts = 3;
    rig.Clock.Now = 1000;
    row.Arrange(rig);
    std::optional<std::uint64_t> due;
    if (const std::optional<std::int64_t> inMs = rig.Que.MsUntilSendTick()) {
      ASSERT_GE(*inMs, 0);
      due = rig.Clock.Now + static_cast<std::uint64_t>(*inMs);
    }
    ASSERT_EQ(due, row.Due);
    if (!due) {
      rig.Clock.Advance(10 * kTimeOut);
      const auto before = Activity(rig.Que);
      EXPECT_FALSE(rig.Que.SendTick());
      EXPECT_EQ(Activity(rig.Que), before);
      continue;
    }
    if (*due > rig.Clock.Now) {
      rig.Clock.Now = *due - 1;
      const auto before = Activity(rig.Que);
      EXPECT_FALSE(rig.Que.SendTick());
      EXPECT_EQ(Activity(rig.Que), before) << "a step before the due moment had work";
    }
    rig.Clock.Now = std::max(*due, rig.Clock.Now);
    const auto before = Activity(rig.Que);
    rig.Que.SendTick();
    EXPECT_NE(Activity(rig.Que), before) << "the step at the due moment had nothing to do";
  }
}

}  // namespace
}  // namespace vorbel
