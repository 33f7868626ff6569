// The answer handler: finding the request of a frame, the outcomes of an answer with their
// indicator, counter and error lines, the decoding of read answers and the routing by purpose.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/unit_que.h"
#include "support/fake_que_ports.h"

namespace vorbel {
namespace {

using testing::FakeQueRig;
using testing::TcpFrame;

const std::string kStamp = "[01.02.2026 10:20:30] ";
const TBytes kRead{0x03, 0x00, 0x10, 0x00, 0x01};  // one holding register at 0010h

class AnswerTest : public ::testing::Test, public FakeQueRig {
 protected:
  // Queues a request for device 01h and sends it (transaction id 0 on TCP).
  void SendRequest(TBytes pdu, std::int32_t value, TReqPurpose purpose = TReqPurpose::rpRegisters,
                   TBytes addr = {0x01}) {
    Que.Enqueue(std::move(pdu), std::move(addr), value, purpose);
    ASSERT_TRUE(Que.SendTick());
  }
  // The answer as the link hands it: a whole TCP frame, or the serial frame without its CRC.
  void Answer(const TBytes& body, std::uint16_t transId = 0) {
    Que.HandleAnswer(Que.Framing.Serial ? body : TcpFrame(transId, body));
  }
};

enum class TAfter { Removed, MadeNew };

struct TOutcomeRow {
  const char* Name;
  TReqPurpose Purpose;
  TBytes Pdu;
  std::int32_t Value;
  bool Queued;
  TBytes Body;
  std::optional<TColor> Indicator;  // the colour it ends in; nothing: not touched
  std::int64_t UnDef;
  std::optional<std::string> Error;
  TAfter After;
};

const std::vector<TOutcomeRow> kOutcomes{
    {"console answer, even an exception reply",
     TReqPurpose::rpConsole,
     {0x01, 0x03, 0x00, 0x00, 0x00, 0x01},
     0,
     true,
     {0x01, 0x83, 0x02},
     colors::Green,
     0,
     std::nullopt,
     TAfter::Removed},
    {"ping answer 00h",
     TReqPurpose::rpPing,
     {0x00},
     0,
     true,
     {0x01, 0x00},
     colors::Green,
     0,
     std::nullopt,
     TAfter::Removed},
    {"read answer",
     TReqPurpose::rpRegisters,
     kRead,
     0x10,
     true,
     {0x01, 0x03, 0x02, 0x12, 0x34},
     colors::Green,
     0,
     std::nullopt,
     TAfter::Removed},
    {"short read answer",
     TReqPurpose::rpRegisters,
     kRead,
     0x10,
     true,
     {0x01, 0x03, 0x04, 0x12, 0x34},
     colors::Green,
     0,
     "03 04 12 34  ",
     TAfter::Removed},
    {"write echo 06h",
     TReqPurpose::rpRegisters,
     {0x06, 0x00, 0x05, 0x00, 0x2A},
     0x2A,
     true,
     {0x01, 0x06, 0x00, 0x05, 0x00, 0x2A},
     colors::Green,
     0,
     std::nullopt,
     TAfter::Removed},
    {"write answer 10h",
     TReqPurpose::rpConfigWrite,
     {0x10, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x07},
     0,
     true,
     {0x01, 0x10, 0x00, 0x00, 0x00, 0x01},
     colors::Green,
     0,
     std::nullopt,
     TAfter::Removed},
    {"nothing after the address",
     TReqPurpose::rpRegisters,
     kRead,
     0x10,
     true,
     {0x01},
     colors::Green,
     0,
     std::nullopt,
     TAfter::Removed},
    {"exception reply",
     TReqPurpose::rpRegisters,
     kRead,
     0x10,
     true,
     {0x01, 0x83, 0x02},
     colors::Red,
     1,
     "83 02 ",
     TAfter::Removed},
    {"another address, 05h",
     TReqPurpose::rpRegisters,
     kRead,
     0x10,
     true,
     {0x02, 0x05, 0x00, 0x01},
     std::nullopt,
     0,
     std::nullopt,
     TAfter::MadeNew},
    {"another address, 83h",
     TReqPurpose::rpRegisters,
     kRead,
     0x10,
     true,
     {0x02, 0x83, 0x02},
     colors::Red,
     0,
     std::nullopt,
     TAfter::Removed},
    {"another address, anything else",
     TReqPurpose::rpRegisters,
     kRead,
     0x10,
     true,
     {0x02, 0x03, 0x02, 0x00, 0x01},
     colors::Red,
     1,
     "02 03 02 00  01  on fnc=03",
     TAfter::Removed},
    {"empty body",
     TReqPurpose::rpRegisters,
     kRead,
     0x10,
     true,
     {},
     colors::Red,
     1,
     " on fnc=03",
     TAfter::Removed},
    {"no request",
     TReqPurpose::rpRegisters,
     kRead,
     0x10,
     false,
     {0x01, 0x03, 0x02, 0x12, 0x34},
     std::nullopt,
     0,
     std::nullopt,
     TAfter::Removed},
};

TEST(AnswerOutcomes, EveryOutcomeOnTcpAndSerial) {
  for (const bool serial : {false, true}) {
    for (const auto& row : kOutcomes) {
      SCOPED_TRACE(std::string(serial ? "serial: " : "tcp: ") + row.Name);
      FakeQueRig rig;
      rig.Que.Framing.Serial = serial;
      if (row.Queued) {
        const TBytes addr = row.Purpose == TReqPurpose::rpConsole ? TBytes{} : TBytes{0x01};
        rig.Que.Enqueue(row.Pdu, addr, row.Value, row.Purpose);
        ASSERT_TRUE(rig.Que.SendTick());
      }
      const int panelsBefore = rig.Window.PanelWrites;
      rig.Que.HandleAnswer(serial ? row.Body : TcpFrame(0, row.Body));

      EXPECT_EQ(rig.Window.Indicator(), row.Indicator);
      EXPECT_EQ(rig.Que.UnDef(), row.UnDef);
      const std::vector<std::string> errors =
          row.Error ? std::vector<std::string>{kStamp + *row.Error} : std::vector<std::string>{};
      EXPECT_EQ(rig.Errors.Lines, errors);
      EXPECT_EQ(rig.Console.Lines.size(), row.Purpose == TReqPurpose::rpConsole ? 2U : 0U);
      EXPECT_GT(rig.Window.PanelWrites, panelsBefore);
      EXPECT_EQ(rig.Window.Panels[0],
                row.After == TAfter::MadeNew ? "В очереди: 1" : "В очереди: 0");
      if (row.After == TAfter::MadeNew) {
        ASSERT_EQ(rig.Que.QueuedCount(), 1U);
        EXPECT_EQ(rig.Que.Requests()[0].State, TPackState::psNew);
      } else {
        EXPECT_EQ(rig.Que.QueuedCount(), 0U);
      }
    }
  }
}

TEST_F(AnswerTest, TcpReadAnswerIsMatchedByTransactionId) {
  for (int i = 0; i < 7; ++i)
    Que.NewTransId();
  SendRequest(kRead, 0x10);
  const TBytes frame{0x00, 0x07, 0x00, 0x00, 0x00, 0x05, 0x01, 0x03, 0x02, 0x12, 0x34};

  TBytes other = frame;
  other[1] = 0x08;
  const int panelsBefore = Window.PanelWrites;
  Que.HandleAnswer(other);
  EXPECT_EQ(Window.PanelWrites, panelsBefore + 1);
  EXPECT_TRUE(Window.Indicators.empty());
  EXPECT_TRUE(Registers.Stored.empty());
  ASSERT_EQ(Que.QueuedCount(), 1U);
  EXPECT_EQ(Que.Requests()[0].State, TPackState::psSent);

  Que.HandleAnswer(TBytes(frame.begin(), frame.begin() + 5));  // not even a header
  EXPECT_EQ(Window.PanelWrites, panelsBefore + 1);
  EXPECT_EQ(Que.QueuedCount(), 1U);

  Que.HandleAnswer(frame);
  const TRegArray expected{{0x0010, 0x1234}};
  EXPECT_EQ(Que.ReadResult(), expected);
  EXPECT_EQ(Que.LastResult(), expected);
  EXPECT_EQ(Registers.Stored, std::vector<TRegArray>{expected});
  EXPECT_EQ(Window.Indicators, std::vector<TColor>{colors::Green});
  EXPECT_EQ(Que.QueuedCount(), 0U);
}

TEST_F(AnswerTest, TcpAnswerMatchesOnlyARequestInFlight) {
  SendRequest(kRead, 0x10);
  Answer({0x02, 0x05});  // made new again with id 1, not yet sent
  ASSERT_EQ(Que.Requests()[0].TransId, 1);

  Answer({0x01, 0x03, 0x02, 0x12, 0x34}, 1);
  EXPECT_TRUE(Registers.Stored.empty());
  ASSERT_EQ(Que.QueuedCount(), 1U);
  EXPECT_EQ(Que.Requests()[0].State, TPackState::psNew);
}

TEST_F(AnswerTest, AskedAgainRequestGoesOutAsAFirstTransmission) {
  SendRequest(kRead, 0x10);
  Answer({0x02, 0x05, 0x00});
  const auto frame = Que.SendTick();
  ASSERT_TRUE(frame);
  EXPECT_EQ((*frame)[1], 0x02);  // ids 0 (first), 1 (made new), 2 (sent again)
  EXPECT_EQ(Que.Requests()[0].Attempts, 1);
  EXPECT_EQ(Que.Repeats(), 0);
  EXPECT_EQ(Que.Sent(), 2);
  EXPECT_EQ(Que.UnDef(), 0);
  EXPECT_TRUE(Errors.Lines.empty());
}

TEST_F(AnswerTest, SerialAnswerBelongsToTheOldestRequest) {
  Que.Framing.Serial = true;
  Que.EnqueueRead(0x10, 1, 0x03);
  Que.EnqueueRead(0x20, 1, 0x03);
  // The oldest request takes the answer even before the send step has run.
  Answer({0x01, 0x03, 0x02, 0x00, 0x05});
  EXPECT_EQ(Registers.Stored, (std::vector<TRegArray>{{{0x0010, 0x0005}}}));
  ASSERT_EQ(Que.QueuedCount(), 1U);
  EXPECT_EQ(Que.Requests()[0].Value, 0x20);
}

TEST_F(AnswerTest, ReadAnswersDecodeIntoAddressValuePairs) {
  struct TRow {
    const char* Name;
    std::int32_t Value;               // the start address of the request
    TBytes Rest;                      // function code, byte count, data
    std::optional<TRegArray> Result;  // nothing: too short, nothing delivered
  };
  const std::vector<TRow> rows{
      {"one register", 0x10, {0x03, 0x02, 0x12, 0x34}, TRegArray{{0x10, 0x1234}}},
      {"two input registers",
       0x10,
       {0x04, 0x04, 0x12, 0x34, 0x56, 0x78},
       TRegArray{{0x10, 0x1234}, {0x11, 0x5678}}},
      {"register odd byte not used",
       0x10,
       {0x03, 0x03, 0x12, 0x34, 0x56},
       TRegArray{{0x10, 0x1234}}},
      {"addresses wrap at 65536",
       0xFFFF,
       {0x03, 0x04, 0x00, 0x01, 0x00, 0x02},
       TRegArray{{0xFFFF, 0x0001}, {0x0000, 0x0002}}},
      {"no byte count", 0x10, {0x03}, TRegArray{}},
      {"byte count 0", 0x10, {0x03, 0x00}, TRegArray{}},
      {"up to eight coils", 0x10, {0x01, 0x01, 0xA5}, TRegArray{{0x10, 0xA500}}},
      {"coils in three bytes",
       0x10,
       {0x01, 0x03, 0x01, 0x02, 0x03},
       TRegArray{{0x10, 0x0102}, {0x11, 0x0300}}},
      {"inputs in two bytes", 0x10, {0x02, 0x02, 0x01, 0x02}, TRegArray{{0x10, 0x0102}}},
      {"one word of two", 0x10, {0x03, 0x04, 0x12, 0x34}, std::nullopt},
      {"coil byte missing", 0x10, {0x01, 0x01}, std::nullopt},
      {"last coil byte missing", 0x10, {0x01, 0x03, 0x01, 0x02}, std::nullopt},
  };
  const TRegArray earlier{{0x0999, 0x0001}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    FakeQueRig rig;
    rig.Que.Framing.Serial = true;
    rig.Que.Enqueue({0x03, 0x09, 0x99, 0x00, 0x01}, {0x01}, 0x0999, TReqPurpose::rpRegisters);
    rig.Que.HandleAnswer({0x01, 0x03, 0x02, 0x00, 0x01});
    ASSERT_EQ(rig.Que.ReadResult(), earlier);

    rig.Que.Enqueue({row.Rest[0], 0x00, 0x00, 0x00, 0x01}, {0x01}, row.Value,
                    TReqPurpose::rpRegisters);
    TBytes body{0x01};
    body.insert(body.end(), row.Rest.begin(), row.Rest.end());
    rig.Que.HandleAnswer(body);

    if (row.Result) {
      EXPECT_EQ(rig.Que.ReadResult(), *row.Result);
      EXPECT_EQ(rig.Que.LastResult(), *row.Result);
      EXPECT_EQ(rig.Registers.Stored, (std::vector<TRegArray>{earlier, *row.Result}));
      EXPECT_TRUE(rig.Errors.Lines.empty());
    } else {
      EXPECT_EQ(rig.Que.ReadResult(), earlier);
      EXPECT_EQ(rig.Registers.Stored, std::vector<TRegArray>{earlier});
      EXPECT_EQ(rig.Errors.Lines.size(), 1U);
      EXPECT_EQ(rig.Window.Indicator(), colors::Green);
      EXPECT_EQ(rig.Que.UnDef(), 0);
    }
    EXPECT_EQ(rig.Que.QueuedCount(), 0U);
  }
}

TEST_F(AnswerTest, ShortReadAnswerIsLoggedAsItsDump) {
  Que.Framing.Serial = true;
  Que.EnqueueRead(0, 2, 0x03);
  Answer({0x01, 0x03, 0x04, 0x12, 0x34});
  EXPECT_EQ(Errors.Lines, std::vector<std::string>{kStamp + "03 04 12 34  "});
  EXPECT_TRUE(Registers.Stored.empty());
  EXPECT_TRUE(Que.ReadResult().empty());
}

TEST_F(AnswerTest, ConfiguratorReadGetsTheResultAndFunction) {
  Que.EnqueueConfigRead(0x0200, 2, 0x04);
  ASSERT_TRUE(Que.SendTick());
  Answer({0x01, 0x04, 0x04, 0x00, 0x0A, 0x00, 0x0B});
  ASSERT_EQ(Configurator.Answers.size(), 1U);
  EXPECT_EQ(Configurator.Answers[0].Values, (TRegArray{{0x0200, 0x000A}, {0x0201, 0x000B}}));
  EXPECT_EQ(Configurator.Answers[0].Function, 0x04);
  EXPECT_TRUE(Registers.Stored.empty());
  EXPECT_TRUE(Que.LastResult().empty());

  Que.EnqueueConfigRead(0x0202, 2, 0x04);
  ASSERT_TRUE(Que.SendTick());
  Answer({0x01, 0x04, 0x04, 0x00, 0x0A}, 1);
  EXPECT_EQ(Configurator.Answers.size(), 1U);
  EXPECT_EQ(Errors.Lines.size(), 1U);

  Que.Enqueue(kRead, {0x01}, 0, TReqPurpose::rpConfigWrite);
  ASSERT_TRUE(Que.SendTick());
  Answer({0x01, 0x03, 0x02, 0x00, 0x01}, 2);
  EXPECT_EQ(Configurator.Answers.size(), 1U);
  EXPECT_TRUE(Registers.Stored.empty());
}

// The configurator queues its next read from inside AcceptAnswer, and may even clear the queue;
// the answered request must leave and nothing else.
TEST_F(AnswerTest, ConsumerThatCallsBackIntoTheQueue) {
  Configurator.OnAccept = [&](const TRegArray&, std::uint8_t) { Que.EnqueueConfigRead(2, 2, 3); };
  Que.EnqueueConfigRead(0, 2, 0x03);
  ASSERT_TRUE(Que.SendTick());
  Answer({0x01, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02});
  ASSERT_EQ(Que.QueuedCount(), 1U);
  EXPECT_EQ(Que.Requests()[0].Value, 2);
  EXPECT_EQ(Que.Requests()[0].State, TPackState::psNew);

  Configurator.OnAccept = [&](const TRegArray&, std::uint8_t) {
    Que.Clear();
    Que.EnqueueConfigRead(4, 2, 3);
  };
  ASSERT_TRUE(Que.SendTick());
  Answer({0x01, 0x03, 0x04, 0x00, 0x03, 0x00, 0x04}, 1);
  ASSERT_EQ(Que.QueuedCount(), 1U);
  EXPECT_EQ(Que.Requests()[0].Value, 4);
}

TEST_F(AnswerTest, WriteEchoReportsAddressAndMatch) {
  using TEcho = testing::FakeRegisterMonitor::TEcho;
  struct TRow {
    const char* Name;
    TReqPurpose Purpose;
    std::int32_t Value;
    TBytes Body;
    std::vector<TEcho> Echoes;
  };
  const std::vector<TRow> rows{
      {"value taken",
       TReqPurpose::rpRegisters,
       0x2A,
       {0x01, 0x06, 0x00, 0x05, 0x00, 0x2A},
       {{5, true}}},
      {"other value",
       TReqPurpose::rpRegisters,
       0x2B,
       {0x01, 0x06, 0x00, 0x05, 0x00, 0x2A},
       {{5, false}}},
      {"configurator write of 0",
       TReqPurpose::rpConfigWrite,
       0,
       {0x01, 0x06, 0x01, 0x07, 0x00, 0x00},
       {{0x0107, true}}},
      {"configurator write of 5",
       TReqPurpose::rpConfigWrite,
       0,
       {0x01, 0x06, 0x01, 0x07, 0x00, 0x05},
       {{0x0107, false}}},
      {"three bytes only", TReqPurpose::rpRegisters, 0x2A, {0x01, 0x06, 0x00, 0x05, 0x00}, {}},
      {"function code only", TReqPurpose::rpRegisters, 0x2A, {0x01, 0x06}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    FakeQueRig rig;
    rig.Que.Framing.Serial = true;
    rig.Que.Enqueue({0x06, 0x00, 0x05, 0x00, 0x2A}, {0x01}, row.Value, row.Purpose);
    rig.Que.HandleAnswer(row.Body);
    EXPECT_EQ(rig.Registers.Echoes, row.Echoes);
    EXPECT_EQ(rig.Que.QueuedCount(), 0U);
    EXPECT_TRUE(rig.Errors.Lines.empty());
  }
}

// The console shows the answer as it stood on the line.
TEST_F(AnswerTest, ConsoleAnswerLineForEachFraming) {
  struct TRow {
    const char* Name;
    TFraming Framing;
    TBytes Handed;  // serial: the frame as the link hands it; TCP: the body
    std::string Line;
  };
  const std::vector<TRow> rows{
      {"tcp", {false, false, false}, {0x01, 0x03, 0x02, 0x00, 0x01}, "<- 01 03 02 00  01 "},
      {"rtu, CRC restored",
       {true, false, false},
       {0x01, 0x03, 0x02, 0x00, 0x01},
       "<- 01 03 02 00  01 79 84 "},
      {"rtu without CRC",
       {true, false, true},
       {0x01, 0x03, 0x02, 0x00, 0x01},
       "<- 01 03 02 00  01 "},
      {"ascii, LRC kept",
       {true, true, false},
       {0x01, 0x03, 0x02, 0x00, 0x01, 0xF9},
       "<- 01 03 02 00  01 F9 "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    FakeQueRig rig;
    rig.Que.Framing = row.Framing;
    rig.Que.Enqueue({0x01, 0x03, 0x00, 0x00, 0x00, 0x01}, {}, 0, TReqPurpose::rpConsole);
    ASSERT_TRUE(rig.Que.SendTick());
    rig.Que.HandleAnswer(row.Framing.Serial ? row.Handed : TcpFrame(0, row.Handed));
    ASSERT_EQ(rig.Console.Lines.size(), 2U);
    EXPECT_EQ(rig.Console.Lines[1].Text, row.Line);
    EXPECT_EQ(rig.Console.Lines[1].Colour, colors::Green);
    EXPECT_TRUE(rig.Registers.Stored.empty());
  }
}

}  // namespace
}  // namespace vorbel
