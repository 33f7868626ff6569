// The bounded record of the frames on the line: a ring of compact records whose bytes lie in one
// arena, with the links they went over. When the count or the bytes would pass their bound, the
// oldest frames fall out, and are counted. Used on the main thread only, as the queue is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>

#include "traffic/frame_event.h"
#include "traffic/line_frame.h"
#include "traffic/traffic_types.h"

namespace vorbel {

// A recorded frame as the ring gives it back; its bytes stay valid until the ring next changes.
struct TFrameView {
  std::uint64_t Seq = 0;  // counts every frame recorded since the ring was made or cleared
  std::int64_t TimeUs = 0;
  TFrameDirection Direction = TFrameDirection::fdOut;
  TFrameOutcome Outcome = TFrameOutcome::foSent;
  TLinkId Link = 0;
  std::optional<TReqPurpose> Purpose;
  TFrameKey Key;
  std::optional<std::int64_t> ResponseUs;
  std::span<const std::uint8_t> Bytes;
};

class TTrafficRing {
 public:
  // A million frames, as the monitor promises; the bytes of a million answers of 112 registers
  // over TCP (235 bytes) beside as many requests (12 bytes) are 124 MB, within the 128 MiB.
  static constexpr std::size_t kDefaultMaxFrames = 1'000'000;
  static constexpr std::size_t kDefaultMaxBytes = std::size_t{128} << 20;
  // The longest frame is an ASCII one of 513 characters; longer runs are dropped bytes, which are
  // kept in pieces of this size, so that one run cannot push out the whole ring at once.
  static constexpr std::size_t kMaxFrameBytes = 4096;

  // Both bounds are taken at least as 1 frame and kMaxFrameBytes. The memory is reserved at once
  // and filled as frames come: an idle ring costs no memory that is touched. The origin turns the
  // frames' times into dates.
  explicit TTrafficRing(TTimeOrigin origin = TTimeOrigin::Now(),
                        std::size_t maxFrames = kDefaultMaxFrames,
                        std::size_t maxBytes = kDefaultMaxBytes);
  TTrafficRing(const TTrafficRing&) = delete;
  TTrafficRing& operator=(const TTrafficRing&) = delete;

  // The id under which the frames of a newly opened link are recorded. A link is kept while a
  // recorded frame went over it, and the latest one always.
  TLinkId OpenLink(TLinkInfo info);
  // The link of a recorded frame or the latest one; an id never given reads as an empty TCP link.
  const TLinkInfo& Link(TLinkId id) const;

  // Records the frame, its bytes copied; a run of bytes longer than kMaxFrameBytes becomes as many
  // frames as it needs. The key is the frame's (PeekFrame), for a caller that has it already.
  void Add(const TFrameEvent& event);
  void Add(const TFrameEvent& event, const TFrameKey& key);
  // Forgets every frame and the count of those that fell out; the latest link stays.
  void Clear();

  const TTimeOrigin& Origin() const { return FOrigin; }
  std::size_t Size() const { return FCount; }
  std::size_t MaxFrames() const { return FMaxFrames; }
  std::size_t MaxBytes() const { return FMaxBytes; }
  // Frames pushed out by the bounds since the ring was made or cleared.
  std::uint64_t FellOut() const { return FFellOut; }
  // index 0 is the oldest frame kept; index < Size().
  TFrameView At(std::size_t index) const;

 private:
  // 32 bytes: a million records take 32 MB beside their bytes.
  struct TRecord {
    std::int64_t TimeUs;
    std::uint32_t ResponseUs;  // kNoResponse when none
    std::uint32_t Offset;      // where the bytes begin in the arena
    TLinkId Link;
    std::uint16_t Size;
    std::uint16_t TransId;
    std::uint8_t Device;
    std::uint8_t Function;
    std::uint8_t Purpose;  // a TReqPurpose, or kNoPurpose
    std::uint8_t Bits;     // direction, outcome and the flags below
    std::uint8_t Exception;
    bool HasException;
  };
  static_assert(sizeof(TRecord) == 32);
  static constexpr std::uint32_t kNoResponse = 0xFFFFFFFFU;
  static constexpr std::uint8_t kNoPurpose = 0xFF;

  struct TLinkEntry {
    TLinkInfo Info;
    std::uint64_t Frames = 0;  // recorded frames that went over it
  };

  void AddPiece(const TFrameEvent& event, const TFrameKey& key,
                std::span<const std::uint8_t> bytes);
  void DropOldest();
  void ForgetUnusedLinks();
  TLinkEntry* Entry(TLinkId id);
  const TRecord& Record(std::size_t index) const;

  TTimeOrigin FOrigin;
  std::size_t FMaxFrames;
  std::size_t FMaxBytes;
  std::unique_ptr<TRecord[]> FRecords;
  std::unique_ptr<std::uint8_t[]> FArena;
  std::size_t FHead = 0;  // the oldest record
  std::size_t FCount = 0;
  // Arena positions counted from its creation; position p lies at p % FMaxBytes. A frame that
  // would cross the end of the arena starts at the next lap, so that every frame's bytes are one
  // span; its record says so, and the room skipped is freed with the frame before it.
  std::uint64_t FBytesBegin = 0;  // the oldest frame's first byte
  std::uint64_t FBytesEnd = 0;    // after the newest frame's last byte
  std::uint64_t FFirstSeq = 0;
  std::uint64_t FFellOut = 0;
  std::deque<TLinkEntry> FLinks;
  TLinkId FFirstLink = 0;  // the id of FLinks.front()
};

}  // namespace vorbel
