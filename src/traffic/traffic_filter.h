// Which recorded frames the monitor shows: by device, purpose, function and outcome, and frames
// whose bytes hold a run of bytes the operator looks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/unit_types.h"
#include "traffic/traffic_ring.h"
#include "traffic/traffic_types.h"

namespace vorbel {

struct TTrafficFilter {
  // A bit per TReqPurpose value, and kNoPurposeBit for frames that belong to no request.
  static constexpr std::uint16_t kNoPurposeBit = 0x0080;
  static constexpr std::uint16_t kAllPurposes = 0x00FF;
  static constexpr std::uint16_t kAllOutcomes = (1U << kFrameOutcomeCount) - 1;
  static std::uint16_t PurposeBit(std::optional<TReqPurpose> purpose);
  static std::uint16_t OutcomeBit(TFrameOutcome outcome);

  std::optional<std::uint8_t> Device;
  // A function code; its exception replies (the code with 80h) match it too.
  std::optional<std::uint8_t> Function;
  std::uint16_t Purposes = kAllPurposes;
  std::uint16_t Outcomes = kAllOutcomes;
  // Bytes that follow one another in the frame as it stood on the line, or, for an ASCII frame,
  // in the bytes its characters stand for. Empty matches every frame.
  TBytes Contains;

  bool Matches(const TFrameView& frame, const TLinkInfo& link) const;
};

// The first frame at index from or after it that the filter lets through.
std::optional<std::size_t> FindNext(const TTrafficRing& ring, const TTrafficFilter& filter,
                                    std::size_t from);
// The last frame at index from or before it that the filter lets through.
std::optional<std::size_t> FindPrevious(const TTrafficRing& ring, const TTrafficFilter& filter,
                                        std::size_t from);

}  // namespace vorbel
