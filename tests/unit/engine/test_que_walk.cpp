// Random walks over the transaction queue, checking its bookkeeping against the plain rules it
// stands for: the duplicate check of Enqueue against a scan of the queue, and the send step's
// due time against what the send step then does. The walks queue a few alike requests, send,
// answer (right, refused, asked again, from another device), wait, and clear, on TCP and on a
// serial line with broadcasts; a consumer queues the answered request again inside its answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/unit_que.h"
#include "support/fake_que_ports.h"

namespace vorbel {
namespace {

using testing::FakeQueRig;
using testing::TcpFrame;

struct TRequest {
  TBytes Pdu;
  TBytes Addr;
  std::int32_t Value;
  TReqPurpose Purpose;
};

// Alike requests that differ in one field each, so that a check that ignored a field would
// refuse one of them.
std::vector<TRequest> Vocabulary(bool serial) {
  std::vector<TRequest> requests;
  for (const std::uint8_t device : {std::uint8_t{1}, std::uint8_t{2}})
    for (const std::uint8_t start : {std::uint8_t{0}, std::uint8_t{7}})
      for (const TReqPurpose purpose : {TReqPurpose::rpRegisters, TReqPurpose::rpConfigRead})
        for (const std::int32_t value : {0, 7})
          requests.push_back({{0x03, 0x00, start, 0x00, 0x02}, {device}, value, purpose});
  if (serial) requests.push_back({{0x03, 0x00, 0x00, 0x00, 0x02}, {0x00}, 0, TReqPurpose::rpPing});
  return requests;
}

// The rule the index stands for: an identical request waits or is in flight.
bool ScanFindsDuplicate(const TQue& que, const TRequest& request) {
  return std::any_of(que.Requests().begin(), que.Requests().end(), [&](const TPack& r) {
    return r.State != TPackState::psAnswered && r.Purpose == request.Purpose &&
           r.Value == request.Value && r.Pdu == request.Pdu && r.Addr == request.Addr;
  });
}

// What a send step may change.
auto StateOf(const TQue& que) {
  std::vector<std::tuple<std::uint64_t, TPackState, std::int32_t, std::uint16_t>> packs;
  for (const TPack& pack : que.Requests())
    packs.emplace_back(pack.Key, pack.State, pack.Attempts, pack.TransId);
  return std::make_tuple(packs, que.Sent(), que.TimeOuts(), que.Repeats());
}

class QueWalk {
 public:
  QueWalk(bool serial, std::uint32_t seed) : FSerial(serial), FRandom(seed) {
    FRig.Que.Framing.Serial = serial;
    FRig.Timing.TimeOut = 50;
    FRig.Timing.MaxAttempts = 2;
    FRig.Registers.OnStore = [this](const TRegArray&) {
      if (Pick(3) == 0) Enqueue(FRequests[0]);
    };
  }

  TQue& Que() { return FRig.Que; }
  FakeQueRig& Rig() { return FRig; }

  std::size_t Pick(std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(FRandom);
  }

  void Enqueue(const TRequest& request) {
    const bool duplicate = ScanFindsDuplicate(Que(), request);
    const std::size_t before = Que().QueuedCount();
    Que().Enqueue(request.Pdu, request.Addr, request.Value, request.Purpose);
    EXPECT_EQ(Que().QueuedCount(), duplicate ? before : before + 1)
        << "device " << int{request.Addr[0]} << ", start " << int{request.Pdu[2]} << ", value "
        << request.Value << ", purpose " << static_cast<int>(request.Purpose);
  }

  // One step of the walk, chosen at random.
  void Step() {
    switch (Pick(7)) {
      case 0:
      case 1:
        Enqueue(FRequests[Pick(FRequests.size())]);
        break;
      case 2:
        Que().SendTick();
        break;
      case 3:
        Answer();
        break;
      case 4:
        FRig.Clock.Advance(Pick(40));
        break;
      case 5:
        if (Pick(20) == 0) Que().Clear();
        break;
      default:
        Answer();
        Que().SendTick();
        break;
    }
  }

 private:
  // An answer to a request in flight: its own, one that does not fit, another device asking
  // for it again, or another device's.
  void Answer() {
    const auto& requests = Que().Requests();
    const auto sent = std::find_if(requests.begin(), requests.end(),
                                   [](const TPack& r) { return r.State == TPackState::psSent; });
    if (sent == requests.end()) return;
    const std::uint8_t device = sent->Addr.empty() ? 0 : sent->Addr[0];
    TBytes body;
    switch (Pick(4)) {
      case 0:
        body = {device, 0x03, 0x01, 0x00};
        break;
      case 1:
        body = {static_cast<std::uint8_t>(device ^ 3U), 0x05};
        break;
      case 2:
        body = {static_cast<std::uint8_t>(device ^ 3U), 0x03, 0x04, 0, 1, 0, 2};
        break;
      default:
        body = {device, 0x03, 0x04, 0, 1, 0, 2};
        break;
    }
    Que().HandleAnswer(FSerial ? body : TcpFrame(sent->TransId, body));
  }

  FakeQueRig FRig;
  const bool FSerial;
  std::mt19937 FRandom;
  const std::vector<TRequest> FRequests = Vocabulary(FSerial);
};

constexpr int kSeeds = 20;
constexpr int kSteps = 400;

TEST(QueWalkTest, DuplicateCheckAnswersAsAScanOfTheQueue) {
  for (const bool serial : {false, true}) {
    for (std::uint32_t seed = 1; seed <= kSeeds; ++seed) {
      SCOPED_TRACE(std::string(serial ? "serial" : "tcp") + ", seed " + std::to_string(seed));
      QueWalk walk(serial, seed);
      for (int step = 0; step < kSteps && !::testing::Test::HasFailure(); ++step)
        walk.Step();
    }
  }
}

// Due now: the step sends, repeats, gives up or completes something. Due later: a step a
// millisecond before does nothing, and one at the due time does something. Nothing due: the
// queue is empty.
TEST(QueWalkTest, SendStepIsDueExactlyWhenItHasWork) {
  for (const bool serial : {false, true}) {
    for (std::uint32_t seed = 1; seed <= kSeeds; ++seed) {
      SCOPED_TRACE(std::string(serial ? "serial" : "tcp") + ", seed " + std::to_string(seed));
      QueWalk walk(serial, seed);
      TQue& que = walk.Que();
      for (int step = 0; step < kSteps && !::testing::Test::HasFailure(); ++step) {
        walk.Step();
        const std::optional<std::int64_t> due = que.MsUntilSendTick();
        if (!due) {
          ASSERT_EQ(que.QueuedCount(), 0U);
          continue;
        }
        ASSERT_GE(*due, 0);
        if (*due > 0) {
          walk.Rig().Clock.Advance(static_cast<std::uint64_t>(*due - 1));
          const auto before = StateOf(que);
          ASSERT_EQ(que.SendTick(), std::nullopt) << "a step " << *due - 1 << " ms later";
          ASSERT_EQ(StateOf(que), before) << "a step " << *due - 1 << " ms later";
          walk.Rig().Clock.Advance(1);
        }
        const auto before = StateOf(que);
        const bool sent = que.SendTick().has_value();
        ASSERT_TRUE(sent || StateOf(que) != before) << "due in " << *due << " ms";
      }
    }
  }
}

}  // namespace
}  // namespace vorbel
