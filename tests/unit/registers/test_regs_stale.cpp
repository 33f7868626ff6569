// A tab whose last poll failed shows its values as stale, and its tab says why, until a poll is
// answered again: on the whole road from the poll through the queue to the grid.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

#include "engine/unit_messages.h"
#include "register_fakes.h"

namespace vorbel {
namespace {

using testing::RegsRig;

class RegsStale : public ::testing::Test {
  // Public: the table's rows act on the fixture.
 public:
  RegsStale() {
    rig.Que.Que.Observer = &rig.Regs;
    rig.Que.Que.Framing.Serial = false;
    rig.Que.Clock.Now = 1'000'000;
    rig.Type(TControl::CntEdit, "3");
  }

  // Sends what is due and answers each read sent with the device's reply.
  void Answer(const TBytes& reply) {
    while (rig.Que.Que.SendTick()) {
    }
    rig.Que.Clock.Advance(5);
    for (const TPack& pack : std::deque<TPack>(rig.Que.Que.Requests())) {
      TBytes body{0x01};
      body.insert(body.end(), reply.begin(), reply.end());
      rig.Que.Que.HandleAnswer(testing::TcpFrame(pack.TransId, body));
    }
  }
  void AnswerGood() { Answer({0x03, 0x06, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03}); }
  // The read is sent and never answered until its attempts are used up.
  void NeverAnswer() {
    for (int i = 0; i < 6; ++i) {
      rig.Que.Que.SendTick();
      rig.Que.Clock.Advance(301);
    }
  }
  const testing::FakeTabsView::TPage& Page() { return rig.Tabs.Page(rig.Tab(0).Sheet); }
  bool ShownStale() { return Page().Shown != nullptr && Page().Shown->Stale; }

  RegsRig rig;
};

TEST_F(RegsStale, AFailedPollMarksTheValuesUntilAGoodAnswer) {
  struct TCase {
    const char* Name;
    std::function<void(RegsStale&)> EndPoll;
    std::string Hint;
  };
  const TCase cases[] = {
      {"time-out", [](RegsStale& t) { t.NeverAnswer(); }, MessageText(msg::StaleTimeOut)},
      {"exception",
       [](RegsStale& t) {
         t.Answer({0x83, 0x02});
       },
       MessageText(msg::StaleException) + " 02"},
      {"link lost", [](RegsStale& t) { t.rig.Que.Que.Clear(); }, MessageText(msg::StaleLinkLost)},
      {"answer from another device",
       [](RegsStale& t) {
         while (t.rig.Que.Que.SendTick()) {
         }
         const TPack pack = t.rig.Que.Que.Requests().front();
         t.rig.Que.Que.HandleAnswer(
             testing::TcpFrame(pack.TransId, {0x07, 0x03, 0x02, 0x00, 0x09}));
       },
       MessageText(msg::StaleNoValues)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    rig.Tick(300);
    AnswerGood();
    rig.Tick(300);  // fills the grid with the good values and polls again
    ASSERT_FALSE(ShownStale());
    c.EndPoll(*this);
    EXPECT_EQ(rig.Tabs.Hints[rig.Tab(0).Sheet], c.Hint);
    EXPECT_TRUE(ShownStale()) << "marked at once, not only at the next filling";
    rig.Tick(300);
    EXPECT_TRUE(ShownStale()) << "the next filling, its poll not answered yet";
    EXPECT_EQ(Page().Shown->Values.at(2).Value, 3) << "the last good values stay";
    AnswerGood();
    EXPECT_EQ(rig.Tabs.Hints[rig.Tab(0).Sheet], "");
    EXPECT_FALSE(ShownStale());
    rig.Tick(300);
    AnswerGood();
  }
}

// Only the tab whose reads failed: another tab reading other registers keeps its fresh values.
TEST_F(RegsStale, OnlyTheTabWhoseReadFailed) {
  rig.Page.N4Click();  // a second tab, 10 registers with 03h, moved to 100h
  rig.Type(TControl::AddrEdit, "100");
  rig.Tick(300);
  while (rig.Que.Que.SendTick()) {
  }
  for (const TPack& pack : std::deque<TPack>(rig.Que.Que.Requests())) {
    const bool first = pack.Pdu[1] == 0;
    const TBytes body =
        first ? TBytes{0x01, 0x83, 0x02} : TBytes{0x01, 0x03, 0x02 * 10, 0, 1, 0, 2, 0, 3, 0, 4, 0,
                                                  5,    0,    6,         0, 7, 0, 8, 0, 9, 0, 10};
    rig.Que.Que.HandleAnswer(testing::TcpFrame(pack.TransId, body));
  }
  EXPECT_TRUE(ShownStale());
  EXPECT_FALSE(rig.Tabs.Page(rig.Tab(1).Sheet).Shown->Stale);
  EXPECT_EQ(rig.Tabs.Hints[rig.Tab(1).Sheet], "");
}

}  // namespace
}  // namespace vorbel
