/*
 * Checks which recorded frames a traffic filter lets through and how a search steps between them.
 * The fixture opens a link and fills a ring with five frames, and the tests compare the indexes
 * that pass with those expected, first for one criterion at a time, then for several together.
 * FindNext and FindPrevious run over the same ring, and a separate ring holds an ASCII frame to
 * show that its decoded bytes can be searched too.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "line_frames.h"
#include "traffic/traffic_filter.h"

namespace vorbel {
namespace {

using test::AsciiFrame;
using test::TcpFrame;

// Five frames: 0 a register read to device 1, 1 its exception reply, 2 a console write to device
// 2, 3 a stray answer of device 1, 4 dropped bytes.
class TrafficFilter : public testing::Test {
 protected:
  TrafficFilter() : ring(TTimeOrigin{}, 16) {
    TLinkInfo tcp;
    tcp.Name = "plc";
    // The link has to be open before the first Add, which stamps its id on each event.
    link = ring.OpenLink(tcp);
    Add(TFrameDirection::fdOut, TFrameOutcome::foSent, TReqPurpose::rpRegisters,
        TcpFrame(1, {0x01, 0x03, 0x00, 0x64, 0x00, 0x0A}));
    Add(TFrameDirection::fdIn, TFrameOutcome::foAnswer, TReqPurpose::rpRegisters,
        TcpFrame(1, {0x01, 0x83, 0x02}));
    Add(TFrameDirection::fdOut, TFrameOutcome::foSent, TReqPurpose::rpConsole,
        TcpFrame(2, {0x02, 0x06, 0x00, 0x64, 0x00, 0x2A}));
    Add(TFrameDirection::fdIn, TFrameOutcome::foStray, std::nullopt,
        TcpFrame(9, {0x01, 0x03, 0x02, 0x00, 0x64}));
    // These bytes have no header to read, so the frame passes no device or function filter, yet a
    // search for 00 64 still finds it.
    Add(TFrameDirection::fdIn, TFrameOutcome::foDropped, std::nullopt, {0xFF, 0x00, 0x64});
  }

  void Add(TFrameDirection direction, TFrameOutcome outcome, std::optional<TReqPurpose> purpose,
           const TBytes& bytes) {
    TFrameEvent event;
    event.Direction = direction;
    event.Outcome = outcome;
    event.Link = link;
    event.Purpose = purpose;
    event.Bytes = bytes;
    ring.Add(event);
  }

  std::vector<std::size_t> Passing(const TTrafficFilter& filter) const {
    std::vector<std::size_t> indexes;
    for (std::size_t i = 0; i < ring.Size(); ++i) {
      // Matches needs the link as well as the frame, since the link's kind tells how the bytes are
      // framed. One link serves all the frames here.
      if (filter.Matches(ring.At(i), ring.Link(link))) indexes.push_back(i);
    }
    return indexes;
  }

  TTrafficRing ring;
  TLinkId link = 0;
};

// This and the helpers below set one criterion and leave the others at their defaults, which let
// every frame of the fixture pass.
TTrafficFilter WithDevice(std::uint8_t device) {
  TTrafficFilter filter;
  filter.Device = device;
  return filter;
}
TTrafficFilter WithFunction(std::uint8_t function) {
  TTrafficFilter filter;
  filter.Function = function;
  return filter;
}
TTrafficFilter WithPurposes(std::uint16_t purposes) {
  TTrafficFilter filter;
  filter.Purposes = purposes;
  return filter;
}
// The outcomes are a set of bits, built with OutcomeBit and joined by |. An empty set passes
// nothing, so 0 does not mean "no restriction".
TTrafficFilter WithOutcomes(std::uint16_t outcomes) {
  TTrafficFilter filter;
  filter.Outcomes = outcomes;
  return filter;
}
TTrafficFilter WithBytes(TBytes bytes) {
  TTrafficFilter filter;
  filter.Contains = std::move(bytes);
  return filter;
}

TEST_F(TrafficFilter, EachCriterion) {
  struct TRow {
    const char* Name;
    TTrafficFilter Filter;
    std::vector<std::size_t> Passing;
  };
  using F = TTrafficFilter;
  // Bytes are matched as an unbroken run over the whole frame, header included: 00 03 01 83 joins
  // the length field of frame 1 to its device and function. Frames without a purpose, 3 and 4,
  // pass only through kNoPurposeBit or an unrestricted filter.
  const std::vector<TRow> rows = {
      {"everything", F{}, {0, 1, 2, 3, 4}},
      {"device_1", WithDevice(0x01), {0, 1, 3}},
      {"device_3", WithDevice(0x03), {}},
      // A function's exception replies belong to it.
      {"function_03_with_its_exception", WithFunction(0x03), {0, 1, 3}},
      {"function_06", WithFunction(0x06), {2}},
      {"console", WithPurposes(F::PurposeBit(TReqPurpose::rpConsole)), {2}},
      {"without_request", WithPurposes(F::kNoPurposeBit), {3, 4}},
      {"stray_or_dropped",
       WithOutcomes(F::OutcomeBit(TFrameOutcome::foStray) |
                    F::OutcomeBit(TFrameOutcome::foDropped)),
       {3, 4}},
      {"nothing_of_any_outcome", WithOutcomes(0), {}},
      {"bytes_00_64", WithBytes({0x00, 0x64}), {0, 2, 3, 4}},
      {"bytes_across_header_and_body", WithBytes({0x00, 0x03, 0x01, 0x83}), {1}},
      {"bytes_absent", WithBytes({0x64, 0x64}), {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(Passing(row.Filter), row.Passing);
  }
}

TEST_F(TrafficFilter, CriteriaCombine) {
  TTrafficFilter filter = WithDevice(0x01);
  filter.Function = 0x03;
  filter.Outcomes = TTrafficFilter::OutcomeBit(TFrameOutcome::foAnswer);
  // Device 1 and function 03 each leave frames 0, 1 and 3; of these only frame 1 is an answer.
  EXPECT_EQ(Passing(filter), std::vector<std::size_t>{1});
}

TEST_F(TrafficFilter, SearchForwardAndBack) {
  const TTrafficFilter filter = WithDevice(0x01);
  // The start index itself counts, so a caller looking for the next match has to start one past
  // the current one.
  EXPECT_EQ(FindNext(ring, filter, 0), 0U);
  EXPECT_EQ(FindNext(ring, filter, 2), 3U);
  EXPECT_EQ(FindNext(ring, filter, 4), std::nullopt);
  EXPECT_EQ(FindNext(ring, filter, 99), std::nullopt);
  EXPECT_EQ(FindPrevious(ring, filter, 2), 1U);
  // A start beyond the end falls back to the last frame when searching backwards, but finds
  // nothing when searching forwards. An empty ring gives no match even from 0.
  EXPECT_EQ(FindPrevious(ring, filter, 99), 3U);
  EXPECT_EQ(FindPrevious(ring, WithDevice(0x02), 1), std::nullopt);
  EXPECT_EQ(FindPrevious(TTrafficRing(TTimeOrigin{}, 1), filter, 0), std::nullopt);
}

// An ASCII frame is found by the bytes its characters stand for, as well as by the characters.
TEST(TrafficFilterAscii, FindsTheBytesOfTheCharacters) {
  TTrafficRing ring(TTimeOrigin{}, 4);
  TLinkInfo ascii;
  ascii.Kind = TLinkKind::lkAscii;
  const TLinkId link = ring.OpenLink(ascii);
  const TBytes frame = AsciiFrame({0x01, 0x03, 0x00, 0x64, 0x00, 0x0A});
  TFrameEvent event;
  event.Link = link;
  event.Bytes = frame;
  ring.Add(event);
  // The line reads ":01030064000A8E" and its line end. 8E is the LRC, so the decoded search covers
  // the check sum too, while '0', '0', '6', '4' match the characters as they stand.
  for (const TBytes& run : {TBytes{0x00, 0x64}, TBytes{'0', '0', '6', '4'}, TBytes{0x8E}}) {
    EXPECT_TRUE(WithBytes(run).Matches(ring.At(0), ring.Link(link)));
  }
  // The decoded bytes hold 64 00 followed by 0A, so a run that ends in 64 must fail.
  EXPECT_FALSE(WithBytes({0x64, 0x00, 0x64}).Matches(ring.At(0), ring.Link(link)));
}

}  // namespace
}  // namespace vorbel
