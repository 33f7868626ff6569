// The transaction queue: putting requests in, the send step with its time-outs and repeats,
// transaction ids, clearing, the counter panels and the error lines.
#include "engine/unit_que.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/unit_messages.h"
#include "engine/unit_utils.h"
#include "support/fake_que_ports.h"

namespace vorbel {
namespace {

using testing::FakeQueRig;
using testing::TcpFrame;

const std::string kStamp = "[01.02.2026 10:20:30] ";
const TBytes kRead10{0x03, 0x00, 0x00, 0x00, 0x0A};  // 10 holding registers from address 0

class QueTest : public ::testing::Test, public FakeQueRig {};

// The transaction id of a TCP frame the send step produced.
std::uint16_t IdOf(const std::optional<TBytes>& frame) {
  return static_cast<std::uint16_t>(((*frame)[0] << 8) | (*frame)[1]);
}

TEST_F(QueTest, CounterPanelsShowCaptionsAndNumbers) {
  EXPECT_EQ(Window.Panels, (std::array<std::string, 5>{"В очереди: 0", "Отправлено: 0",
                                                       "TimeOut: 0", "Перезапр.: 0", "UnDef: 0"}));

  Timing.MaxAttempts = 2;
  Que.Enqueue(kRead10, {0x01}, 0, TReqPurpose::rpRegisters);
  Que.Enqueue({0x00}, {0x01}, 0, TReqPurpose::rpRegisters);
  ASSERT_TRUE(Que.SendTick());
  Clock.Advance(301);
  ASSERT_TRUE(Que.SendTick());  // the first is repeated
  ASSERT_TRUE(Que.SendTick());  // the second goes out
  Clock.Advance(301);
  EXPECT_TRUE(Que.SendTick());  // the first is given up, the second repeated with id 3
  Que.HandleAnswer(TcpFrame(3, {0x01, 0x80, 0x01}));
  EXPECT_EQ(Window.Panels, (std::array<std::string, 5>{"В очереди: 0", "Отправлено: 4",
                                                       "TimeOut: 1", "Перезапр.: 2", "UnDef: 1"}));

  Que.Enqueue(kRead10, {0x01}, 0, TReqPurpose::rpRegisters);
  Que.ResetCounters();
  EXPECT_EQ(Window.Panels, (std::array<std::string, 5>{"В очереди: 1", "Отправлено: 0",
                                                       "TimeOut: 0", "Перезапр.: 0", "UnDef: 0"}));
  EXPECT_EQ(Que.QueuedCount(), 1U);
}

// A number is formatted into the panel's text in place, so it must grow across every added
// digit and shrink back when the counters are reset.
TEST_F(QueTest, CounterPanelsFollowNumbersAcrossEveryWidth) {
  Timing.MaxAttempts = 2000;
  Que.Enqueue(kRead10, {0x01}, 0, TReqPurpose::rpRegisters);
  for (int sent = 1; sent <= 1001; ++sent) {
    ASSERT_TRUE(Que.SendTick());
    ASSERT_EQ(Window.Panels[1], "Отправлено: " + std::to_string(sent));
    ASSERT_EQ(Window.Panels[3], "Перезапр.: " + std::to_string(sent - 1));
    Clock.Advance(301);
  }
  Que.ResetCounters();
  EXPECT_EQ(Window.Panels, (std::array<std::string, 5>{"В очереди: 1", "Отправлено: 0",
                                                       "TimeOut: 0", "Перезапр.: 0", "UnDef: 0"}));
}

// The translation step replaces the texts after the queue has first drawn the panels; the
// window's call to draw them again takes the new texts, and later numbers keep them.
TEST_F(QueTest, CounterPanelsTakeTheTranslatedTextsWhenDrawnAgain) {
  struct TTranslated {
    TTranslated() {
      std::vector<std::string> texts(kMessageCount);
      texts[msg::Queued] = "Queued:";
      texts[msg::Sent] = "Sent:";
      texts[msg::TimeOuts] = "Time-outs:";
      texts[msg::Repeats] = "Repeats:";
      texts[msg::UnDef] = "Undefined:";
      SetMessageTexts(texts);
    }
    ~TTranslated() { ResetMessageTexts(); }
    TTranslated(const TTranslated&) = delete;
    TTranslated& operator=(const TTranslated&) = delete;
  } translated;
  Que.Enqueue(kRead10, {0x01}, 0, TReqPurpose::rpRegisters);
  EXPECT_EQ(Window.Panels[0], "В очереди: 1");

  const int writesBefore = Window.PanelWrites;
  Que.ShowCounters();
  EXPECT_EQ(Window.PanelWrites, writesBefore + 1);
  EXPECT_EQ(Window.Panels, (std::array<std::string, 5>{"Queued: 1", "Sent: 0", "Time-outs: 0",
                                                       "Repeats: 0", "Undefined: 0"}));
  ASSERT_TRUE(Que.SendTick());
  EXPECT_EQ(Window.Panels, (std::array<std::string, 5>{"Queued: 1", "Sent: 1", "Time-outs: 0",
                                                       "Repeats: 0", "Undefined: 0"}));
}

TEST_F(QueTest, EnqueueDropsOnlyAnIdenticalPendingRequest) {
  struct TRow {
    const char* Name;
    TBytes Pdu;
    TBytes Addr;
    std::int32_t Value;
    TReqPurpose Purpose;
    bool Queued;
  };
  const std::vector<TRow> rows{
      {"identical", kRead10, {0x01}, 0, TReqPurpose::rpRegisters, false},
      {"other pdu", {0x03, 0x00, 0x00, 0x00, 0x0B}, {0x01}, 0, TReqPurpose::rpRegisters, true},
      {"other address", kRead10, {0x02}, 0, TReqPurpose::rpRegisters, true},
      {"other value", kRead10, {0x01}, 7, TReqPurpose::rpRegisters, true},
      {"other purpose", kRead10, {0x01}, 0, TReqPurpose::rpConfigRead, true},
      {"no address", kRead10, {}, 0, TReqPurpose::rpRegisters, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    TQue que(Window, Clock, Timing);
    que.Enqueue(kRead10, {0x01}, 0, TReqPurpose::rpRegisters);
    que.Enqueue(row.Pdu, row.Addr, row.Value, row.Purpose);
    EXPECT_EQ(que.QueuedCount(), row.Queued ? 2U : 1U);
  }
}

TEST_F(QueTest, SameRequestIsQueuedAgainOnlyAfterItsAnswer) {
  Que.EnqueueRead(0, 10, 0x03);
  ASSERT_TRUE(Que.SendTick());
  Que.EnqueueRead(0, 10, 0x03);  // still in flight
  EXPECT_EQ(Que.QueuedCount(), 1U);

  TBytes answer{0x01, 0x03, 20};
  answer.resize(answer.size() + 20);
  Que.HandleAnswer(TcpFrame(0, answer));
  ASSERT_EQ(Que.QueuedCount(), 0U);
  Que.EnqueueRead(0, 10, 0x03);
  EXPECT_EQ(Que.QueuedCount(), 1U);
}

TEST_F(QueTest, ReadRequestsCarryDeviceStartAndPurpose) {
  Window.Device = {0x11};
  Que.EnqueueRead(0x1234, 0x0070, 0x04);
  Que.EnqueueConfigRead(0xFFFF, 1, 0x03);
  ASSERT_EQ(Que.QueuedCount(), 2U);

  const TPack& read = Que.Requests()[0];
  EXPECT_EQ(read.Pdu, (TBytes{0x04, 0x12, 0x34, 0x00, 0x70}));
  EXPECT_EQ(read.Addr, TBytes{0x11});
  EXPECT_EQ(read.Value, 0x1234);
  EXPECT_EQ(read.Purpose, TReqPurpose::rpRegisters);
  EXPECT_EQ(read.State, TPackState::psNew);
  EXPECT_EQ(read.Attempts, 0);

  const TPack& config = Que.Requests()[1];
  EXPECT_EQ(config.Pdu, (TBytes{0x03, 0xFF, 0xFF, 0x00, 0x01}));
  EXPECT_EQ(config.Value, 0xFFFF);
  EXPECT_EQ(config.Purpose, TReqPurpose::rpConfigRead);
}

TEST_F(QueTest, SendStepFramesForTheCurrentLink) {
  Que.Framing = {true, false, false};
  Que.EnqueueRead(0, 10, 0x03);
  EXPECT_EQ(Que.SendTick(), (TBytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD}));

  Que.Clear();
  Que.Framing = {};
  Que.EnqueueRead(0, 10, 0x03);
  EXPECT_EQ(Que.SendTick(),
            (TBytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}));
  EXPECT_EQ(Que.SendTick(), std::nullopt);
  EXPECT_EQ(Que.Sent(), 2);
  EXPECT_TRUE(Console.Lines.empty());
}

TEST_F(QueTest, ConsoleRequestIsLoggedInBlueAsItGoesOnTheLine) {
  for (int i = 0; i < 5; ++i)
    Que.NewTransId();
  Que.Enqueue({0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}, {}, 0, TReqPurpose::rpConsole);
  EXPECT_EQ(Que.SendTick(),
            (TBytes{0x00, 0x05, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}));
  ASSERT_EQ(Console.Lines.size(), 1U);
  EXPECT_EQ(Console.Lines[0].Text, "-> 00 05 00 00  00 06 01 03  00 00 00 0A  ");
  EXPECT_EQ(Console.Lines[0].Colour, colors::Blue);
}

// TCP, TimeOut 300, MaxAttempts 2, the ping on with function 00h, a send step every millisecond.
TEST_F(QueTest, WorkedTcpSequenceOfPingAndRead) {
  Timing.TimeOut = 300;
  Timing.MaxAttempts = 2;
  Window.PingTicked = true;
  Window.PingFunction = 0;
  Que.Ping();                   // P
  Que.EnqueueRead(0, 1, 0x03);  // R

  const TBytes ping0{0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00};
  EXPECT_EQ(Que.SendTick(), ping0);  // t = 0: P with id 0
  Clock.Now = 1;
  const auto read = Que.SendTick();  // t = 1: R with id 1
  ASSERT_TRUE(read);
  EXPECT_EQ(IdOf(read), 1);
  for (Clock.Now = 2; Clock.Now < 20; ++Clock.Now)
    EXPECT_EQ(Que.SendTick(), std::nullopt);

  Que.HandleAnswer(TcpFrame(1, {0x01, 0x03, 0x02, 0x00, 0x07}));  // t = 20
  ASSERT_EQ(Que.QueuedCount(), 1U);
  EXPECT_EQ(Window.Indicators, std::vector<TColor>{colors::Green});
  for (Clock.Now = 20; Clock.Now <= 300; ++Clock.Now)
    EXPECT_EQ(Que.SendTick(), std::nullopt);

  Clock.Now = 301;  // P repeated with id 2
  const auto again = Que.SendTick();
  ASSERT_TRUE(again);
  EXPECT_EQ(IdOf(again), 2);
  EXPECT_EQ(Que.Requests()[0].Attempts, 2);
  EXPECT_EQ(Que.Repeats(), 1);
  for (Clock.Now = 302; Clock.Now <= 601; ++Clock.Now)
    EXPECT_EQ(Que.SendTick(), std::nullopt);

  Clock.Now = 602;  // P given up; P2 queued at the end, held for the ping's pause
  EXPECT_EQ(Que.SendTick(), std::nullopt);
  EXPECT_EQ(Errors.Lines, std::vector<std::string>{kStamp + "Time out 02 on fnc=00 query: 00 "});
  Clock.Now = 602 + PingPauseMs(300);  // P2 sent with id 3
  const auto ping2 = Que.SendTick();
  EXPECT_EQ(Window.Indicators, (std::vector<TColor>{colors::Green, colors::Red}));
  EXPECT_EQ(Que.TimeOuts(), 1);
  EXPECT_EQ(ping2, (TBytes{0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00}));
  ASSERT_EQ(Que.QueuedCount(), 1U);
  EXPECT_EQ(Que.Requests()[0].Purpose, TReqPurpose::rpPing);
  EXPECT_EQ(Que.Requests()[0].Attempts, 1);
  EXPECT_EQ(Que.Sent(), 4);
  EXPECT_EQ(Que.Repeats(), 1);
}

// A request goes out MaxAttempts times with consecutive ids and is then given up; a
// hand-edited MaxAttempts above 254 is honoured, not wrapped.
TEST_F(QueTest, UnansweredRequestIsSentMaxAttemptsTimesThenGivenUp) {
  struct TRow {
    std::int32_t MaxAttempts;
    std::string Line;
  };
  const std::vector<TRow> rows{
      {1, "Time out 00 on fnc=03 query: 03 00 00 00  0A "},
      {3, "Time out 02 on fnc=03 query: 03 00 00 00  0A "},
      {300, "Time out 12B on fnc=03 query: 03 00 00 00  0A "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.MaxAttempts);
    FakeQueRig rig;
    rig.Timing.MaxAttempts = row.MaxAttempts;
    rig.Que.Enqueue(kRead10, {0x01}, 0, TReqPurpose::rpRegisters);

    std::vector<std::uint16_t> ids;
    for (int step = 0; step < 1000 && rig.Que.QueuedCount() > 0; ++step) {
      if (const auto frame = rig.Que.SendTick()) ids.push_back(IdOf(frame));
      rig.Clock.Advance(301);
    }
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(row.MaxAttempts));
    for (std::size_t i = 0; i < ids.size(); ++i)
      EXPECT_EQ(ids[i], i);
    EXPECT_EQ(rig.Que.Sent(), row.MaxAttempts);
    EXPECT_EQ(rig.Que.Repeats(), row.MaxAttempts - 1);
    EXPECT_EQ(rig.Que.TimeOuts(), 1);
    EXPECT_EQ(rig.Errors.Lines, std::vector<std::string>{kStamp + row.Line});
    EXPECT_EQ(rig.Window.Indicator(), colors::Red);
    EXPECT_EQ(rig.Observer.Ends, std::vector<TRequestEnd>{TRequestEnd::reGivenUp});
  }
}

TEST_F(QueTest, TimeOutBoundariesAndTickWrap) {
  struct TRow {
    const char* Name;
    std::int32_t TimeOut;
    std::uint64_t SentAt;
    std::uint64_t CheckedAt;
    bool TimedOut;
  };
  const std::vector<TRow> rows{
      {"elapsed equal to TimeOut", 300, 1000, 1300, false},
      {"one millisecond more", 300, 1000, 1301, true},
      {"TimeOut 0, clock not moved", 0, 1000, 1000, false},
      {"TimeOut 0, clock moved on", 0, 1000, 1001, true},
      {"negative TimeOut", -1, 1000, 1000, true},
      {"32-bit tick wrapped, not yet", 300, 0xFFFFFF00, 0x2C, false},
      {"32-bit tick wrapped, timed out", 300, 0xFFFFFF00, 0x2D, true},
      {"64-bit tick past 2^32, not yet", 300, 0xFFFFFF00, 0x10000002C, false},
      {"64-bit tick past 2^32, timed out", 300, 0xFFFFFF00, 0x10000002D, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    FakeQueRig rig;
    rig.Timing.TimeOut = row.TimeOut;
    rig.Que.Enqueue(kRead10, {0x01}, 0, TReqPurpose::rpRegisters);
    rig.Clock.Now = row.SentAt;
    ASSERT_TRUE(rig.Que.SendTick());
    rig.Clock.Now = row.CheckedAt;
    EXPECT_EQ(rig.Que.SendTick().has_value(), row.TimedOut);
    EXPECT_EQ(rig.Que.Repeats(), row.TimedOut ? 1 : 0);
  }
}

// Console requests are never repeated; the indicator turns red only when MaxAttempts is 1, since
// only then are the attempts used up.
TEST_F(QueTest, ConsoleRequestIsGivenUpAtItsFirstTimeOut) {
  struct TRow {
    const char* Name;
    TBytes Pdu;
    std::int32_t MaxAttempts;
    std::string Line;
    bool Red;
  };
  const std::vector<TRow> rows{
      {"attempts left", {0x01, 0x03}, 5, "Time out 00 on fnc=01 query: 01 03 ", false},
      {"MaxAttempts 1", {0x01, 0x03}, 1, "Time out 00 on fnc=01 query: 01 03 ", true},
      {"no byte typed", {}, 5, "Time out 00 on fnc=-- query: ", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    FakeQueRig rig;
    rig.Timing.MaxAttempts = row.MaxAttempts;
    rig.Que.Enqueue(row.Pdu, {}, 0, TReqPurpose::rpConsole);
    ASSERT_TRUE(rig.Que.SendTick());
    rig.Clock.Advance(301);
    EXPECT_EQ(rig.Que.SendTick(), std::nullopt);
    EXPECT_EQ(rig.Que.QueuedCount(), 0U);
    EXPECT_EQ(rig.Que.Repeats(), 0);
    EXPECT_EQ(rig.Que.TimeOuts(), 1);
    EXPECT_EQ(rig.Errors.Lines, std::vector<std::string>{kStamp + row.Line});
    EXPECT_EQ(rig.Window.Indicator(), row.Red ? std::optional<TColor>(colors::Red) : std::nullopt);
    EXPECT_EQ(rig.Observer.Ends, std::vector<TRequestEnd>{TRequestEnd::reGivenUp});
  }
}

TEST_F(QueTest, OneStepGivesUpSeveralRequestsAndThenSendsTheNext) {
  Timing.MaxAttempts = 1;
  for (std::uint8_t start = 0; start < 3; ++start)
    Que.Enqueue({0x03, 0x00, start, 0x00, 0x01}, {0x01}, 0, TReqPurpose::rpRegisters);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(Que.SendTick());
  Clock.Advance(301);
  Que.EnqueueRead(0x0100, 1, 0x03);

  const auto frame = Que.SendTick();
  ASSERT_TRUE(frame);
  EXPECT_EQ(IdOf(frame), 3);
  EXPECT_EQ(Que.TimeOuts(), 3);
  EXPECT_EQ(Errors.Lines, (std::vector<std::string>{
                              kStamp + "Time out 00 on fnc=03 query: 03 00 00 00  01 ",
                              kStamp + "Time out 01 on fnc=03 query: 03 00 01 00  01 ",
                              kStamp + "Time out 02 on fnc=03 query: 03 00 02 00  01 ",
                          }));
  ASSERT_EQ(Que.QueuedCount(), 1U);
  EXPECT_EQ(Que.Requests()[0].Value, 0x0100);
}

// A serial line carries one exchange at a time: while the oldest request waits for its answer
// nothing else goes out, whatever the I/O thread's readiness; TCP sends the next at once.
TEST(QueSendStep, SerialLinkHoldsTheNextRequestWhileOneIsInFlight) {
  for (const bool serial : {false, true}) {
    SCOPED_TRACE(serial ? "serial" : "tcp");
    FakeQueRig rig;
    rig.Que.Framing.Serial = serial;
    rig.Timing.MaxAttempts = 2;
    rig.Que.EnqueueRead(0x00, 1, 0x03);
    rig.Que.EnqueueRead(0x10, 1, 0x03);
    ASSERT_TRUE(rig.Que.SendTick());
    rig.Clock.Now = 1;
    EXPECT_EQ(rig.Que.SendTick().has_value(), !serial);
    if (!serial) continue;
    for (rig.Clock.Now = 2; rig.Clock.Now <= 300; ++rig.Clock.Now)
      ASSERT_EQ(rig.Que.SendTick(), std::nullopt);

    rig.Clock.Now = 301;  // the oldest is repeated, not passed by the next
    EXPECT_TRUE(rig.Que.SendTick());
    EXPECT_EQ(rig.Que.Requests()[0].TransId, 1);
    EXPECT_EQ(rig.Que.Requests()[1].State, TPackState::psNew);
    rig.Clock.Now = 302;
    EXPECT_EQ(rig.Que.SendTick(), std::nullopt);

    rig.Clock.Now = 602;  // given up, and the next goes out in the same step
    EXPECT_TRUE(rig.Que.SendTick());
    ASSERT_EQ(rig.Que.QueuedCount(), 1U);
    EXPECT_EQ(rig.Que.Requests()[0].Value, 0x10);
    EXPECT_EQ(rig.Que.Requests()[0].TransId, 2);

    // An answer ends the wait: the next request goes out at the next step.
    rig.Que.EnqueueRead(0x20, 1, 0x03);
    rig.Que.HandleAnswer(TBytes{0x01, 0x03, 0x02, 0x00, 0x01});
    const auto next = rig.Que.SendTick();
    ASSERT_TRUE(next);
    EXPECT_EQ((*next)[3], 0x20);
  }
}

// The requests out at a time: the framing's own number (0) is one for the serial framings and
// no limit for Modbus TCP; a number of its own holds the next first transmission until an
// answer, a give-up or a broadcast's end makes room. Repeats of requests in flight go out all
// the same.
TEST(QueSendStep, NoMoreRequestsInFlightThanTheFramingAllows) {
  struct TRow {
    const char* Name;
    TFraming Framing;
    int FirstSteps;  // frames the first five steps send of five requests
  };
  const TRow rows[] = {
      {"tcp_own_number_pipelines", {}, 5},
      {"tcp_one", {.InFlight = 1}, 1},
      {"tcp_three", {.InFlight = 3}, 3},
      {"rtu_over_tcp_own_number", {.Serial = true}, 1},
      {"rtu_over_tcp_two", {.Serial = true, .InFlight = 2}, 2},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    FakeQueRig rig;
    rig.Que.Framing = row.Framing;
    rig.Timing.MaxAttempts = 2;
    for (std::uint16_t i = 0; i < 5; ++i)
      rig.Que.EnqueueRead(static_cast<std::uint16_t>(0x10 * i), 1, 0x03);
    int sent = 0;
    for (int step = 0; step < 5; ++step)
      sent += rig.Que.SendTick().has_value() ? 1 : 0;
    EXPECT_EQ(sent, row.FirstSteps);
    if (row.FirstSteps == 5) continue;

    // Repeats of those in flight, and no new one while they are out.
    rig.Clock.Now = 301;
    for (int step = 0; step < row.FirstSteps; ++step)
      ASSERT_TRUE(rig.Que.SendTick());
    EXPECT_EQ(rig.Que.SendTick(), std::nullopt);
    EXPECT_EQ(rig.Que.Repeats(), row.FirstSteps);

    // The answer of the oldest makes room for exactly one more.
    const TPack& oldest = rig.Que.Requests()[0];
    if (row.Framing.Serial)
      rig.Que.HandleAnswer(TBytes{0x01, 0x03, 0x02, 0x00, 0x01});
    else
      rig.Que.HandleAnswer(testing::TcpFrame(oldest.TransId, {0x01, 0x03, 0x02, 0x00, 0x01}));
    ASSERT_EQ(rig.Que.QueuedCount(), 4U);
    EXPECT_TRUE(rig.Que.SendTick());
    EXPECT_EQ(rig.Que.SendTick(), std::nullopt);

    // Given up at their last attempt, they make room for as many.
    rig.Clock.Now = 602;
    while (rig.Que.SendTick()) {
    }
    const auto& requests = rig.Que.Requests();
    const auto inFlight = std::count_if(requests.begin(), requests.end(), [](const TPack& r) {
      return r.State == TPackState::psSent;
    });
    EXPECT_EQ(inFlight, std::min<std::ptrdiff_t>(std::ssize(requests), row.FirstSteps));
  }
}

// Device 0 on a serial line is every device, and none answers: the request goes out once and
// holds the line for the turnaround delay, with a time-out shorter than it too; then it is done
// as sent, the ping or the search moves on, and the next request goes out in the same step.
TEST(QueBroadcast, DeviceZeroOnASerialLineIsSentOnceAndDoneAfterTheTurnaround) {
  struct TRow {
    const char* Name;
    TReqPurpose Purpose;
    TBytes Pdu;
    TBytes Addr;
    TBytes Next;  // the address of the request that goes out after it
  };
  const std::vector<TRow> rows{
      {"register write", TReqPurpose::rpRegisters, {0x06, 0x00, 0x05, 0x00, 0x2A}, {0x00}, {0x01}},
      {"console line", TReqPurpose::rpConsole, {0x00, 0x06, 0x00, 0x05, 0x00, 0x2A}, {}, {0x01}},
      {"ping", TReqPurpose::rpPing, {0x00}, {0x00}, {0x00}},
      {"search probe", TReqPurpose::rpSearch, {0x00}, {0x00}, {0x01}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    FakeQueRig rig;
    rig.Que.Framing.Serial = true;
    rig.Timing.TimeOut = 100;
    rig.Window.PingTicked = true;
    if (row.Purpose == TReqPurpose::rpSearch) {
      rig.Que.StartSearch(0x00, 0x01);
    } else {
      rig.Window.Device = {0x00};
      rig.Que.Enqueue(row.Pdu, row.Addr, 0x2A, row.Purpose);
      if (row.Purpose != TReqPurpose::rpPing) rig.Que.Enqueue(kRead10, {0x01}, 0, row.Purpose);
    }
    const auto frame = rig.Que.SendTick();
    ASSERT_TRUE(frame);
    EXPECT_EQ((*frame)[0], 0x00);

    rig.Clock.Now = 50;  // what comes meanwhile answers nothing
    rig.Que.HandleAnswer(TBytes{0x00, 0x06, 0x00, 0x05, 0x00, 0x2A});
    for (rig.Clock.Now = 1; rig.Clock.Now < kBroadcastTurnaroundMs; ++rig.Clock.Now)
      ASSERT_EQ(rig.Que.SendTick(), std::nullopt);
    EXPECT_TRUE(rig.Observer.Ends.empty());

    // The ping's next request leaves only after its pause.
    if (row.Purpose == TReqPurpose::rpPing) {
      ASSERT_EQ(rig.Que.SendTick(), std::nullopt);
      rig.Clock.Now += PingPauseMs(rig.Timing.TimeOut.load());
    }
    const auto next = rig.Que.SendTick();
    ASSERT_TRUE(next);
    EXPECT_EQ((*next)[0], row.Next[0]);
    EXPECT_EQ(rig.Observer.Ends, std::vector<TRequestEnd>{TRequestEnd::reBroadcast});
    EXPECT_EQ(rig.Que.Sent(), 2);
    EXPECT_EQ(rig.Que.Repeats(), 0);
    EXPECT_EQ(rig.Que.TimeOuts(), 0);
    EXPECT_EQ(rig.Que.UnDef(), 0);
    EXPECT_TRUE(rig.Errors.Lines.empty());
    EXPECT_TRUE(rig.Window.Indicators.empty());
    EXPECT_TRUE(rig.Window.SearchResults.empty());
  }
}

// On TCP unit 0 is the server itself: awaited, repeated and answered like any other.
TEST_F(QueTest, UnitZeroOnTcpIsAnsweredAsAnyOther) {
  Window.Device = {0x00};
  Que.EnqueueRead(0x10, 1, 0x03);
  ASSERT_TRUE(Que.SendTick());
  Clock.Now = 301;
  ASSERT_TRUE(Que.SendTick());
  EXPECT_EQ(Que.Repeats(), 1);
  Que.HandleAnswer(TcpFrame(1, {0x00, 0x03, 0x02, 0x12, 0x34}));
  EXPECT_EQ(Registers.Stored, (std::vector<TRegArray>{{{0x10, 0x1234}}}));
  EXPECT_EQ(Observer.Ends, std::vector<TRequestEnd>{TRequestEnd::reAnswered});
}

TEST_F(QueTest, TransactionIdsWrapFrom65535ToZero) {
  for (int i = 0; i < 65534; ++i)
    Que.NewTransId();
  for (std::uint8_t start = 0; start < 4; ++start)
    Que.EnqueueRead(start, 1, 0x03);
  std::vector<std::uint16_t> ids;
  while (const auto frame = Que.SendTick())
    ids.push_back(IdOf(frame));
  EXPECT_EQ(ids, (std::vector<std::uint16_t>{65534, 65535, 0, 1}));
  EXPECT_EQ(Que.NextTransId(), 2);
}

TEST_F(QueTest, ClearDropsRequestsAndIdsButKeepsCountersAndSearch) {
  Que.StartSearch(0x10, 0x20);
  Que.EnqueueRead(0, 1, 0x03);
  ASSERT_TRUE(Que.SendTick());
  ASSERT_TRUE(Que.SendTick());
  Que.HandleAnswer(TcpFrame(1, {0x01, 0x03, 0x02, 0x12, 0x34}));
  ASSERT_FALSE(Que.LastResult().empty());
  Que.EnqueueRead(0, 2, 0x03);
  EXPECT_EQ(Window.Panels[0], "В очереди: 2");

  Que.Clear();
  EXPECT_EQ(Que.QueuedCount(), 0U);
  // The probe in flight and the read not sent yet end with the queue.
  EXPECT_EQ(Observer.Ends,
            (std::vector<TRequestEnd>{TRequestEnd::reAnswered, TRequestEnd::reCleared,
                                      TRequestEnd::reCleared}));
  EXPECT_EQ(Observer.Requests[1].Purpose, TReqPurpose::rpSearch);
  EXPECT_TRUE(Que.LastResult().empty());
  EXPECT_EQ(Window.CaptionRestores, 1);
  EXPECT_EQ(Que.Sent(), 2);
  EXPECT_TRUE(Que.SearchActive());
  EXPECT_EQ(Que.SearchCurrent(), 0x10);
  EXPECT_EQ(Window.Panels[0], "В очереди: 0");  // the queued panel follows the emptied queue

  Que.HandleAnswer(TcpFrame(0, {0x10, 0x00}));  // a late answer finds nothing
  EXPECT_TRUE(Window.SearchResults.empty());
  Que.EnqueueRead(0, 10, 0x03);
  EXPECT_EQ(IdOf(Que.SendTick()), 0);
}

TEST_F(QueTest, RemoveOutsideTheListDoesNothing) {
  Que.EnqueueRead(0, 1, 0x03);
  Que.EnqueueRead(1, 1, 0x03);
  Que.Remove(2);
  EXPECT_EQ(Que.QueuedCount(), 2U);
  Que.Remove(0);
  ASSERT_EQ(Que.QueuedCount(), 1U);
  EXPECT_EQ(Que.Requests()[0].Value, 1);
}

TEST_F(QueTest, WithoutAnErrorPageTimeOutsAreStillCounted) {
  Que.ErrorLog = nullptr;
  Timing.MaxAttempts = 1;
  Que.EnqueueRead(0, 1, 0x03);
  ASSERT_TRUE(Que.SendTick());
  Clock.Advance(301);
  EXPECT_EQ(Que.SendTick(), std::nullopt);
  EXPECT_EQ(Que.TimeOuts(), 1);
  EXPECT_TRUE(Errors.Lines.empty());

  Que.LogError("lost");
  EXPECT_TRUE(Errors.Lines.empty());
  Que.ErrorLog = &Errors;
  Que.LogError("kept");
  EXPECT_EQ(Errors.Lines, std::vector<std::string>{kStamp + "kept"});
}

}  // namespace
}  // namespace vorbel
