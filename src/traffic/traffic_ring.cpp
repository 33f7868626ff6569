/*
 * Keeps the latest frames in two fixed circular buffers: records, and an arena of bytes that the
 * records point into. Add cuts an event into pieces, AddPiece drops the oldest records until the
 * piece fits and copies it, and At builds a view from a record. FBytesBegin and FBytesEnd count on
 * without wrapping and are taken modulo FMaxBytes only to find a place in the arena; their
 * difference is the space in use, skipped ends included. Each link counts its records, so that it
 * can be forgotten once they are gone.
 */
#include "traffic/traffic_ring.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vorbel {

namespace {

// TRecord::Bits: the direction in bit 0, the outcome in bits 1 to 3, then the flags.
constexpr std::uint8_t kDirectionBit = 0x01;
// Incoming, outcome 2 and a device give 01h + 04h + 10h = 15h.
constexpr int kOutcomeShift = 1;
constexpr std::uint8_t kOutcomeMask = 0x07;
constexpr std::uint8_t kHasDevice = 0x10;
constexpr std::uint8_t kHasFunction = 0x20;
constexpr std::uint8_t kHasTransId = 0x40;
constexpr std::uint8_t kNextLap = 0x80;  // the bytes start at the next lap of the arena

const TLinkInfo kUnknownLink{};

}  // namespace

// The limits keep the modulo divisors above zero, let the largest piece fit into the arena and let
// an offset fit into 32 bits.
TTrafficRing::TTrafficRing(TTimeOrigin origin, std::size_t maxFrames, std::size_t maxBytes)
    : FOrigin(origin),
      FMaxFrames(std::max<std::size_t>(maxFrames, 1)),
      FMaxBytes(std::clamp<std::size_t>(maxBytes, kMaxFrameBytes,
                                        std::numeric_limits<std::uint32_t>::max())),
      // Default-initialised: new[] of a plain type leaves the pages untouched until written.
      FRecords(new TRecord[FMaxFrames]),
      FArena(new std::uint8_t[FMaxBytes]) {}

TLinkId TTrafficRing::OpenLink(TLinkInfo info) {
  FLinks.push_back(TLinkEntry{std::move(info), 0});
  const auto id = static_cast<TLinkId>(FFirstLink + FLinks.size() - 1);
  ForgetUnusedLinks();
  return id;
}

const TLinkInfo& TTrafficRing::Link(TLinkId id) const {
  // An id already forgotten lies below FFirstLink and wraps to a huge offset, so one comparison
  // rejects it along with ids not yet given out.
  const TLinkId offset = id - FFirstLink;
  return offset < FLinks.size() ? FLinks[offset].Info : kUnknownLink;
}

TTrafficRing::TLinkEntry* TTrafficRing::Entry(TLinkId id) {
  const TLinkId offset = id - FFirstLink;
  return offset < FLinks.size() ? &FLinks[offset] : nullptr;
}

void TTrafficRing::Add(const TFrameEvent& event) {
  const TLinkInfo& link = Link(event.Link);
  Add(event, PeekFrame(TFrameShape{link.Kind, link.NoCheckSum, event.Direction}, event.Bytes));
}

void TTrafficRing::Add(const TFrameEvent& event, const TFrameKey& key) {
  std::span<const std::uint8_t> rest = event.Bytes;
  // Runs at least once, so an event without bytes still gets a record. Each piece of a long one
  // repeats its time, key and outcome.
  do {
    const std::size_t size = std::min(rest.size(), kMaxFrameBytes);
    AddPiece(event, key, rest.first(size));
    rest = rest.subspan(size);
  } while (!rest.empty());
}

void TTrafficRing::AddPiece(const TFrameEvent& event, const TFrameKey& key,
                            std::span<const std::uint8_t> bytes) {
  if (FCount == FMaxFrames) DropOldest();
  std::uint64_t begin = FBytesEnd;
  // A piece is never split at the arena's end, because At returns one continuous span. With an
  // arena of 1000, 20 bytes at 2990 would reach 1010, so they start at 3000, offset 0.
  const bool nextLap = begin % FMaxBytes + bytes.size() > FMaxBytes;
  if (nextLap) begin += FMaxBytes - begin % FMaxBytes;
  while (FCount > 0 && begin + bytes.size() - FBytesBegin > FMaxBytes)
    DropOldest();
  // DropOldest adds sizes to FBytesBegin, so it has to be the exact start of the oldest record,
  // past any skipped end.
  if (FCount == 0) FBytesBegin = begin;
  const auto offset = static_cast<std::uint32_t>(begin % FMaxBytes);
  // The data of an empty span may be null, which memcpy must not get even for zero bytes.
  if (!bytes.empty()) std::memcpy(&FArena[offset], bytes.data(), bytes.size());
  FBytesEnd = begin + bytes.size();

  std::uint8_t bits = event.Direction == TFrameDirection::fdIn ? kDirectionBit : 0;
  bits |= static_cast<std::uint8_t>((static_cast<std::uint8_t>(event.Outcome) & kOutcomeMask)
                                    << kOutcomeShift);
  if (key.Device) bits |= kHasDevice;
  if (key.Function) bits |= kHasFunction;
  if (key.TransId) bits |= kHasTransId;
  if (nextLap) bits |= kNextLap;
  std::uint32_t response = kNoResponse;
  // kNoResponse marks a missing time, so longer times are held one below it and negative ones
  // become 0.
  if (event.ResponseUs)
    response = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(*event.ResponseUs, 0, std::int64_t{kNoResponse} - 1));

  // The slot after the newest, free since a full ring dropped its oldest above. Absent key fields
  // are stored as 0 and told from a real 0 by their flags; Bits has no bit left for the exception,
  // hence HasException.
  FRecords[(FHead + FCount) % FMaxFrames] = TRecord{
      .TimeUs = event.TimeUs,
      .ResponseUs = response,
      .Offset = offset,
      .Link = event.Link,
      .Size = static_cast<std::uint16_t>(bytes.size()),
      .TransId = key.TransId.value_or(0),
      .Device = key.Device.value_or(0),
      .Function = key.Function.value_or(0),
      .Purpose = event.Purpose ? static_cast<std::uint8_t>(*event.Purpose) : kNoPurpose,
      .Bits = bits,
      .Exception = key.Exception.value_or(0),
      .HasException = key.Exception.has_value(),
  };
  ++FCount;
  if (TLinkEntry* entry = Entry(event.Link)) ++entry->Frames;
}

void TTrafficRing::DropOldest() {
  // The slot is not cleared, so the reference still gives the size after FHead has moved on.
  const TRecord& oldest = FRecords[FHead];
  if (TLinkEntry* entry = Entry(oldest.Link)) --entry->Frames;
  FHead = (FHead + 1) % FMaxFrames;
  --FCount;
  // Moves with the indexes, so a frame keeps its Seq while older ones fall out.
  ++FFirstSeq;
  ++FFellOut;
  FBytesBegin += oldest.Size;
  // The next record began a new lap, so the end skipped before it is released too: from 2990 to
  // 3000 in an arena of 1000.
  if (FCount > 0 && (FRecords[FHead].Bits & kNextLap) != 0)
    FBytesBegin += FMaxBytes - FBytesBegin % FMaxBytes;
  if (FCount == 0) FBytesBegin = FBytesEnd;
  ForgetUnusedLinks();
}

void TTrafficRing::ForgetUnusedLinks() {
  // A link's id is its position, so links go from the front only, and an unused one waits behind
  // one with frames. The newest stays, as its frames may still come.
  while (FLinks.size() > 1 && FLinks.front().Frames == 0) {
    FLinks.pop_front();
    ++FFirstLink;
  }
}

void TTrafficRing::Clear() {
  FHead = 0;
  FCount = 0;
  // The arena is not rewound; writing goes on from FBytesEnd.
  FBytesBegin = FBytesEnd;
  FFirstSeq = 0;
  FFellOut = 0;
  for (TLinkEntry& entry : FLinks)
    entry.Frames = 0;
  ForgetUnusedLinks();
}

// Index 0 is the oldest record; the caller keeps the index below the count.
const TTrafficRing::TRecord& TTrafficRing::Record(std::size_t index) const {
  return FRecords[(FHead + index) % FMaxFrames];
}

TFrameView TTrafficRing::At(std::size_t index) const {
  const TRecord& record = Record(index);
  TFrameView view;
  view.Seq = FFirstSeq + index;
  view.TimeUs = record.TimeUs;
  view.Direction =
      (record.Bits & kDirectionBit) != 0 ? TFrameDirection::fdIn : TFrameDirection::fdOut;
  view.Outcome = static_cast<TFrameOutcome>((record.Bits >> kOutcomeShift) & kOutcomeMask);
  view.Link = record.Link;
  if (record.Purpose != kNoPurpose) view.Purpose = static_cast<TReqPurpose>(record.Purpose);
  if ((record.Bits & kHasDevice) != 0) view.Key.Device = record.Device;
  if ((record.Bits & kHasFunction) != 0) view.Key.Function = record.Function;
  if ((record.Bits & kHasTransId) != 0) view.Key.TransId = record.TransId;
  if (record.HasException) view.Key.Exception = record.Exception;
  if (record.ResponseUs != kNoResponse) view.ResponseUs = record.ResponseUs;
  // Points into the arena, so the bytes hold only until later frames overwrite them.
  view.Bytes = std::span<const std::uint8_t>(&FArena[record.Offset], record.Size);
  return view;
}

}  // namespace vorbel
