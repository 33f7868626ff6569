/*
 * Decides whether a frame passes the filter and searches the ring with that test in either
 * direction. Matches compares the decoded key and the masks first and leaves the byte search for
 * last. Both searches include the index they start from and do not wrap, so stepping on means
 * passing the neighbouring index.
 */
#include "traffic/traffic_filter.h"

#include <algorithm>

namespace vorbel {

namespace {

constexpr std::uint8_t kExceptionFlag = 0x80;

bool Holds(std::span<const std::uint8_t> bytes, const TBytes& run) {
  return std::search(bytes.begin(), bytes.end(), run.begin(), run.end()) != bytes.end();
}

}  // namespace

std::uint16_t TTrafficFilter::PurposeBit(std::optional<TReqPurpose> purpose) {
  // The purposes have to stay below 7, since 7 would give the bit of kNoPurposeBit.
  return purpose ? static_cast<std::uint16_t>(1U << static_cast<unsigned>(*purpose))
                 : kNoPurposeBit;
}

std::uint16_t TTrafficFilter::OutcomeBit(TFrameOutcome outcome) {
  return static_cast<std::uint16_t>(1U << static_cast<unsigned>(outcome));
}

bool TTrafficFilter::Matches(const TFrameView& frame, const TLinkInfo& link) const {
  // A frame without a device fails here too, as an empty optional differs from a set one.
  if (Device && frame.Key.Device != Device) return false;
  if (Function) {
    if (!frame.Key.Function) return false;
    // The flag is cleared in the frame's code only: 83h passes a filter for 03h, so Function has
    // to be given without it.
    if ((*frame.Key.Function & ~kExceptionFlag) != *Function) return false;
  }
  if ((Purposes & PurposeBit(frame.Purpose)) == 0) return false;
  if ((Outcomes & OutcomeBit(frame.Outcome)) == 0) return false;
  if (Contains.empty() || Holds(frame.Bytes, Contains)) return true;
  if (link.Kind != TLinkKind::lkAscii) return false;
  // Every pair the characters hold, the LRC among them.
  return Holds(FrameBody(TFrameShape{link.Kind, true, frame.Direction}, frame.Bytes), Contains);
}

std::optional<std::size_t> FindNext(const TTrafficRing& ring, const TTrafficFilter& filter,
                                    std::size_t from) {
  for (std::size_t i = from; i < ring.Size(); ++i) {
    const TFrameView frame = ring.At(i);
    if (filter.Matches(frame, ring.Link(frame.Link))) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> FindPrevious(const TTrafficRing& ring, const TTrafficFilter& filter,
                                        std::size_t from) {
  if (ring.Size() == 0) return std::nullopt;
  // i starts one above the index to test, so the loop ends after 0 without wrapping: from 9 in a
  // ring of 5 tests 4 down to 0.
  for (std::size_t i = std::min(from, ring.Size() - 1) + 1; i-- > 0;) {
    const TFrameView frame = ring.At(i);
    if (filter.Matches(frame, ring.Link(frame.Link))) return i;
  }
  return std::nullopt;
}

}  // namespace vorbel
