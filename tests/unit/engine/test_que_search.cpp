// The ping and the device search: their requests, how every outcome of a request moves them on
// or ends them, and whole searches against simulated devices.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/unit_que.h"
#include "support/fake_que_ports.h"

namespace vorbel {
namespace {

using testing::FakeQueRig;
using testing::TcpFrame;

class SearchTest : public ::testing::Test, public FakeQueRig {
 protected:
  // Runs send steps a millisecond apart; the devices in the set answer the 00h ping at once,
  // every other identifier stays silent. Returns the identifiers probed, in order.
  std::vector<std::uint8_t> RunAgainst(const std::set<std::uint8_t>& devices) {
    std::vector<std::uint8_t> probed;
    for (int step = 0; step < 200000 && Que.QueuedCount() > 0; ++step) {
      Clock.Advance(1);
      const auto frame = Que.SendTick();
      if (!frame) continue;
      const std::uint8_t unit = (*frame)[6];
      const auto id = static_cast<std::uint16_t>(((*frame)[0] << 8) | (*frame)[1]);
      probed.push_back(unit);
      if (devices.count(unit) > 0) Que.HandleAnswer(TcpFrame(id, {unit, 0x00}));
    }
    return probed;
  }
};

TEST(PingRequest, FollowsThePingFunctionList) {
  struct TRow {
    int Index;
    TBytes Pdu;
  };
  const std::vector<TRow> rows{
      {0, {0x00}},
      {1, {0x01, 0x00, 0x00, 0x00, 0x01}},
      {2, {0x02, 0x00, 0x00, 0x00, 0x01}},
      {3, {0x03, 0x00, 0x00, 0x00, 0x01}},
      {4, {0x04, 0x00, 0x00, 0x00, 0x01}},
      {5, {0x08, 0x00, 0x00, 0x00, 0x00}},  // diagnostics, return query data
      {-1, {0x00}},                         // nothing selected
      {6, {0x00}},
  };
  for (const auto& row : rows)
    EXPECT_EQ(PingRequest(row.Index), row.Pdu) << row.Index;
}

TEST_F(SearchTest, PingGoesToTheDeviceAndIsNotDoubled) {
  Window.Device = {0x11};
  Window.PingFunction = 3;
  Que.Framing = {true, false, false};
  Que.Ping();
  Que.Ping();
  ASSERT_EQ(Que.QueuedCount(), 1U);
  EXPECT_EQ(Que.Requests()[0].Purpose, TReqPurpose::rpPing);
  EXPECT_EQ(Que.Requests()[0].Value, 0);
  EXPECT_EQ(Que.SendTick(), (TBytes{0x11, 0x03, 0x00, 0x00, 0x00, 0x01, 0x86, 0x9A}));
  Que.Ping();  // ticked again while the first is in flight
  EXPECT_EQ(Que.QueuedCount(), 1U);
}

TEST_F(SearchTest, UntickedPingEndsWithItsRequest) {
  Timing.MaxAttempts = 1;
  Que.Ping();
  ASSERT_TRUE(Que.SendTick());
  Que.HandleAnswer(TcpFrame(0, {0x01, 0x00}));
  EXPECT_EQ(Que.QueuedCount(), 0U);

  Que.Ping();
  ASSERT_TRUE(Que.SendTick());
  Clock.Advance(301);
  EXPECT_EQ(Que.SendTick(), std::nullopt);
  EXPECT_EQ(Que.QueuedCount(), 0U);
}

// The ticked ping goes on at a pace, not back to back: its next request is queued at once but
// leaves only a pause (a time-out, at least a second) after the last one ended; other requests
// pass it meanwhile.
TEST(PingPace, TheNextPingWaitsAPauseAfterTheLastEnds) {
  struct TRow {
    const char* Name;
    std::int32_t TimeOut;
    bool Answered;
    std::int32_t Pause;
  };
  for (const auto& row :
       {TRow{"answered, short time-out", 300, true, 1000},
        TRow{"answered, long time-out", 2500, true, 2500}, TRow{"given up", 300, false, 1000}}) {
    SCOPED_TRACE(row.Name);
    FakeQueRig rig;
    rig.Timing.TimeOut = row.TimeOut;
    rig.Timing.MaxAttempts = 1;
    rig.Window.PingTicked = true;
    rig.Que.Ping();
    ASSERT_TRUE(rig.Que.SendTick());
    rig.Clock.Advance(row.Answered ? 5 : row.TimeOut + 1);
    if (row.Answered)
      rig.Que.HandleAnswer(TcpFrame(0, {0x01, 0x00}));
    else
      ASSERT_EQ(rig.Que.SendTick(), std::nullopt);  // given up; the next ping is held
    const std::uint64_t ended = rig.Clock.Now;
    ASSERT_EQ(rig.Que.QueuedCount(), 1U);
    EXPECT_EQ(rig.Que.Requests()[0].Purpose, TReqPurpose::rpPing);

    rig.Que.EnqueueRead(0, 1, 3);
    const auto read = rig.Que.SendTick();
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)[7], 0x03);
    rig.Que.HandleAnswer(TcpFrame(1, {0x01, 0x03, 0x02, 0x00, 0x07}));

    rig.Clock.Now = ended + static_cast<std::uint64_t>(row.Pause) - 1;
    EXPECT_EQ(rig.Que.SendTick(), std::nullopt);
    rig.Clock.Now = ended + static_cast<std::uint64_t>(row.Pause);
    const auto ping = rig.Que.SendTick();
    ASSERT_TRUE(ping);
    EXPECT_EQ((*ping)[7], 0x00);
    EXPECT_EQ(rig.Que.Sent(), 3);
  }
}

// Waits: the answer is not the request's (another function, or none); the request stays in
// flight and the search or the ping moves only at its own answer or time-out.
enum class TNext { Ends, GoesOn, Waits };

struct TContinuationRow {
  const char* Name;
  int PingFunction;            // the item of the ping function list: 0 is 00h, 3 reads 03h
  std::optional<TBytes> Body;  // the answer to the request for 01h; nothing: it times out
  TNext Search;
  bool Listed;
  TNext Ping;
};

const std::vector<TContinuationRow> kContinuations{
    {"right device, 00h", 0, TBytes{0x01, 0x00}, TNext::GoesOn, true, TNext::GoesOn},
    {"right device, read", 3, TBytes{0x01, 0x03, 0x02, 0x00, 0x00}, TNext::GoesOn, true,
     TNext::GoesOn},
    {"right device, short read", 3, TBytes{0x01, 0x03, 0x02}, TNext::GoesOn, true, TNext::GoesOn},
    {"right device, 08h echo", 5, TBytes{0x01, 0x08, 0x00, 0x00, 0x00, 0x00}, TNext::GoesOn, true,
     TNext::GoesOn},
    {"right device, 08h with other data", 5, TBytes{0x01, 0x08, 0x00, 0x00, 0x12, 0x34},
     TNext::Waits, false, TNext::Waits},
    // An exception reply proves that the device is there; the gateway's own two say it is not.
    {"right device, exception", 3, TBytes{0x01, 0x83, 0x02}, TNext::GoesOn, true, TNext::GoesOn},
    {"right device, exception of 00h", 0, TBytes{0x01, 0x80, 0x01}, TNext::GoesOn, true,
     TNext::GoesOn},
    {"right device, exception without a code", 3, TBytes{0x01, 0x83}, TNext::GoesOn, true,
     TNext::GoesOn},
    {"gateway, path unavailable", 3, TBytes{0x01, 0x83, 0x0A}, TNext::GoesOn, false, TNext::GoesOn},
    {"gateway, target failed to respond", 3, TBytes{0x01, 0x83, 0x0B}, TNext::GoesOn, false,
     TNext::GoesOn},
    {"right device, other function", 3, TBytes{0x01, 0x10, 0x00}, TNext::Waits, false,
     TNext::Waits},
    {"right device, 00h to a read", 3, TBytes{0x01, 0x00}, TNext::Waits, false, TNext::Waits},
    {"right device, nothing after the address", 3, TBytes{0x01}, TNext::Waits, false, TNext::Waits},
    // With its one attempt used up; with attempts left the same request goes out again.
    {"another device, 05h", 3, TBytes{0x02, 0x05}, TNext::GoesOn, false, TNext::GoesOn},
    {"another device, 83h", 3, TBytes{0x02, 0x83, 0x02}, TNext::Ends, false, TNext::GoesOn},
    {"another device, anything else", 3, TBytes{0x02, 0x00}, TNext::GoesOn, false, TNext::GoesOn},
    {"given up after time-out", 3, std::nullopt, TNext::GoesOn, false, TNext::GoesOn},
};

// Drives the request of the purpose (sent with id 0 to device 01h) to the row's outcome.
void Finish(FakeQueRig& rig, const TContinuationRow& row) {
  if (row.Body) {
    rig.Que.HandleAnswer(TcpFrame(0, *row.Body));
  } else {
    rig.Clock.Advance(301);
    rig.Que.SendTick();  // gives it up and sends what comes next in the same step
  }
}

// What follows the request: nothing, a fresh request (queued, or already sent when the
// time-out step went on to it), or the same request still in flight with its id 0.
void ExpectNext(const FakeQueRig& rig, TNext next, TReqPurpose purpose, const TBytes& addr) {
  if (next == TNext::Ends) {
    EXPECT_EQ(rig.Que.QueuedCount(), 0U);
    return;
  }
  ASSERT_EQ(rig.Que.QueuedCount(), 1U);
  const TPack& pack = rig.Que.Requests()[0];
  EXPECT_EQ(pack.Purpose, purpose);
  EXPECT_EQ(pack.Addr, addr);
  if (next == TNext::Waits) {
    EXPECT_EQ(pack.State, TPackState::psSent);
    EXPECT_EQ(pack.TransId, 0);
  } else {
    EXPECT_TRUE(pack.State == TPackState::psSent || pack.TransId == 0);
  }
}

TEST(SearchAndPingContinuation, EveryOutcome) {
  for (const auto& row : kContinuations) {
    SCOPED_TRACE(row.Name);
    {
      SCOPED_TRACE("search");
      FakeQueRig rig;
      rig.Timing.MaxAttempts = 1;
      rig.Window.PingFunction = row.PingFunction;
      rig.Que.StartSearch(0x01, 0x03);
      ASSERT_TRUE(rig.Que.SendTick());
      Finish(rig, row);
      const bool on = row.Search == TNext::GoesOn;
      ExpectNext(rig, row.Search, TReqPurpose::rpSearch, {on ? std::uint8_t{2} : std::uint8_t{1}});
      EXPECT_EQ(rig.Que.SearchCurrent(), on ? 2 : 1);
      EXPECT_TRUE(rig.Que.SearchActive());
      EXPECT_EQ(rig.Window.SearchResults,
                row.Listed ? std::vector<std::string>{"01 "} : std::vector<std::string>{});
    }
    {
      SCOPED_TRACE("ping");
      FakeQueRig rig;
      rig.Timing.MaxAttempts = 1;
      rig.Window.PingTicked = true;
      rig.Window.PingFunction = row.PingFunction;
      rig.Que.Ping();
      ASSERT_TRUE(rig.Que.SendTick());
      Finish(rig, row);
      ExpectNext(rig, row.Ping, TReqPurpose::rpPing, {0x01});
      EXPECT_TRUE(rig.Window.SearchResults.empty());
    }
  }
}

TEST_F(SearchTest, RangeNotRisingSendsNothing) {
  Window.SearchResults = {"0A "};
  for (const auto& [from, to] : {std::pair{0x05, 0x05}, std::pair{0x10, 0x0F}}) {
    Que.StartSearch(static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to));
    EXPECT_EQ(Que.SendTick(), std::nullopt);
  }
  EXPECT_FALSE(Que.SearchActive());
  EXPECT_EQ(Window.SearchResults, std::vector<std::string>{"0A "});
  EXPECT_TRUE(Window.Progress.empty());
  EXPECT_EQ(Window.ButtonReleases, 0);
}

TEST_F(SearchTest, ListsTheDevicesThatAnswer) {
  Window.SearchResults = {"old "};
  Timing.MaxAttempts = 2;
  Que.StartSearch(0x10, 0x12);
  EXPECT_EQ(Que.SearchFormat(), "%s");
  EXPECT_EQ(Que.SearchFrom(), 0x10);
  EXPECT_EQ(Que.SearchTo(), 0x12);

  const auto probed = RunAgainst({0x11, 0x12});
  EXPECT_EQ(probed, (std::vector<std::uint8_t>{0x10, 0x10, 0x11, 0x12}));
  EXPECT_EQ(Window.SearchResults, (std::vector<std::string>{"11 ", "12 "}));
  EXPECT_EQ(Window.Progress, (std::vector<std::string>{"10 ", "11", "12"}));
  EXPECT_EQ(Window.ButtonReleases, 1);
  EXPECT_FALSE(Que.SearchActive());
  EXPECT_EQ(Que.TimeOuts(), 1);
  EXPECT_EQ(Que.SendTick(), std::nullopt);
}

TEST_F(SearchTest, WholeRangeIncludesBroadcastAndEnds) {
  Timing.MaxAttempts = 1;
  Timing.TimeOut = 0;
  Que.StartSearch(0x00, 0xFF);
  const auto probed = RunAgainst({});
  ASSERT_EQ(probed.size(), 256U);
  for (std::size_t i = 0; i < probed.size(); ++i)
    EXPECT_EQ(probed[i], i);
  EXPECT_EQ(Window.Progress.front(), "00 ");
  EXPECT_EQ(Window.Progress.back(), "FF");
  EXPECT_EQ(Window.ButtonReleases, 1);
  EXPECT_FALSE(Que.SearchActive());
  EXPECT_EQ(Que.TimeOuts(), 256);
}

TEST_F(SearchTest, StoppedSearchLetsItsProbeFinish) {
  Que.StartSearch(0x01, 0x05);
  ASSERT_TRUE(Que.SendTick());
  Que.StopSearch();
  EXPECT_FALSE(Que.SearchActive());

  Que.HandleAnswer(TcpFrame(0, {0x01, 0x00}));
  EXPECT_EQ(Window.SearchResults, std::vector<std::string>{"01 "});
  EXPECT_EQ(Que.SearchCurrent(), 2);
  EXPECT_EQ(Que.QueuedCount(), 0U);
  EXPECT_EQ(Que.SendTick(), std::nullopt);
  EXPECT_EQ(Window.ButtonReleases, 0);
}

}  // namespace
}  // namespace vorbel
