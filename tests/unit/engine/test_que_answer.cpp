// The answer handler: finding the request of a frame, the outcomes of an answer with their
// indicator, counter and error lines, the decoding of read answers and the routing by purpose.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/unit_que.h"
#include "engine/unit_utils.h"
#include "support/fake_que_ports.h"

namespace vorbel {
namespace {

using testing::FakeQueRig;
using testing::TcpFrame;

// Every expected error line below starts with this stamp, whatever the test does to Clock.Now, so
// the time in the error lines does not follow the tick that times the requests.
const std::string kStamp = "[01.02.2026 10:20:30] ";
// These are PDUs without the device address: function, start high and low, count high and low. One
// register makes the only fitting byte count in the answer 02, and the two of kRead2 make it 04,
// so an answer that fits one request is refused for the other.
const TBytes kRead{0x03, 0x00, 0x10, 0x00, 0x01};   // one holding register at 0010h
const TBytes kRead2{0x03, 0x00, 0x10, 0x00, 0x02};  // two holding registers at 0010h

// The fixture is itself the rig, so a TEST_F body reaches Que, Window, Clock, Registers and the
// other fakes by name, and googletest builds a fresh one per test. The table tests use plain TEST
// and make a FakeQueRig for every row instead, so that counters, ids and logged lines start from
// nothing in each row.
class AnswerTest : public ::testing::Test, public FakeQueRig {
 protected:
  // Queues a request for device 01h and sends it (transaction id 0 on TCP).
  void SendRequest(TBytes pdu, std::int32_t value, TReqPurpose purpose = TReqPurpose::rpRegisters,
                   TBytes addr = {0x01}) {
    // Enqueue takes the address before the value, the other way round from this helper's own
    // parameters.
    Que.Enqueue(std::move(pdu), std::move(addr), value, purpose);
    // ASSERT_TRUE returns only from this helper when it fails. The calling test runs on, so a
    // failure here can be followed by others that merely result from it.
    ASSERT_TRUE(Que.SendTick());
  }
  // The answer as the link hands it: a whole TCP frame, or the serial frame without its CRC.
  void Answer(const TBytes& body, std::uint16_t transId = 0) {
    // A serial frame carries no transaction id, so transId has no effect there. The choice is made
    // at the time of the call, which is why a test sets Que.Framing before it sends and answers.
    Que.HandleAnswer(Que.Framing.Serial ? body : TcpFrame(transId, body));
  }
};

// Kept: the answer was refused as not the request's; the request waits on as it was sent.
enum class TAfter { Removed, MadeNew, Kept };

// One answer to one request, and all that may be seen of it afterwards. The expectations hold for
// a fresh rig, so UnDef is the whole count and Error the only line logged.
struct TOutcomeRow {
  const char* Name;
  TReqPurpose Purpose;
  // For a console request the PDU starts with the device address, as the user types the whole
  // line; for the other purposes the address is handed over separately.
  TBytes Pdu;
  // For a read this is the start address, for a write the value written, and 0 where the row has
  // no use for it.
  std::int32_t Value;
  // When false, nothing is queued or sent, and the answer arrives at an empty queue.
  bool Queued;
  TBytes Body;
  std::optional<TColor> Indicator;  // the colour it ends in; nothing: not touched
  std::int64_t UnDef;
  // The text without the stamp. Nothing means that the error page must stay empty, not that the
  // line is left unchecked.
  std::optional<std::string> Error;
  TAfter After;
  std::optional<TRequestEnd> End;  // what the observer is told; nothing: the request goes on
};

const TBytes kWrite05{0x05, 0x00, 0x03, 0xFF, 0x00};
// One register at 0000h with two data bytes, 00 07. The answer to 10h repeats only start and
// quantity, 00 00 00 01, and the rows below change or cut exactly these four bytes to get an
// answer that is refused.
const TBytes kWrite10{0x10, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x07};

// The rows show the order of the decisions. A console request takes whatever comes. Otherwise a
// differing address, or an empty body, is judged as another device: 05h asks for the request
// again, 83h declines it, the rest is counted and logged. With the right address the function must
// be the request's own, or that plus 80h for an exception (03h gives 83h), and then the byte count
// or echoed fields must fit. A misfit leaves the request waiting and the indicator untouched, and
// logs the whole body with the request's function; exception and short answers are logged without
// the address.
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
     TAfter::Removed,
     TRequestEnd::reAnswered},
    {"ping answer 00h",
     TReqPurpose::rpPing,
     {0x00},
     0,
     true,
     {0x01, 0x00},
     colors::Green,
     0,
     std::nullopt,
     TAfter::Removed,
     TRequestEnd::reAnswered},
    {"read answer",
     TReqPurpose::rpRegisters,
     kRead,
     0x10,
     true,
     {0x01, 0x03, 0x02, 0x12, 0x34},
     colors::Green,
     0,
     std::nullopt,
     TAfter::Removed,
     TRequestEnd::reAnswered},
    {"short read answer",
     TReqPurpose::rpRegisters,
     kRead2,
     0x10,
     true,
     {0x01, 0x03, 0x04, 0x12, 0x34},
     colors::Green,
     0,
     "03 04 12 34  ",
     TAfter::Removed,
     TRequestEnd::reShortAnswer},
    {"write echo 06h",
     TReqPurpose::rpRegisters,
     {0x06, 0x00, 0x05, 0x00, 0x2A},
     0x2A,
     true,
     {0x01, 0x06, 0x00, 0x05, 0x00, 0x2A},
     colors::Green,
     0,
     std::nullopt,
     TAfter::Removed,
     TRequestEnd::reAnswered},
    {"write echo 06h of another value",
     TReqPurpose::rpRegisters,
     {0x06, 0x00, 0x05, 0x00, 0x2A},
     0x2A,
     true,
     {0x01, 0x06, 0x00, 0x05, 0x00, 0x2B},
     colors::Green,
     0,
     std::nullopt,
     TAfter::Removed,
     TRequestEnd::reEchoDiffers},
    {"write echo 05h",
     TReqPurpose::rpRegisters,
     kWrite05,
     0xFF00,
     true,
     {0x01, 0x05, 0x00, 0x03, 0xFF, 0x00},
     colors::Green,
     0,
     std::nullopt,
     TAfter::Removed,
     TRequestEnd::reAnswered},
    {"write answer 10h",
     TReqPurpose::rpConfigWrite,
     kWrite10,
     0,
     true,
     {0x01, 0x10, 0x00, 0x00, 0x00, 0x01},
     colors::Green,
     0,
     std::nullopt,
     TAfter::Removed,
     TRequestEnd::reAnswered},
    {"nothing after the address: no function, not its answer",
     TReqPurpose::rpRegisters,
     kRead,
     0x10,
     true,
     {0x01},
     std::nullopt,
     1,
     "01  on fnc=03",
     TAfter::Kept,
     std::nullopt},
    {"right device, another function: not its answer",
     TReqPurpose::rpRegisters,
     kRead,
     0x10,
     true,
     {0x01, 0x04, 0x02, 0x12, 0x34},
     std::nullopt,
     1,
     "01 04 02 12  34  on fnc=03",
     TAfter::Kept,
     std::nullopt},
    {"exception reply for another function: not its answer",
     TReqPurpose::rpRegisters,
     kRead,
     0x10,
     true,
     {0x01, 0x84, 0x02},
     std::nullopt,
     1,
     "01 84 02  on fnc=03",
     TAfter::Kept,
     std::nullopt},
    {"read answered by a write echo: not its answer",
     TReqPurpose::rpRegisters,
     kRead,
     0x10,
     true,
     {0x01, 0x06, 0x00, 0x10, 0x00, 0x2A},
     std::nullopt,
     1,
     "01 06 00 10  00 2A  on fnc=03",
     TAfter::Kept,
     std::nullopt},
    {"ping 00h answered by a read: not its answer",
     TReqPurpose::rpPing,
     {0x00},
     0,
     true,
     {0x01, 0x03, 0x02, 0x12, 0x34},
     std::nullopt,
     1,
     "01 03 02 12  34  on fnc=00",
     TAfter::Kept,
     std::nullopt},
    {"byte count of another count: not its answer",
     TReqPurpose::rpRegisters,
     kRead,
     0x10,
     true,
     {0x01, 0x03, 0x04, 0x12, 0x34, 0x56, 0x78},
     std::nullopt,
     1,
     "01 03 04 12  34 56 78  on fnc=03",
     TAfter::Kept,
     std::nullopt},
    {"read answer without a byte count: not its answer",
     TReqPurpose::rpConfigRead,
     kRead,
     0x10,
     true,
     {0x01, 0x03},
     std::nullopt,
     1,
     "01 03  on fnc=03",
     TAfter::Kept,
     std::nullopt},
    {"echo 06h of another register: not its answer",
     TReqPurpose::rpRegisters,
     {0x06, 0x00, 0x05, 0x00, 0x2A},
     0x2A,
     true,
     {0x01, 0x06, 0x00, 0x06, 0x00, 0x2A},
     std::nullopt,
     1,
     "01 06 00 06  00 2A  on fnc=06",
     TAfter::Kept,
     std::nullopt},
    {"echo 06h without its value: not its answer",
     TReqPurpose::rpRegisters,
     {0x06, 0x00, 0x05, 0x00, 0x2A},
     0x2A,
     true,
     {0x01, 0x06, 0x00, 0x05, 0x00},
     std::nullopt,
     1,
     "01 06 00 05  00  on fnc=06",
     TAfter::Kept,
     std::nullopt},
    {"echo 05h of another value: not its answer",
     TReqPurpose::rpRegisters,
     kWrite05,
     0xFF00,
     true,
     {0x01, 0x05, 0x00, 0x03, 0x00, 0x00},
     std::nullopt,
     1,
     "01 05 00 03  00 00  on fnc=05",
     TAfter::Kept,
     std::nullopt},
    {"answer 10h of another quantity: not its answer",
     TReqPurpose::rpConfigWrite,
     kWrite10,
     0,
     true,
     {0x01, 0x10, 0x00, 0x00, 0x00, 0x02},
     std::nullopt,
     1,
     "01 10 00 00  00 02  on fnc=10",
     TAfter::Kept,
     std::nullopt},
    {"answer 10h of another address: not its answer",
     TReqPurpose::rpConfigWrite,
     kWrite10,
     0,
     true,
     {0x01, 0x10, 0x00, 0x01, 0x00, 0x01},
     std::nullopt,
     1,
     "01 10 00 01  00 01  on fnc=10",
     TAfter::Kept,
     std::nullopt},
    {"answer 10h without its quantity: not its answer",
     TReqPurpose::rpConfigWrite,
     kWrite10,
     0,
     true,
     {0x01, 0x10, 0x00, 0x00},
     std::nullopt,
     1,
     "01 10 00 00   on fnc=10",
     TAfter::Kept,
     std::nullopt},
    {"exception reply",
     TReqPurpose::rpRegisters,
     kRead,
     0x10,
     true,
     {0x01, 0x83, 0x02},
     colors::Red,
     1,
     "83 02 ",
     TAfter::Removed,
     TRequestEnd::reException},
    {"another address, 05h",
     TReqPurpose::rpRegisters,
     kRead,
     0x10,
     true,
     {0x02, 0x05, 0x00, 0x01},
     std::nullopt,
     0,
     std::nullopt,
     TAfter::MadeNew,
     std::nullopt},
    {"another address, 83h",
     TReqPurpose::rpRegisters,
     kRead,
     0x10,
     true,
     {0x02, 0x83, 0x02},
     colors::Red,
     0,
     std::nullopt,
     TAfter::Removed,
     TRequestEnd::reOtherDeviceDeclined},
    {"another address, anything else",
     TReqPurpose::rpRegisters,
     kRead,
     0x10,
     true,
     {0x02, 0x03, 0x02, 0x00, 0x01},
     colors::Red,
     1,
     "02 03 02 00  01  on fnc=03",
     TAfter::Removed,
     TRequestEnd::reOtherDevice},
    {"empty body",
     TReqPurpose::rpRegisters,
     kRead,
     0x10,
     true,
     {},
     colors::Red,
     1,
     " on fnc=03",
     TAfter::Removed,
     TRequestEnd::reOtherDevice},
    {"no request",
     TReqPurpose::rpRegisters,
     kRead,
     0x10,
     false,
     {0x01, 0x03, 0x02, 0x12, 0x34},
     std::nullopt,
     0,
     std::nullopt,
     TAfter::Removed,
     std::nullopt},
};

TEST(AnswerOutcomes, EveryOutcomeOnTcpAndSerial) {
  for (const bool serial : {false, true}) {
    for (const auto& row : kOutcomes) {
      SCOPED_TRACE(std::string(serial ? "serial: " : "tcp: ") + row.Name);
      FakeQueRig rig;
      rig.Que.Framing.Serial = serial;
      // A start other than 0 lets the SendTime check below tell a kept send time from one that was
      // reset or not filled in.
      rig.Clock.Now = 1000;
      if (row.Queued) {
        // The console PDU already holds the address, so a second one here would be put on the line
        // in front of it.
        const TBytes addr = row.Purpose == TReqPurpose::rpConsole ? TBytes{} : TBytes{0x01};
        rig.Que.Enqueue(row.Pdu, addr, row.Value, row.Purpose);
        ASSERT_TRUE(rig.Que.SendTick());
      }
      // Five milliseconds are well inside the time-out, so the request is still in flight. They
      // also separate the time of sending, 1000, from the time of the answer, 1005.
      rig.Clock.Advance(5);
      const int panelsBefore = rig.Window.PanelWrites;
      rig.Que.HandleAnswer(serial ? row.Body : TcpFrame(0, row.Body));

      EXPECT_EQ(rig.Window.Indicator(), row.Indicator);
      EXPECT_EQ(rig.Que.UnDef(), row.UnDef);
      const std::vector<std::string> errors =
          row.Error ? std::vector<std::string>{kStamp + *row.Error} : std::vector<std::string>{};
      EXPECT_EQ(rig.Errors.Lines, errors);
      // A console request leaves two lines, one as it is sent and one for its answer. No other
      // purpose writes to the console.
      EXPECT_EQ(rig.Console.Lines.size(), row.Purpose == TReqPurpose::rpConsole ? 2U : 0U);
      // The panels are redrawn for every outcome, even when no request was found and no number has
      // changed.
      EXPECT_GT(rig.Window.PanelWrites, panelsBefore);
      EXPECT_EQ(rig.Window.Panels[0],
                row.After == TAfter::Removed ? "В очереди: 0" : "В очереди: 1");
      EXPECT_EQ(rig.Observer.Ends,
                row.End ? std::vector<TRequestEnd>{*row.End} : std::vector<TRequestEnd>{});
      // The observer gets the request as it was sent, although by now it has left the queue.
      if (row.End) {
        EXPECT_EQ(rig.Observer.Requests[0].Pdu, row.Pdu);
      }
      // The row without a request is covered here too: its queue is empty from the start.
      if (row.After == TAfter::Removed) {
        EXPECT_EQ(rig.Que.QueuedCount(), 0U);
        continue;
      }
      ASSERT_EQ(rig.Que.QueuedCount(), 1U);
      const TPack& pack = rig.Que.Requests()[0];
      if (row.After == TAfter::MadeNew) {
        EXPECT_EQ(pack.State, TPackState::psNew);
      } else {
        // A refused answer must leave no trace on the request. With a new id its real answer would
        // no longer be found on TCP, with SendTime at 1005 stray frames could put off the time-out
        // again and again, and a changed attempt count would alter the number of repeats.
        EXPECT_EQ(pack.State, TPackState::psSent);
        EXPECT_EQ(pack.TransId, 0);
        EXPECT_EQ(pack.SendTime, 1000);
        EXPECT_EQ(pack.Attempts, 1);
        // The body of a refused answer must not reach a consumer either, whichever purpose the
        // request has.
        EXPECT_TRUE(rig.Registers.Stored.empty());
        EXPECT_TRUE(rig.Registers.Echoes.empty());
        EXPECT_TRUE(rig.Configurator.Answers.empty());
        EXPECT_TRUE(rig.Window.SearchResults.empty());
      }
    }
  }
}

TEST_F(AnswerTest, TcpReadAnswerIsMatchedByTransactionId) {
  // Uses up the ids 0 to 6, so the request goes out with 7. An id other than 0 shows that the two
  // bytes are really compared.
  for (int i = 0; i < 7; ++i)
    Que.NewTransId();
  SendRequest(kRead, 0x10);
  // Written out by hand rather than with TcpFrame, to pin the layout: id 0007, protocol 0000,
  // length 0005 for the unit address and the four bytes after it, then the body.
  const TBytes frame{0x00, 0x07, 0x00, 0x00, 0x00, 0x05, 0x01, 0x03, 0x02, 0x12, 0x34};

  TBytes other = frame;
  // The body would fit the request perfectly; only the id is another one. The handler redraws the
  // panels and does nothing else, so the request stays in flight.
  other[1] = 0x08;
  const int panelsBefore = Window.PanelWrites;
  Que.HandleAnswer(other);
  EXPECT_EQ(Window.PanelWrites, panelsBefore + 1);
  EXPECT_TRUE(Window.Indicators.empty());
  EXPECT_TRUE(Registers.Stored.empty());
  ASSERT_EQ(Que.QueuedCount(), 1U);
  EXPECT_EQ(Que.Requests()[0].State, TPackState::psSent);

  // Five bytes are fewer than the seven of a Modbus TCP header, and the handler returns before it
  // redraws the panels. This is the difference from an unknown id, which costs one panel write.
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

  // Id and body both fit, but the request is waiting to be sent, so nothing on the line can be
  // answering it. Matching by id alone would take this frame and end the request before its repeat
  // went out.
  Answer({0x01, 0x03, 0x02, 0x12, 0x34}, 1);
  EXPECT_TRUE(Registers.Stored.empty());
  ASSERT_EQ(Que.QueuedCount(), 1U);
  EXPECT_EQ(Que.Requests()[0].State, TPackState::psNew);
}

TEST_F(AnswerTest, AskedAgainRequestGoesOutAsARepeat) {
  SendRequest(kRead, 0x10);
  Answer({0x02, 0x05, 0x00});
  const auto frame = Que.SendTick();
  ASSERT_TRUE(frame);
  EXPECT_EQ((*frame)[1], 0x02);  // ids 0 (first), 1 (made new), 2 (sent again)
  // Making the request new keeps its attempt count, so the second sending counts as attempt 2 and
  // as a repeat. Starting again from 0 would let a device that keeps asking hold the request in
  // the queue without end.
  EXPECT_EQ(Que.Requests()[0].Attempts, 2);
  EXPECT_EQ(Que.Repeats(), 1);
  EXPECT_EQ(Que.Sent(), 2);
  EXPECT_EQ(Que.UnDef(), 0);
  EXPECT_TRUE(Errors.Lines.empty());
  EXPECT_TRUE(Observer.Ends.empty());
}

// A device that asks for the request again at every transmission: the request goes out
// MaxAttempts times in all and then ends as an answer from another device, and the search moves
// on to the next identifier.
TEST(AnswerAskedAgain, EndsWhenTheAttemptsAreUsedUp) {
  for (const bool serial : {false, true}) {
    SCOPED_TRACE(serial ? "serial" : "tcp");
    FakeQueRig rig;
    rig.Que.Framing.Serial = serial;
    rig.Timing.MaxAttempts = 3;
    rig.Que.StartSearch(0x01, 0x02);
    const TBytes askAgain{0x07, 0x05, 0x00};
    // The first two answers make the request new again. At the third the attempts equal
    // MaxAttempts, 3, so the same bytes are now judged as an answer from another device: UnDef
    // rises, the line is logged and the indicator turns red.
    for (int sent = 1; sent <= 3; ++sent) {
      const auto frame = rig.Que.SendTick();
      ASSERT_TRUE(frame);
      // The search stays on identifier 01h through all three sendings; it moves on when the
      // request ends, not when it is asked for again.
      ASSERT_EQ(rig.Que.Requests()[0].Addr, TBytes{0x01});
      // Every making new and every sending takes an id, so on TCP the three frames carry 0, 2 and
      // 4. The id is therefore read from the request and not worked out from the loop counter.
      rig.Que.HandleAnswer(serial ? askAgain : TcpFrame(rig.Que.Requests()[0].TransId, askAgain));
    }
    EXPECT_EQ(rig.Que.Sent(), 3);
    EXPECT_EQ(rig.Que.Repeats(), 2);
    EXPECT_EQ(rig.Que.TimeOuts(), 0);
    EXPECT_EQ(rig.Que.UnDef(), 1);
    EXPECT_EQ(rig.Errors.Lines, std::vector<std::string>{kStamp + "07 05 00  on fnc=00"});
    EXPECT_EQ(rig.Window.Indicator(), colors::Red);
    EXPECT_EQ(rig.Observer.Ends, std::vector<TRequestEnd>{TRequestEnd::reOtherDevice});
    ASSERT_EQ(rig.Que.QueuedCount(), 1U);
    // The next probe was queued by the handling of the last answer, with no send step between, so
    // it has no attempts yet.
    EXPECT_EQ(rig.Que.Requests()[0].Addr, TBytes{0x02});
    EXPECT_EQ(rig.Que.Requests()[0].Attempts, 0);
  }
}

TEST_F(AnswerTest, SerialAnswerBelongsToTheOldestRequest) {
  Que.Framing.Serial = true;
  Que.EnqueueRead(0x10, 1, 0x03);
  Que.EnqueueRead(0x20, 1, 0x03);
  // Before anything was sent a frame answers no request: it is a stray copy.
  Answer({0x01, 0x03, 0x02, 0x00, 0x05});
  EXPECT_TRUE(Registers.Stored.empty());
  EXPECT_EQ(Que.QueuedCount(), 2U);
  // Once sent, the request on the line takes the answer.
  ASSERT_TRUE(Que.SendTick());
  Answer({0x01, 0x03, 0x02, 0x00, 0x05});
  // The answer holds only the value 0005h. Its address, 0010h, comes from the request, which is
  // why taking an answer for the wrong request would store values under wrong addresses.
  EXPECT_EQ(Registers.Stored, (std::vector<TRegArray>{{{0x0010, 0x0005}}}));
  ASSERT_EQ(Que.QueuedCount(), 1U);
  EXPECT_EQ(Que.Requests()[0].Value, 0x20);
}

// On a serial line the answer is taken for the oldest request. What cannot be its answer is
// counted and logged, and the request waits on for its own answer, which is then taken.
TEST(AnswerNotTheRequests, SerialRequestWaitsOnForItsOwnAnswer) {
  struct TRow {
    const char* Name;
    TBytes Stray;
  };
  // The request in flight asks for three registers, so its answer must have function 03h and byte
  // count 06h. The first stray has the function but byte count 04h, the second has 06h but
  // function 04h, and the other two fail on the function byte.
  const std::vector<TRow> rows{
      {"late answer to the read given up", {0x01, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02}},
      {"another function", {0x01, 0x04, 0x06, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03}},
      {"exception reply of another function", {0x01, 0x84, 0x02}},
      {"write echo", {0x01, 0x06, 0x00, 0x10, 0x00, 0x01}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    FakeQueRig rig;
    rig.Que.Framing.Serial = true;
    // With a single attempt the first request is given up at its first time-out, which clears the
    // line for the second while a late answer to the first can still arrive.
    rig.Timing.MaxAttempts = 1;
    rig.Que.EnqueueRead(0x0000, 2, 0x03);
    rig.Que.EnqueueRead(0x0010, 3, 0x03);
    ASSERT_TRUE(rig.Que.SendTick());
    rig.Clock.Now = 301;
    ASSERT_TRUE(rig.Que.SendTick());  // the first given up, the second sent with id 1
    ASSERT_EQ(rig.Que.QueuedCount(), 1U);

    rig.Clock.Now = 310;
    rig.Que.HandleAnswer(row.Stray);
    EXPECT_TRUE(rig.Registers.Stored.empty());
    EXPECT_TRUE(rig.Que.ReadResult().empty());
    EXPECT_EQ(rig.Que.UnDef(), 1);
    EXPECT_EQ(rig.Errors.Lines,
              (std::vector<std::string>{kStamp + "Time out 00 on fnc=03 query: 03 00 00 00  02 ",
                                        kStamp + HexDump(row.Stray) + " on fnc=03"}));
    // This one red comes from the time-out of the first request. The refused answer adds no colour
    // of its own.
    EXPECT_EQ(rig.Window.Indicators, std::vector<TColor>{colors::Red});
    EXPECT_EQ(rig.Window.Panels[4], "UnDef: 1");
    ASSERT_EQ(rig.Que.QueuedCount(), 1U);
    const TPack& waiting = rig.Que.Requests()[0];
    EXPECT_EQ(waiting.State, TPackState::psSent);
    EXPECT_EQ(waiting.TransId, 1);
    // Still the time of sending, not 310, when the stray frame came.
    EXPECT_EQ(waiting.SendTime, 301);
    EXPECT_EQ(waiting.Value, 0x10);
    // The request is 9 ms old, so it is neither repeated nor sent anew because of the stray frame.
    EXPECT_EQ(rig.Que.SendTick(), std::nullopt);

    // Byte count 06h fits the three registers, so this frame is taken as usual; the stray before
    // it has not used up the wait.
    rig.Que.HandleAnswer(TBytes{0x01, 0x03, 0x06, 0x00, 0x0A, 0x00, 0x0B, 0x00, 0x0C});
    EXPECT_EQ(rig.Registers.Stored,
              (std::vector<TRegArray>{{{0x10, 0x000A}, {0x11, 0x000B}, {0x12, 0x000C}}}));
    EXPECT_EQ(rig.Window.Indicator(), colors::Green);
    EXPECT_EQ(rig.Que.UnDef(), 1);
    EXPECT_EQ(rig.Que.QueuedCount(), 0U);
  }
}

// A request that waits on after a refused answer still ends by its time-out.
TEST_F(AnswerTest, RefusedAnswerLeavesTheTimeOutRunning) {
  Que.Framing.Serial = true;
  Timing.MaxAttempts = 2;
  Que.EnqueueRead(0x10, 1, 0x03);
  ASSERT_TRUE(Que.SendTick());
  Clock.Now = 200;
  // Function 04h answers no request of function 03h, so this frame is refused 200 ms into the
  // wait.
  Answer({0x01, 0x04, 0x02, 0x00, 0x01});
  Clock.Now = 300;
  // At 300 the elapsed time equals TimeOut, which is not yet over it; at 301 the request is
  // repeated. Had the refusal at 200 started the wait afresh, the repeat would come only at 501.
  EXPECT_EQ(Que.SendTick(), std::nullopt);
  Clock.Now = 301;
  EXPECT_TRUE(Que.SendTick());
  EXPECT_EQ(Que.Repeats(), 1);
  EXPECT_EQ(Que.Requests()[0].TransId, 1);
}

// On TCP the transaction id finds the request; an answer of another function under its id is
// still not its answer.
TEST_F(AnswerTest, TcpAnswerOfAnotherFunctionLeavesTheRequestInFlight) {
  SendRequest(kRead, 0x10);                           // id 0
  SendRequest({0x06, 0x00, 0x05, 0x00, 0x2A}, 0x2A);  // id 1
  // These bytes would fit the first request, a read of one register. The id points at the second,
  // a write, so the frame is refused there and is not tried on any other request.
  Answer({0x01, 0x03, 0x02, 0x00, 0x2A}, 1);
  EXPECT_TRUE(Registers.Stored.empty());
  EXPECT_TRUE(Registers.Echoes.empty());
  EXPECT_EQ(Que.UnDef(), 1);
  EXPECT_EQ(Errors.Lines, std::vector<std::string>{kStamp + "01 03 02 00  2A  on fnc=06"});
  ASSERT_EQ(Que.QueuedCount(), 2U);
  EXPECT_EQ(Que.Requests()[1].State, TPackState::psSent);
  EXPECT_EQ(Que.Requests()[1].TransId, 1);

  // Both requests still take their own answers, the refused frame having changed neither.
  Answer({0x01, 0x03, 0x02, 0x12, 0x34}, 0);
  EXPECT_EQ(Registers.Stored, (std::vector<TRegArray>{{{0x10, 0x1234}}}));
  Answer({0x01, 0x06, 0x00, 0x05, 0x00, 0x2A}, 1);
  EXPECT_EQ(Registers.Echoes, (std::vector<testing::FakeRegisterMonitor::TEcho>{{5, true}}));
  EXPECT_EQ(Que.QueuedCount(), 0U);
  EXPECT_EQ(Que.UnDef(), 1);
}

// Short: the data ends before the byte count says; logged, nothing delivered. Refused: the byte
// count is missing or not the one the request's count gives, so it is not its answer.
enum class TRead { Decoded, Short, Refused };

// Each row sends two reads. The first fills the result with a known value, the second gets the
// answer under test, so an answer that is short or refused can be shown to leave the earlier
// result standing.
TEST(AnswerReads, ReadAnswersDecodeIntoAddressValuePairsOnEveryLink) {
  struct TRow {
    const char* Name;
    std::int32_t Value;   // the start address of the request
    std::uint16_t Count;  // the count of the request
    TBytes Rest;          // function code, byte count, data
    TRead Outcome;
    TRegArray Result;  // when decoded
  };
  // Registers need two bytes each, coils and inputs one byte for every eight begun, so 17 coils
  // need three. Item bytes are packed into words with the first byte on top and a missing second
  // byte as 0: 01 02 03 gives 0102h and 0300h, and a single A5h gives A500h. Addresses count up by
  // word and go from FFFFh to 0000h. If the byte count fits but data is missing, the answer is
  // short; if the byte count itself is wrong or absent, it is refused.
  const std::vector<TRow> rows{
      {"one register", 0x10, 1, {0x03, 0x02, 0x12, 0x34}, TRead::Decoded, {{0x10, 0x1234}}},
      {"two input registers",
       0x10,
       2,
       {0x04, 0x04, 0x12, 0x34, 0x56, 0x78},
       TRead::Decoded,
       {{0x10, 0x1234}, {0x11, 0x5678}}},
      {"addresses wrap at 65536",
       0xFFFF,
       2,
       {0x03, 0x04, 0x00, 0x01, 0x00, 0x02},
       TRead::Decoded,
       {{0xFFFF, 0x0001}, {0x0000, 0x0002}}},
      {"count 0, byte count 0", 0x10, 0, {0x03, 0x00}, TRead::Decoded, {}},
      {"up to eight coils", 0x10, 8, {0x01, 0x01, 0xA5}, TRead::Decoded, {{0x10, 0xA500}}},
      {"one coil", 0x10, 1, {0x01, 0x01, 0x01}, TRead::Decoded, {{0x10, 0x0100}}},
      {"17 coils in three bytes",
       0x10,
       17,
       {0x01, 0x03, 0x01, 0x02, 0x03},
       TRead::Decoded,
       {{0x10, 0x0102}, {0x11, 0x0300}}},
      {"16 inputs in two bytes",
       0x10,
       16,
       {0x02, 0x02, 0x01, 0x02},
       TRead::Decoded,
       {{0x10, 0x0102}}},
      {"one word of two", 0x10, 2, {0x03, 0x04, 0x12, 0x34}, TRead::Short, {}},
      {"coil byte missing", 0x10, 8, {0x01, 0x01}, TRead::Short, {}},
      {"last coil byte missing", 0x10, 17, {0x01, 0x03, 0x01, 0x02}, TRead::Short, {}},
      {"register byte count odd", 0x10, 1, {0x03, 0x03, 0x12, 0x34, 0x56}, TRead::Refused, {}},
      {"two registers for one", 0x10, 1, {0x03, 0x04, 0, 1, 0, 2}, TRead::Refused, {}},
      {"no byte count", 0x10, 1, {0x03}, TRead::Refused, {}},
      {"nine coils need two bytes", 0x10, 9, {0x01, 0x01, 0xA5}, TRead::Refused, {}},
      {"eight inputs in two bytes", 0x10, 8, {0x02, 0x02, 0x01, 0x02}, TRead::Refused, {}},
      // 128 registers need 256 bytes, more than a byte count holds: the count does not wrap to 0.
      {"byte count cannot hold 128 registers", 0x10, 128, {0x03, 0x00}, TRead::Refused, {}},
  };
  const TRegArray earlier{{0x0999, 0x0001}};
  for (const bool serial : {false, true}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(serial ? "serial: " : "tcp: ") + row.Name);
      FakeQueRig rig;
      rig.Que.Framing.Serial = serial;
      const auto answer = [&](const TBytes& body, std::uint16_t id) {
        rig.Que.HandleAnswer(serial ? body : TcpFrame(id, body));
      };
      rig.Que.Enqueue({0x03, 0x09, 0x99, 0x00, 0x01}, {0x01}, 0x0999, TReqPurpose::rpRegisters);
      ASSERT_TRUE(rig.Que.SendTick());
      answer({0x01, 0x03, 0x02, 0x00, 0x01}, 0);
      ASSERT_EQ(rig.Que.ReadResult(), earlier);

      // The PDU asks for start 0000h while Value holds the row's address. The decoded addresses
      // follow Value, so whoever queues a read must keep the two in step. The count, in contrast,
      // is taken from the PDU.
      rig.Que.Enqueue({row.Rest[0], 0x00, 0x00, static_cast<std::uint8_t>(row.Count >> 8),
                       static_cast<std::uint8_t>(row.Count & 0xFF)},
                      {0x01}, row.Value, TReqPurpose::rpRegisters);
      ASSERT_TRUE(rig.Que.SendTick());
      TBytes body{0x01};
      body.insert(body.end(), row.Rest.begin(), row.Rest.end());
      // The earlier read used id 0, so this request went out with 1.
      answer(body, 1);

      switch (row.Outcome) {
        case TRead::Decoded:
          EXPECT_EQ(rig.Que.ReadResult(), row.Result);
          EXPECT_EQ(rig.Que.LastResult(), row.Result);
          // A read of count 0 is delivered as well, as an empty array after the earlier one.
          EXPECT_EQ(rig.Registers.Stored, (std::vector<TRegArray>{earlier, row.Result}));
          EXPECT_TRUE(rig.Errors.Lines.empty());
          EXPECT_EQ(rig.Que.QueuedCount(), 0U);
          break;
        case TRead::Short:
          EXPECT_EQ(rig.Que.ReadResult(), earlier);
          EXPECT_EQ(rig.Registers.Stored, std::vector<TRegArray>{earlier});
          // The dump starts at the function code. A refused answer is dumped with the device
          // address in front and the request's function behind, so the two kinds can be told apart
          // in the log.
          EXPECT_EQ(rig.Errors.Lines, std::vector<std::string>{kStamp + HexDump(row.Rest)});
          EXPECT_EQ(rig.Window.Indicator(), colors::Green);
          EXPECT_EQ(rig.Que.UnDef(), 0);
          EXPECT_EQ(rig.Que.QueuedCount(), 0U);
          break;
        case TRead::Refused:
          EXPECT_EQ(rig.Que.ReadResult(), earlier);
          EXPECT_EQ(rig.Registers.Stored, std::vector<TRegArray>{earlier});
          EXPECT_EQ(rig.Errors.Lines, std::vector<std::string>{kStamp + HexDump(body) +
                                                               " on fnc=" + HexByte(row.Rest[0])});
          EXPECT_EQ(rig.Que.UnDef(), 1);
          ASSERT_EQ(rig.Que.QueuedCount(), 1U);
          EXPECT_EQ(rig.Que.Requests()[0].State, TPackState::psSent);
          break;
      }
    }
  }
}

// Coils and inputs also go to the monitor one by one, as many as were read: the padding bits of
// the last byte are no items, and a register answer brings none.
TEST(AnswerReads, ItemAnswersComeItemByItemForTheCountRead) {
  struct TRow {
    const char* Name;
    TBytes Request;
    TBytes Answer;  // function code, byte count, data
    std::vector<testing::FakeRegisterMonitor::TBits> Bits;
  };
  // Bits count from the lowest of each byte. In 01 02 03 the first byte sets item 0, the second
  // item 8 + 1 = 9, the third items 16 and 17. Only 17 items were asked for, numbers 0 to 16, so
  // the last set bit is padding and is dropped.
  std::vector<bool> seventeen(17, false);
  seventeen[0] = seventeen[9] = seventeen[16] = true;
  const std::vector<TRow> rows{
      {"17 coils",
       {0x01, 0x00, 0x10, 0x00, 0x11},
       {0x01, 0x03, 0x01, 0x02, 0x03},
       {{0x10, seventeen, 0x01}}},
      {"3 inputs",
       {0x02, 0x00, 0x05, 0x00, 0x03},
       {0x02, 0x01, 0xFE},
       {{0x05, {false, true, true}, 0x02}}},
      {"registers", {0x03, 0x00, 0x05, 0x00, 0x01}, {0x03, 0x02, 0x00, 0x01}, {}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    FakeQueRig rig;
    // The shift binds tighter than the bitwise or, so this is high byte times 256 plus low byte.
    // It keeps Value equal to the start address in the PDU, from which the monitor's first address
    // is expected.
    const std::int32_t start = row.Request[1] << 8 | row.Request[2];
    rig.Que.Enqueue(row.Request, {0x01}, start, TReqPurpose::rpRegisters);
    ASSERT_TRUE(rig.Que.SendTick());
    TBytes body{0x01};
    body.insert(body.end(), row.Answer.begin(), row.Answer.end());
    rig.Que.HandleAnswer(TcpFrame(0, body));
    // An entry holds the first address, the items and the function code. For the register row the
    // list must be empty, not hold an entry without items.
    EXPECT_EQ(rig.Registers.StoredBits, row.Bits);
  }
}

TEST_F(AnswerTest, ShortReadAnswerIsLoggedAsItsDump) {
  Que.Framing.Serial = true;
  Que.EnqueueRead(0, 2, 0x03);
  ASSERT_TRUE(Que.SendTick());
  // Byte count 04h fits the two registers asked for, but only one word follows. That word is not
  // kept: neither the monitor nor ReadResult gets a part of an answer.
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
  // LastResult stays empty after a configurator read; it is filled by reads made for the register
  // monitor.
  EXPECT_TRUE(Que.LastResult().empty());

  Que.EnqueueConfigRead(0x0202, 2, 0x04);
  ASSERT_TRUE(Que.SendTick());
  // One word of two: the configurator is not called with a partial result, and the loss shows only
  // as the one error line.
  Answer({0x01, 0x04, 0x04, 0x00, 0x0A}, 1);
  EXPECT_EQ(Configurator.Answers.size(), 1U);
  EXPECT_EQ(Errors.Lines.size(), 1U);

  // A read PDU under the purpose of a configurator write. Its answer reaches neither the
  // configurator nor the monitor, which shows that the purpose of a request, and not its function
  // code alone, decides where values go.
  Que.Enqueue(kRead, {0x01}, 0, TReqPurpose::rpConfigWrite);
  ASSERT_TRUE(Que.SendTick());
  Answer({0x01, 0x03, 0x02, 0x00, 0x01}, 2);
  EXPECT_EQ(Configurator.Answers.size(), 1U);
  EXPECT_TRUE(Registers.Stored.empty());
}

// The configurator queues its next read from inside AcceptAnswer, and may even clear the queue;
// the answered request must leave and nothing else.
TEST_F(AnswerTest, ConsumerThatCallsBackIntoTheQueue) {
  // The callback runs while the handler is still busy with the answered request, so the list grows
  // under it. Anything the handler holds into the list, such as a reference or an iterator, may no
  // longer be valid afterwards.
  Configurator.OnAccept = [&](const TRegArray&, std::uint8_t) { Que.EnqueueConfigRead(2, 2, 3); };
  Que.EnqueueConfigRead(0, 2, 0x03);
  ASSERT_TRUE(Que.SendTick());
  Answer({0x01, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02});
  ASSERT_EQ(Que.QueuedCount(), 1U);
  EXPECT_EQ(Que.Requests()[0].Value, 2);
  EXPECT_EQ(Que.Requests()[0].State, TPackState::psNew);

  // Clear takes the answered request away before the handler is done with it, and the new read
  // then stands in its old place at the front. Removing by the remembered position would drop this
  // read; the check for Value 4 catches that.
  Configurator.OnAccept = [&](const TRegArray&, std::uint8_t) {
    Que.Clear();
    Que.EnqueueConfigRead(4, 2, 3);
  };
  ASSERT_TRUE(Que.SendTick());
  Answer({0x01, 0x03, 0x04, 0x00, 0x03, 0x00, 0x04}, 1);
  ASSERT_EQ(Que.QueuedCount(), 1U);
  EXPECT_EQ(Que.Requests()[0].Value, 4);
}

// The echo's match compares with Value, as the register monitor flashes it; the request ends as
// answered when the device echoes the value the request carried.
TEST(AnswerEcho, WriteEchoReportsAddressAndMatch) {
  using TEcho = testing::FakeRegisterMonitor::TEcho;
  struct TRow {
    const char* Name;
    TReqPurpose Purpose;
    TBytes Pdu;
    std::int32_t Value;
    TBytes Body;
    TEcho Echo;
    TRequestEnd End;
  };
  // Two separate comparisons are made with the echoed value: the echo's flag compares it with
  // Value, the request's end compares it with the value in the PDU. A configurator write has Value
  // 0, so writing 5 and getting 5 back gives a flag of false and yet ends as answered. Getting 4
  // back fails both.
  const std::vector<TRow> rows{
      {"value taken",
       TReqPurpose::rpRegisters,
       {0x06, 0x00, 0x05, 0x00, 0x2A},
       0x2A,
       {0x01, 0x06, 0x00, 0x05, 0x00, 0x2A},
       {5, true},
       TRequestEnd::reAnswered},
      {"other value",
       TReqPurpose::rpRegisters,
       {0x06, 0x00, 0x05, 0x00, 0x2B},
       0x2B,
       {0x01, 0x06, 0x00, 0x05, 0x00, 0x2A},
       {5, false},
       TRequestEnd::reEchoDiffers},
      {"configurator write of 0",
       TReqPurpose::rpConfigWrite,
       {0x06, 0x01, 0x07, 0x00, 0x00},
       0,
       {0x01, 0x06, 0x01, 0x07, 0x00, 0x00},
       {0x0107, true},
       TRequestEnd::reAnswered},
      {"configurator write of 5",
       TReqPurpose::rpConfigWrite,
       {0x06, 0x01, 0x07, 0x00, 0x05},
       0,
       {0x01, 0x06, 0x01, 0x07, 0x00, 0x05},
       {0x0107, false},
       TRequestEnd::reAnswered},
      {"configurator write of 5 echoed as 4",
       TReqPurpose::rpConfigWrite,
       {0x06, 0x01, 0x07, 0x00, 0x05},
       0,
       {0x01, 0x06, 0x01, 0x07, 0x00, 0x04},
       {0x0107, false},
       TRequestEnd::reEchoDiffers},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    FakeQueRig rig;
    rig.Que.Framing.Serial = true;
    rig.Que.Enqueue(row.Pdu, {0x01}, row.Value, row.Purpose);
    ASSERT_TRUE(rig.Que.SendTick());
    rig.Que.HandleAnswer(row.Body);
    EXPECT_EQ(rig.Registers.Echoes, std::vector<TEcho>{row.Echo});
    EXPECT_EQ(rig.Observer.Ends, std::vector<TRequestEnd>{row.End});
    EXPECT_EQ(rig.Que.QueuedCount(), 0U);
    // Even an echo of another value is an answer to this request: no error line, the indicator
    // green, and only the request's end tells the difference.
    EXPECT_TRUE(rig.Errors.Lines.empty());
    EXPECT_EQ(rig.Window.Indicator(), colors::Green);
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
  // The flags stand for a serial link, ASCII framing and RTU without a CRC, in this order. The
  // link hands over an RTU frame with the CRC removed, so 79 84 is worked out again for the line.
  // An ASCII frame arrives with its LRC still on: the bytes add up to 07h, and 100h - 07h gives
  // F9h.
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
    // The body is a good read answer, yet it is only shown: values typed for on the console do not
    // enter the register monitor.
    EXPECT_TRUE(rig.Registers.Stored.empty());
  }
}

}  // namespace
}  // namespace vorbel
