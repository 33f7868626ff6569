// What the queue and the links report of each frame on the line: everything the monitor keeps
// of it. It uses only the engine's types, so that the reporting side needs nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/unit_types.h"
#include "traffic/traffic_types.h"

namespace vorbel {

// A link as the monitor numbers it (TTrafficRing::OpenLink).
using TLinkId = std::uint32_t;

struct TFrameEvent {
  // Steady-clock microseconds (TTimeOrigin::SteadyNowUs): when a frame was written, when the last
  // byte of a received one came, when a request was given up.
  std::int64_t TimeUs = 0;
  TFrameDirection Direction = TFrameDirection::fdOut;
  TFrameOutcome Outcome = TFrameOutcome::foSent;
  TLinkId Link = 0;
  // The purpose of the request the frame belongs to; none for a frame that answers no request
  // and for dropped bytes.
  std::optional<TReqPurpose> Purpose;
  // The bytes as they stood on the line: the MBAP header, the CRC, the ASCII ":" and line end
  // included. A time-out has the bytes of the request's latest transmission.
  std::span<const std::uint8_t> Bytes;
  // An answer: microseconds since its request's latest transmission.
  std::optional<std::int64_t> ResponseUs;
};

}  // namespace vorbel
