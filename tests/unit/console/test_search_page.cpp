// The search button and the ping check box driven as the operator drives them, against the real
// queue: which presses start or stop a search, and that the ping is never doubled.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/unit_search_page.h"
#include "support/fake_main_view.h"
#include "support/fake_que_ports.h"

namespace vorbel {
namespace {

using testing::TcpFrame;

class SearchPageTest : public ::testing::Test, public testing::FakeQueRig {
 protected:
  SearchPageTest() {
    View.SetDesignedState();
    // The window runs the click handlers on every change of the two controls; the queue reads
    // the check box through its window port.
    View.OnChange(TControl::SearchButton, [this] { Page.SearchButtonClick(); });
    View.OnChange(TControl::CheckBox1, [this] {
      Window.PingTicked = View.Checked(TControl::CheckBox1);
      Page.CheckBox1Click();
    });
  }

  void Press(bool down) { View.SetChecked(TControl::SearchButton, down); }
  void Tick(bool ticked) { View.SetChecked(TControl::CheckBox1, ticked); }
  std::optional<TBytes> Step() {
    Clock.Advance(1);
    return Que.SendTick();
  }
  static std::uint16_t TransIdOf(const TBytes& frame) {
    return static_cast<std::uint16_t>((frame[0] << 8) | frame[1]);
  }

  test::FakeMainView View;
  TSearchPage Page{View, Que};
};

TEST_F(SearchPageTest, RangeWithoutIdentifiersBelowTheLastDoesNothing) {
  struct TRow {
    const char* From;
    const char* To;
  };
  const std::vector<TRow> rows{{"05", "05"}, {"10", "0F"}, {"FF", "0"}, {"", "FF"}, {"0", "zz"}};
  for (const auto& row : rows) {
    View.SetText(TControl::SFromEdit, row.From);
    View.SetText(TControl::SToEdit, row.To);
    Press(true);
    EXPECT_EQ(Que.QueuedCount(), 0U) << row.From << ".." << row.To;
    EXPECT_FALSE(Que.SearchActive()) << row.From << ".." << row.To;
    EXPECT_TRUE(View.Checked(TControl::SearchButton)) << "the button stays down";
    EXPECT_EQ(Window.SearchClears, 0) << "the list of devices found stays";
    EXPECT_TRUE(Window.Progress.empty());
    Press(false);
  }
  EXPECT_FALSE(Step());
}

TEST_F(SearchPageTest, PressingDownSearchesTheFieldsRangeInHexadecimal) {
  View.SetText(TControl::SFromEdit, "1F");
  View.SetText(TControl::SToEdit, "21");
  Press(true);
  EXPECT_TRUE(Que.SearchActive());
  EXPECT_EQ(Que.SearchFrom(), 0x1F);
  EXPECT_EQ(Que.SearchTo(), 0x21);
  ASSERT_EQ(Que.QueuedCount(), 1U);
  EXPECT_EQ(Que.Requests().front().Addr, TBytes{0x1F});
  EXPECT_EQ(Que.Requests().front().Purpose, TReqPurpose::rpSearch);
  EXPECT_EQ(Window.Progress, std::vector<std::string>{"1F "});
}

TEST_F(SearchPageTest, ReleasingTheButtonLetsTheProbeInFlightFinishAndSendsNoMore) {
  View.SetText(TControl::SFromEdit, "10");
  View.SetText(TControl::SToEdit, "12");
  Press(true);
  const auto probe = Step();
  ASSERT_TRUE(probe);
  EXPECT_EQ((*probe)[6], 0x10);

  Press(false);
  EXPECT_FALSE(Que.SearchActive());
  Que.HandleAnswer(TcpFrame(TransIdOf(*probe), {0x10, 0x00}));
  EXPECT_EQ(Window.SearchResults, std::vector<std::string>{"10 "});
  for (int i = 0; i < 5; ++i)
    EXPECT_FALSE(Step());
  EXPECT_EQ(Que.QueuedCount(), 0U);
  EXPECT_EQ(Que.SearchCurrent(), 0x11) << "the finished probe only moved the search on";
}

TEST_F(SearchPageTest, PingIsNotDoubledByTickingAgainNorBySendStepsInBetween) {
  Window.Device = {0x11};
  Window.PingFunction = 3;
  Tick(true);
  Tick(false);
  Tick(true);  // the first ping is still waiting
  ASSERT_EQ(Que.QueuedCount(), 1U);
  EXPECT_EQ(Que.Requests().front().Addr, TBytes{0x11});
  EXPECT_EQ(Que.Requests().front().Pdu, (TBytes{0x03, 0x00, 0x00, 0x00, 0x01}));

  // Each answered ping queues the next one; ticking again in flight and a second send step add
  // nothing.
  for (int round = 0; round < 3; ++round) {
    const auto ping = Step();
    ASSERT_TRUE(ping) << round;
    Tick(false);
    Tick(true);
    EXPECT_FALSE(Step()) << round;
    EXPECT_EQ(Que.QueuedCount(), 1U) << round;
    Que.HandleAnswer(TcpFrame(TransIdOf(*ping), {0x11, 0x03, 0x02, 0x00, 0x00}));
    EXPECT_EQ(Que.QueuedCount(), 1U) << round;
    Clock.Advance(PingPauseMs(Timing.TimeOut.load()));  // the next leaves after the pause
  }
  EXPECT_EQ(Que.Sent(), 3);

  // Unticked, the ping in flight finishes and nothing follows it.
  const auto last = Step();
  ASSERT_TRUE(last);
  Tick(false);
  Que.HandleAnswer(TcpFrame(TransIdOf(*last), {0x11, 0x03, 0x02, 0x00, 0x00}));
  EXPECT_EQ(Que.QueuedCount(), 0U);
  EXPECT_FALSE(Step());
}

}  // namespace
}  // namespace vorbel
