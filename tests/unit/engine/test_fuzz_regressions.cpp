// Inputs the fuzz targets of the engine found, kept as tests: the answer handler while a consumer
// of an answer has the event loop running (the configurator's message box after a read), when
// send steps and further answers come in before the first answer's handling has ended.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/unit_que.h"
#include "support/fake_que_ports.h"

namespace vorbel {
namespace {

using testing::FakeQueRig;
using testing::TcpFrame;

struct TInsideBoxRow {
  const char* Name;
  bool Serial;
  // What the event loop does while the configurator's box is open.
  std::function<void(FakeQueRig&)> WhileBoxOpen;
  std::size_t QueuedAfter;  // the requests left once both handlings have ended
};

// The frame as the link hands it: the serial frame without its CRC, or a whole TCP frame.
TBytes AsReceived(const FakeQueRig& rig, std::uint16_t transId, const TBytes& body) {
  return rig.Que.Framing.Serial ? body : TcpFrame(transId, body);
}

// A frame from the line that answers nothing: the only request is the one being handled.
void StrayFrame(FakeQueRig& rig) {
  rig.Que.HandleAnswer(AsReceived(rig, 0, {0x00}));
}

// The ping goes on in the background: its request is sent and answered meanwhile.
void PingAnswered(FakeQueRig& rig) {
  rig.Window.PingTicked = true;
  rig.Window.PingFunction = 3;
  rig.Que.Ping();
  ASSERT_TRUE(rig.Que.SendTick());
  rig.Que.HandleAnswer(AsReceived(rig, 1, {0x01, 0x03, 0x02, 0x00, 0x07}));
}

const std::vector<TInsideBoxRow> kInsideBox{
    // The fuzzer's case: the stray frame was taken for the read being handled, counted as an
    // undefined answer from another device, and removed the read from under its handler.
    {"RTU, a stray frame", true, StrayFrame, 0},
    {"TCP, a stray frame", false, StrayFrame, 0},
    // The ping's answer went to the configurator as a second answer to its read; the ping itself
    // stayed unanswered until it timed out.
    {"RTU, the ping answered", true, PingAnswered, 1},
    {"TCP, the ping answered", false, PingAnswered, 1},
};

TEST(FuzzRegressions, AnswersWhileAnAnswerIsHandledAreNotTakenForIt) {
  for (const TInsideBoxRow& row : kInsideBox) {
    SCOPED_TRACE(row.Name);
    FakeQueRig rig;
    rig.Que.Framing.Serial = row.Serial;
    int boxes = 0;
    rig.Configurator.OnAccept = [&](const TRegArray&, std::uint8_t) {
      if (++boxes == 1) row.WhileBoxOpen(rig);
    };
    rig.Que.EnqueueConfigRead(100, 3, 3);
    ASSERT_TRUE(rig.Que.SendTick());
    rig.Que.HandleAnswer(
        AsReceived(rig, 0, {0x01, 0x03, 0x06, 0x00, 0x01, 0x01, 0xF4, 0x00, 0x00}));

    ASSERT_EQ(rig.Configurator.Answers.size(), 1U);
    EXPECT_EQ(rig.Configurator.Answers[0].Values,
              (TRegArray{{100, 0x0001}, {101, 0x01F4}, {102, 0x0000}}));
    EXPECT_EQ(rig.Que.UnDef(), 0);
    EXPECT_TRUE(rig.Errors.Lines.empty());
    // Only the ping's next request may wait, as a new one.
    ASSERT_EQ(rig.Que.QueuedCount(), row.QueuedAfter);
    for (const TPack& pack : rig.Que.Requests()) {
      EXPECT_EQ(pack.State, TPackState::psNew);
      EXPECT_EQ(pack.Purpose, TReqPurpose::rpPing);
    }
  }
}

// The campaign's case: on TCP three reads are in flight, the configurator's read X first, a
// register read B, then the configurator's read A. X's box is open when A is answered, and A's
// box is open when B is answered. B leaves the queue, so A moves up one place; the end of A's
// handling then removed the request found at A's old place or, with none there, the first
// answered one: X, from under its own handler, which still runs.
TEST(FuzzRegressions, AnAnswerHandledInsideAnotherRemovesOnlyItsOwnRequest) {
  FakeQueRig rig;
  rig.Que.Framing.Serial = false;
  rig.Que.EnqueueConfigRead(100, 1, 3);  // X, transaction 0
  rig.Que.EnqueueRead(200, 1, 3);        // B, transaction 1
  rig.Que.EnqueueConfigRead(300, 1, 3);  // A, transaction 2
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(rig.Que.SendTick());

  std::vector<std::vector<std::int32_t>> answeredInsideX;
  rig.Configurator.OnAccept = [&](const TRegArray& values, std::uint8_t) {
    if (values[0].Addr == 100) {
      rig.Que.HandleAnswer(TcpFrame(2, {0x01, 0x03, 0x02, 0x00, 0x03}));
      std::vector<std::int32_t> held;
      for (const TPack& pack : rig.Que.Requests())
        if (pack.State == TPackState::psAnswered) held.push_back(pack.Value);
      answeredInsideX.push_back(held);
    } else if (values[0].Addr == 300) {
      rig.Que.HandleAnswer(TcpFrame(1, {0x01, 0x03, 0x02, 0x00, 0x02}));
    }
  };
  rig.Que.HandleAnswer(TcpFrame(0, {0x01, 0x03, 0x02, 0x00, 0x01}));

  EXPECT_EQ(answeredInsideX, (std::vector<std::vector<std::int32_t>>{{100}}));
  EXPECT_EQ(rig.Registers.Stored, (std::vector<TRegArray>{{{200, 0x0002}}}));
  EXPECT_EQ(rig.Configurator.Answers.size(), 2U);
  EXPECT_EQ(rig.Que.QueuedCount(), 0U);
}

}  // namespace
}  // namespace vorbel
