// The register-range scan of the "Поиск" page driven as the operator drives it, against the real
// queue and a device played by the test: a read is answered with values when every address of
// it exists and with exception 02h otherwise.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/range_scan_page.h"
#include "engine/unit_messages.h"
#include "support/fake_main_view.h"
#include "support/fake_que_ports.h"

namespace vorbel {
namespace {

using testing::TcpFrame;

// Both ends belong to the span. 32 bits let the sum of start and count pass FFFFh without
// wrapping.
struct TSpan {
  std::uint32_t First;
  std::uint32_t Last;
};

// Plays the device as well as the operator. Step takes a read off the queue, Answer replies from a
// table of spans, and the reply makes the page queue its next read. View, Online and the rig's Que
// must exist before Page, which is built from them.
class RangeScanPageTest : public ::testing::Test, public testing::FakeQueRig {
 protected:
  RangeScanPageTest() {
    View.SetDesignedState();
    // The page is hooked into the queue twice, since it needs both the answers to its function
    // requests and the reads that end in another way.
    Que.Observer = &Page;
    Que.Functions = &Page;
  }

  // A press of the toggle button: its new state, then its click.
  void Press(bool down) {
    // The state must be set before the click, because the handler reads it to choose between
    // starting and stopping.
    View.SetChecked(TControl::ScanButton, down);
    Page.ScanButtonClick();
  }
  bool Running() const { return Page.Running(); }

  // The item index is one less than the function code: item 2 reads with 03h, item 3 with 04h. The
  // two addresses are hexadecimal text.
  void SetRange(int functionItem, const char* from, const char* to) {
    View.SetItemIndex(TControl::ScanFuncBox, functionItem);
    View.SetText(TControl::ScanFromEdit, from);
    View.SetText(TControl::ScanToEdit, to);
  }

  std::optional<TBytes> Step() {
    Clock.Advance(1);
    return Que.SendTick();
  }

  // Answers the read of the frame as a device with the addresses of present.
  void Answer(const TBytes& frame, const std::vector<TSpan>& present) {
    // After the six header bytes come the unit identifier at 6, the function at 7, the first
    // address at 8 and the count at 10, high bytes first.
    const auto transId = static_cast<std::uint16_t>(frame[0] << 8 | frame[1]);
    const std::uint8_t function = frame[7];
    const std::uint32_t first = frame[8] << 8 | frame[9];
    const std::uint32_t count = frame[10] << 8 | frame[11];
    bool whole = false;
    // The read must lie inside a single span. Two adjoining spans are not joined here, so a table
    // has to give them as one.
    for (const TSpan& span : present)
      whole = whole || (span.First <= first && first + count - 1 <= span.Last);
    if (!whole) {
      // The function with its top bit set marks an exception, and 02h is its code.
      Que.HandleAnswer(
          TcpFrame(transId, {frame[6], static_cast<std::uint8_t>(function | 0x80), 0x02}));
      return;
    }
    // Coils and discrete inputs are packed eight to a byte, rounded up; registers take two bytes.
    // The largest reads, 2000 bits or 125 registers, both give 250, which fits the one-byte count.
    const std::uint32_t bytes = function <= 0x02 ? (count + 7) / 8 : count * 2;
    TBytes body{frame[6], function, static_cast<std::uint8_t>(bytes)};
    // The values are zeros, as the scan only needs to know that the read succeeded.
    body.resize(body.size() + bytes, 0);
    Que.HandleAnswer(TcpFrame(transId, body));
  }

  // Answers every read until the scan ends; the number of reads.
  int AnswerAll(const std::vector<TSpan>& present) {
    int reads = 0;
    // The bound turns an endless scan into a failed check. A step that sends nothing ends the loop
    // too, or a stalled scan would spin up to the bound.
    while (Running() && reads < 10000) {
      const std::optional<TBytes> frame = Step();
      if (!frame) break;
      Answer(*frame, present);
      ++reads;
    }
    return reads;
  }

  std::vector<std::string> Found() { return View.MemoLines[TControl::ScanRangesMemo]; }
  std::string Progress() const { return View.Text(TControl::ScanProgressLabel); }

  test::FakeMainView View;
  bool Online = true;
  // Online is asked through the lambda at the time of the call, so a test can change it after the
  // page was built.
  TRangeScanPage Page{View, Que, Window, [this] { return Online; }};
};

const std::string kStoppedAt = BuiltinMessageText(msg::ScanStoppedAt) + " ";

TEST_F(RangeScanPageTest, ListsTheRangesThatExistAndHowManyAtTheEnd) {
  struct TRow {
    const char* Name;
    int FunctionItem;
    const char* From;
    const char* To;
    std::vector<TSpan> Present;
    std::vector<std::string> Found;
    std::string Progress;
  };
  // In decimal the first row scans 0 to 400 and finds 0-99, 110-199 and 201-299. 1F3h is 499, so
  // the second row joins four reads of 125. The last row scans 300 to 310, just past the table's
  // end.
  const std::vector<TRow> rows{
      {"two holes, as the test device",
       2,
       "0",
       "190",
       {{0, 99}, {110, 199}, {201, 299}},
       {"0000-0063", "006E-00C7", "00C9-012B"},
       "найдено 3"},
      {"adjoining spans joined", 3, "0", "1F3", {{0, 499}}, {"0000-01F3"}, "найдено 1"},
      {"coils, 2000 to a read", 0, "0", "7CF", {{0, 1999}}, {"0000-07CF"}, "найдено 1"},
      {"the last address", 1, "FFF0", "FFFF", {{0xFFFF, 0xFFFF}}, {"FFFF-FFFF"}, "найдено 1"},
      {"none of the range", 2, "12C", "136", {{0, 299}}, {}, "Ни одного адреса диапазона нет"},
  };
  // The same page serves every row, so a start must empty the list: the last row expects no ranges
  // right after one that found FFFF.
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    SetRange(row.FunctionItem, row.From, row.To);
    Press(true);
    ASSERT_TRUE(Running());
    AnswerAll(row.Present);
    EXPECT_FALSE(Running());
    EXPECT_EQ(Found(), row.Found);
    EXPECT_EQ(Progress(), row.Progress);
    EXPECT_FALSE(View.Checked(TControl::ScanButton)) << "the button pops up at the end";
    EXPECT_EQ(Que.QueuedCount(), 0U);
  }
}

TEST_F(RangeScanPageTest, ReadsTheFunctionOnTheLinksDeviceOneSpanAtATime) {
  Window.Device = {0x11};
  // 10h to 203h are 500 addresses, or four spans of 125. The first ends at 10h + 7Dh - 1 = 8Ch.
  SetRange(3, "10", "203");
  Press(true);
  ASSERT_EQ(Que.QueuedCount(), 1U);
  EXPECT_EQ(Que.Requests().front().Purpose, TReqPurpose::rpFunction);
  EXPECT_EQ(Que.Requests().front().Addr, TBytes{0x11});
  // 125 input registers from 10h.
  EXPECT_EQ(Que.Requests().front().Pdu, (TBytes{0x04, 0x00, 0x10, 0x00, 0x7D}));
  // The progress names the span being read, with the count of ranges found before it.
  EXPECT_EQ(Progress(), "0010-008C: найдено 0");
  const std::optional<TBytes> frame = Step();
  ASSERT_TRUE(frame);
  EXPECT_FALSE(Step()) << "the next span waits for this one's end";
  Answer(*frame, {{0, 0xFFFF}});
  EXPECT_EQ(Found(), std::vector<std::string>{"0010-008C"});
  EXPECT_EQ(Progress(), "008D-0109: найдено 1");
  ASSERT_EQ(Que.QueuedCount(), 1U);
  // The next span begins right behind the first: 8Dh + 7Dh - 1 = 109h.
  EXPECT_EQ(Que.Requests().front().Pdu, (TBytes{0x04, 0x00, 0x8D, 0x00, 0x7D}));
}

// Only values and exception 02h tell of the addresses: any other end of a read stops the scan
// at its span, with what was found kept.
TEST_F(RangeScanPageTest, AnEndThatTellsNothingOfTheAddressesStopsTheScan) {
  struct TRow {
    const char* Name;
    std::uint8_t Exception;  // 0: the read is not answered
    bool Cleared;            // the queue is cleared, as when a link opens
  };
  const std::vector<TRow> rows{
      {"no answer", 0, false},
      {"illegal function", 0x01, false},
      {"server device failure", 0x04, false},
      {"queue cleared", 0, true},
  };
  // Two attempts are enough to let the unanswered row run out.
  Timing.MaxAttempts = 2;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    SetRange(2, "0", "1F3");
    Press(true);
    const std::optional<TBytes> first = Step();
    ASSERT_TRUE(first);
    // The first span succeeds in every row, so there is a found range whose survival can be
    // checked.
    Answer(*first, {{0, 0xFFFF}});
    std::optional<TBytes> second = Step();
    ASSERT_TRUE(second);
    if (row.Cleared) {
      Que.Clear();
    } else if (row.Exception != 0) {
      const auto transId = static_cast<std::uint16_t>((*second)[0] << 8 | (*second)[1]);
      Que.HandleAnswer(TcpFrame(transId, {0x01, 0x83, row.Exception}));
    } else {
      // Each turn passes the timeout, so the send step either repeats the read or gives it up. The
      // loop ends once the request has left the queue.
      while (Running() && Que.QueuedCount() > 0) {
        Clock.Advance(Timing.TimeOut + 1);
        Que.SendTick();
      }
    }
    EXPECT_FALSE(Running());
    EXPECT_FALSE(View.Checked(TControl::ScanButton));
    EXPECT_EQ(Found(), std::vector<std::string>{"0000-007C"});
    EXPECT_EQ(Progress(), kStoppedAt + "007D-00F9");
    EXPECT_EQ(Que.QueuedCount(), 0U);
    EXPECT_FALSE(Step());
  }
}

TEST_F(RangeScanPageTest, ReleasingTheButtonEndsTheScanAfterTheReadInFlight) {
  SetRange(2, "0", "1F3");
  Press(true);
  const std::optional<TBytes> first = Step();
  ASSERT_TRUE(first);
  Press(false);
  EXPECT_TRUE(Running()) << "the read in flight still counts";
  Answer(*first, {{0, 0xFFFF}});
  EXPECT_FALSE(Running());
  EXPECT_EQ(Found(), std::vector<std::string>{"0000-007C"});
  // The span named is the next one, which was never sent: the read in flight completed and
  // counted.
  EXPECT_EQ(Progress(), kStoppedAt + "007D-00F9");
  EXPECT_EQ(Que.QueuedCount(), 0U);

  // Pressed again before the read in flight ended: the scan goes on to the end.
  Press(true);
  // A new scan, starting at 0 again. Its first read is in flight when the button is released and
  // pressed.
  const std::optional<TBytes> again = Step();
  ASSERT_TRUE(again);
  Press(false);
  Press(true);
  Answer(*again, {{0, 0xFFFF}});
  EXPECT_TRUE(Running());
  AnswerAll({{0, 0xFFFF}});
  // One unbroken range shows that the second press took back the stop and did not restart or lose
  // the first span.
  EXPECT_EQ(Found(), std::vector<std::string>{"0000-01F3"});
  EXPECT_EQ(Progress(), "найдено 1");
}

TEST_F(RangeScanPageTest, WithoutALinkOrARangeThePressDoesNothing) {
  struct TRow {
    const char* Name;
    bool Online;
    int FunctionItem;
    const char* From;
    const char* To;
  };
  const std::vector<TRow> rows{
      {"link closed", false, 2, "0", "10"},  {"from above to", true, 2, "11", "10"},
      {"not a number", true, 2, "zz", "10"}, {"beyond FFFF", true, 2, "0", "10000"},
      {"no function", true, -1, "0", "10"},
  };
  // Planted as the result of an earlier scan, because a refused press must not clear it.
  View.AppendLine(TControl::ScanRangesMemo, "0000-0009");
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    Online = row.Online;
    SetRange(row.FunctionItem, row.From, row.To);
    // Press leaves the button down, so finding it up afterwards means the page released it.
    Press(true);
    EXPECT_FALSE(Running());
    EXPECT_FALSE(View.Checked(TControl::ScanButton)) << "the button pops up";
    EXPECT_EQ(Que.QueuedCount(), 0U);
    EXPECT_EQ(Found(), std::vector<std::string>{"0000-0009"}) << "the last scan's list stays";
  }
}

// The identification's requests go the same way; their answers do not move the scan.
TEST_F(RangeScanPageTest, AnotherFunctionRequestsAnswerIsNotTheScans) {
  // 0 to 7Ch are 125 addresses, a single read, so its answer alone ends the scan.
  SetRange(2, "0", "7C");
  Press(true);
  // Same purpose and same function as the scan's read, so neither can serve to tell the two apart.
  Que.Enqueue({0x03, 0x00, 0x00, 0x00, 0x01}, {0x01}, 0, TReqPurpose::rpFunction);
  const std::optional<TBytes> scan = Step();
  const std::optional<TBytes> other = Step();
  ASSERT_TRUE(scan && other);
  const auto otherId = static_cast<std::uint16_t>((*other)[0] << 8 | (*other)[1]);
  // Exception 02h is the telling case: taken for the scan's own answer, it would make the page
  // split its span.
  Que.HandleAnswer(TcpFrame(otherId, {0x01, 0x83, 0x02}));
  EXPECT_TRUE(Running());
  Answer(*scan, {{0, 0x7C}});
  EXPECT_FALSE(Running());
  EXPECT_EQ(Found(), std::vector<std::string>{"0000-007C"});
}

}  // namespace
}  // namespace vorbel
