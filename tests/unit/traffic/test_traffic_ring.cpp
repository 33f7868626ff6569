/*
 * Unit tests for TTrafficRing, which keeps the newest frames within two bounds: a number of frames
 * and an arena of bytes. Helpers build links, events and byte patterns; a test opens a link, adds
 * events under its id and reads them back by position with At. Position 0 is the oldest frame
 * kept, while Seq goes on counting across frames that fell out, so the two differ by FellOut. The
 * later tests follow the links, whose names must last as long as kept frames refer to them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "line_frames.h"
#include "traffic/traffic_ring.h"

namespace vorbel {
namespace {

using test::TcpFrame;

constexpr TTimeOrigin kOrigin{0, 1'700'000'000'000'000};
constexpr std::size_t kArena = TTrafficRing::kMaxFrameBytes;  // the smallest arena

// A frame of the given size whose bytes tell which frame it is and where in it each byte stands.
TBytes Numbered(std::size_t number, std::size_t size) {
  TBytes bytes(size);
  // Byte 3 of frame 2 is 2 * 31 + 3 * 7 = 83. As 31 is odd, non-empty frames less than 256 numbers
  // apart differ from their first byte on, so a mix-up among the few frames a ring holds shows.
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>((number * 31 + i * 7) & 0xFF);
  return bytes;
}

// An event with neither purpose nor response time. The outcome is foDropped, as the bytes are
// often a mere pattern and not a valid frame.
TFrameEvent Event(TLinkId link, std::int64_t time, const TBytes& bytes) {
  TFrameEvent event;
  event.TimeUs = time;
  event.Direction = TFrameDirection::fdIn;
  event.Outcome = TFrameOutcome::foDropped;
  event.Link = link;
  event.Bytes = bytes;
  return event;
}

TLinkInfo Rtu(const std::string& name) {
  TLinkInfo link;
  link.Kind = TLinkKind::lkRtu;
  link.Name = name;
  return link;
}

TEST(TrafficRing, KeepsEveryFieldOfAFrame) {
  TTrafficRing ring(kOrigin, 16);
  TLinkInfo tcp;
  tcp.Name = "plc";
  const TLinkId link = ring.OpenLink(tcp);
  // The two bytes of the transaction number differ, so reading them in the wrong order would give
  // 0x0201 and fail.
  const TBytes bytes = TcpFrame(0x0102, {0x11, 0x83, 0x02});
  for (int outcome = 0; outcome < kFrameOutcomeCount; ++outcome) {
    TFrameEvent event;
    event.TimeUs = 1000 + outcome;
    event.Direction = outcome % 2 == 0 ? TFrameDirection::fdOut : TFrameDirection::fdIn;
    event.Outcome = static_cast<TFrameOutcome>(outcome);
    event.Link = link;
    // The remainders by 3 and by 2 mix the optional fields: outcomes 0 to 3 have neither, both,
    // only the purpose, and only the response time.
    if (outcome % 3 != 0) event.Purpose = TReqPurpose::rpConfigWrite;
    // About 4.0e9 is above the signed 32-bit limit of 2147483647 but below the unsigned one, so a
    // signed 32-bit field would not bring it back.
    if (outcome % 2 != 0) event.ResponseUs = 4'000'000'000LL + outcome;
    event.Bytes = bytes;
    ring.Add(event);
  }
  // Also shows that the bound of 16 let no frame fall out, so position, Seq and outcome number
  // agree below.
  ASSERT_EQ(ring.Size(), static_cast<std::size_t>(kFrameOutcomeCount));
  for (int outcome = 0; outcome < kFrameOutcomeCount; ++outcome) {
    SCOPED_TRACE(outcome);
    const TFrameView frame = ring.At(static_cast<std::size_t>(outcome));
    EXPECT_EQ(frame.Seq, static_cast<std::uint64_t>(outcome));
    EXPECT_EQ(frame.TimeUs, 1000 + outcome);
    EXPECT_EQ(frame.Direction, outcome % 2 == 0 ? TFrameDirection::fdOut : TFrameDirection::fdIn);
    EXPECT_EQ(frame.Outcome, static_cast<TFrameOutcome>(outcome));
    EXPECT_EQ(frame.Link, link);
    EXPECT_EQ(frame.Purpose,
              outcome % 3 != 0 ? std::optional(TReqPurpose::rpConfigWrite) : std::nullopt);
    EXPECT_EQ(frame.ResponseUs, outcome % 2 != 0
                                    ? std::optional<std::int64_t>(4'000'000'000LL + outcome)
                                    : std::nullopt);
    EXPECT_EQ(frame.Key.TransId, 0x0102);
    EXPECT_EQ(frame.Key.Device, 0x11);
    EXPECT_EQ(frame.Key.Function, 0x83);
    EXPECT_EQ(frame.Key.Exception, 0x02);
    EXPECT_EQ(TBytes(frame.Bytes.begin(), frame.Bytes.end()), bytes);
  }
}

TEST(TrafficRing, ResponseTimeBeyond32BitsIsKeptAsTheLongest) {
  TTrafficRing ring(kOrigin, 4);
  const TLinkId link = ring.OpenLink(Rtu("ttyS0"));
  const TBytes bytes = test::RtuFrame({0x01, 0x03, 0x00});
  // One value below the range and one far above it: -5 must come back as 0, and 2^40 as
  // 0xFFFFFFFE, one less than the largest 32-bit number.
  for (const std::int64_t us : {std::int64_t{-5}, std::int64_t{1} << 40}) {
    TFrameEvent event = Event(link, 0, bytes);
    event.ResponseUs = us;
    ring.Add(event);
  }
  EXPECT_EQ(ring.At(0).ResponseUs, 0);
  EXPECT_EQ(ring.At(1).ResponseUs, 0xFFFFFFFEU);
}

TEST(TrafficRing, TheOldestFallOutAtTheFrameBound) {
  TTrafficRing ring(kOrigin, 3);
  const TLinkId link = ring.OpenLink(Rtu("ttyS0"));
  std::vector<TBytes> frames;
  for (std::size_t i = 0; i < 5; ++i)
    frames.push_back(Numbered(i, 10));
  for (std::size_t i = 0; i < frames.size(); ++i)
    ring.Add(Event(link, static_cast<std::int64_t>(i), frames[i]));
  ASSERT_EQ(ring.Size(), 3U);
  EXPECT_EQ(ring.FellOut(), 2U);
  for (std::size_t i = 0; i < 3; ++i) {
    // With 5 frames added and 3 kept, frames 0 and 1 are gone and position 0 holds Seq 2: falling
    // out does not renumber the rest.
    EXPECT_EQ(ring.At(i).Seq, i + 2);
    EXPECT_EQ(ring.At(i).TimeUs, static_cast<std::int64_t>(i + 2));
    EXPECT_EQ(TBytes(ring.At(i).Bytes.begin(), ring.At(i).Bytes.end()), frames[i + 2]);
  }
}

// Bytes that would cross the arena's end start at its beginning: the frame before them there
// falls out, and every frame stays one piece.
TEST(TrafficRing, FramesDoNotCrossTheArenaEnd) {
  TTrafficRing ring(kOrigin, 100, kArena);
  const TLinkId link = ring.OpenLink(Rtu("ttyS0"));
  const TBytes first = Numbered(1, 1500), second = Numbered(2, 1500), third = Numbered(3, 1500);
  ring.Add(Event(link, 1, first));
  ring.Add(Event(link, 2, second));
  // Both still being here shows that the arena has room for 3000 bytes. The third frame then takes
  // the 1500 bytes of the first, and the second stays untouched.
  EXPECT_EQ(ring.Size(), 2U);
  ring.Add(Event(link, 3, third));
  ASSERT_EQ(ring.Size(), 2U);
  EXPECT_EQ(ring.FellOut(), 1U);
  EXPECT_EQ(TBytes(ring.At(0).Bytes.begin(), ring.At(0).Bytes.end()), second);
  EXPECT_EQ(TBytes(ring.At(1).Bytes.begin(), ring.At(1).Bytes.end()), third);
}

TEST(TrafficRing, AFrameAsLargeAsTheArenaPushesOutAllOthers) {
  TTrafficRing ring(kOrigin, 100, kArena);
  const TLinkId link = ring.OpenLink(Rtu("ttyS0"));
  ring.Add(Event(link, 1, Numbered(1, 10)));
  const TBytes whole = Numbered(2, kArena);
  ring.Add(Event(link, 2, whole));
  ASSERT_EQ(ring.Size(), 1U);
  EXPECT_EQ(TBytes(ring.At(0).Bytes.begin(), ring.At(0).Bytes.end()), whole);
  ring.Add(Event(link, 3, {}));  // no bytes take no room
  // One byte needs room, so the frame that fills the arena goes. The empty frame is newer and
  // takes up nothing, so it stays as position 0.
  ring.Add(Event(link, 4, Numbered(4, 1)));
  ASSERT_EQ(ring.Size(), 2U);
  EXPECT_TRUE(ring.At(0).Bytes.empty());
  EXPECT_EQ(ring.At(1).Bytes.size(), 1U);
}

TEST(TrafficRing, ALongRunIsKeptInPieces) {
  TTrafficRing ring(kOrigin, 100, 4 * kArena);
  const TLinkId link = ring.OpenLink(Rtu("ttyS0"));
  // Two full pieces and 100 bytes more, hence three frames. The arena is four times the smallest,
  // so the pieces do not push one another out.
  const TBytes run = Numbered(7, 2 * TTrafficRing::kMaxFrameBytes + 100);
  ring.Add(Event(link, 5, run));
  ASSERT_EQ(ring.Size(), 3U);
  TBytes joined;
  for (std::size_t i = 0; i < ring.Size(); ++i) {
    const TFrameView piece = ring.At(i);
    EXPECT_EQ(piece.TimeUs, 5);
    EXPECT_EQ(piece.Outcome, TFrameOutcome::foDropped);
    joined.insert(joined.end(), piece.Bytes.begin(), piece.Bytes.end());
  }
  EXPECT_EQ(joined, run);
}

// Frames of random sizes into a small ring: it always holds the newest frames, whole and in
// order, within both bounds, and lets no more fall out than the bounds need.
TEST(TrafficRing, RandomLoadKeepsTheNewestFramesIntact) {
  constexpr std::size_t kMaxFrames = 50;
  TTrafficRing ring(kOrigin, kMaxFrames, kArena);
  const TLinkId link = ring.OpenLink(Rtu("ttyS0"));
  // A fixed seed makes the engine give the same numbers on each run, so a failure can be repeated.
  std::mt19937 random(20261220);
  // Includes 0, so empty frames are mixed in; 700 is the largest size and returns in the check on
  // lost room.
  std::uniform_int_distribution<std::size_t> size(0, 700);
  std::vector<TBytes> added;
  for (std::size_t n = 0; n < 5000; ++n) {
    added.push_back(Numbered(n, size(random)));
    ring.Add(Event(link, static_cast<std::int64_t>(n), added.back()));

    ASSERT_LE(ring.Size(), kMaxFrames);
    // A frame is either kept or counted as fallen out, which makes FellOut() + i the number of the
    // frame at position i.
    ASSERT_EQ(ring.FellOut() + ring.Size(), added.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < ring.Size(); ++i) {
      const TFrameView frame = ring.At(i);
      const std::size_t number = static_cast<std::size_t>(ring.FellOut() + i);
      ASSERT_EQ(frame.Seq, number);
      ASSERT_EQ(TBytes(frame.Bytes.begin(), frame.Bytes.end()), added[number]);
      kept += frame.Bytes.size();
    }
    ASSERT_LE(kept, kArena);
    // Room is lost only at the arena's end, less than one frame's worth.
    if (ring.Size() < kMaxFrames && ring.FellOut() > 0) {
      // The newest frame to fall out must have been in the way. In an arena of 3000 bytes, say,
      // 1700 kept and 600 last out would leave 700 free, so that frame could have stayed and the
      // check fails. Frames added since then only raise kept. At the frame bound the check is
      // skipped, as frames fall out there whatever their size.
      const std::size_t lastOut = added[static_cast<std::size_t>(ring.FellOut() - 1)].size();
      ASSERT_GT(kept + lastOut + 700, kArena) << "frame " << n;
    }
  }
}

TEST(TrafficRing, ClearForgetsFramesAndOlderLinks) {
  TTrafficRing ring(kOrigin, 2);
  const TLinkId first = ring.OpenLink(Rtu("first"));
  ring.Add(Event(first, 1, Numbered(1, 3)));
  const TLinkId second = ring.OpenLink(Rtu("second"));
  ring.Add(Event(second, 2, Numbered(2, 3)));
  ring.Add(Event(second, 3, Numbered(3, 3)));
  EXPECT_EQ(ring.FellOut(), 1U);
  // The first link's only frame fell out: the link went with it.
  EXPECT_EQ(ring.Link(first).Name, "");
  EXPECT_EQ(ring.Link(second).Name, "second");

  ring.Clear();
  EXPECT_EQ(ring.Size(), 0U);
  EXPECT_EQ(ring.FellOut(), 0U);
  EXPECT_EQ(ring.Link(second).Name, "second");  // the latest link stays for what comes next
  ring.Add(Event(second, 4, Numbered(4, 3)));
  // Clear starts the numbering again: the next frame is Seq 0, although three were added before.
  EXPECT_EQ(ring.At(0).Seq, 0U);
  EXPECT_EQ(ring.At(0).TimeUs, 4);
}

TEST(TrafficRing, ALinkStaysWhileAFrameOfItIsKept) {
  TTrafficRing ring(kOrigin, 10);
  const TLinkId first = ring.OpenLink(Rtu("first"));
  ring.Add(Event(first, 1, Numbered(1, 3)));
  const TLinkId second = ring.OpenLink(Rtu("second"));
  const TLinkId third = ring.OpenLink(Rtu("third"));
  EXPECT_EQ(ring.Link(first).Name, "first");
  // The second link has carried no frame and is no longer the latest, yet it is expected to stay
  // while the older first link still has a frame in the ring.
  EXPECT_EQ(ring.Link(second).Name, "second");
  EXPECT_EQ(ring.Link(third).Name, "third");
  // An id that was not opened gives a link with an empty name, not a failure.
  EXPECT_EQ(ring.Link(third + 1).Name, "");
}

}  // namespace
}  // namespace vorbel
