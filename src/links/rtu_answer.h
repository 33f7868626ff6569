// Finding an RTU answer in the bytes received since a request went out: the answer's length
// follows from its function code and byte count, and its CRC must match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/unit_types.h"

namespace vorbel {

// The length of an RTU answer at the start of the bytes, CRC included, as its function code and
// byte count give it; nothing for the codes whose length the answer itself does not tell, and
// while the byte count has not come in.
std::optional<std::size_t> RtuAnswerLength(std::span<const std::uint8_t> bytes);

struct TRtuAnswerSpan {
  std::size_t Start = 0;
  std::size_t Length = 0;  // CRC included
  bool operator==(const TRtuAnswerSpan&) const = default;
};

// The first answer in the buffer whose CRC matches:
// - at the start, the answer as long as its function says; and the whole buffer, once it is at
//   least that long, for the functions that do not say and for a device that sends more than its
//   byte count says;
// - at the start, from another device than the request's, the short frame of an address, a write
//   function (05h, 06h, 0Fh, 10h) and the CRC: a device that asks for the request to be sent
//   again (05h) says no more. The request's own device still answers a write in full;
// - further on, behind noise or the tail of a stray frame, an answer from the request's device
//   with the request's function (or its exception), of a function that says its length: noise
//   holds a frame with a matching CRC somewhere once in tens of thousands of answers, and only
//   one that is the request's own could be its answer.
// Bytes behind the answer are noise. request is the frame sent, address first. tested is the
// buffer's size at the previous search: answers that ended within it were tried then, and are not
// tried again, so that a buffer that grows a byte at a time costs little.
std::optional<TRtuAnswerSpan> FindRtuAnswer(const TBytes& buffer, std::size_t tested,
                                            std::span<const std::uint8_t> request);

}  // namespace vorbel
