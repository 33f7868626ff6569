// The serial answer rules applied to a TCP stream that carries RTU or ASCII frames: the frames a
// read completes, cut off the front of the bytes received, with the bytes behind them kept for
// the next answer, since a stream may bring several answers, or one in pieces.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/unit_types.h"

namespace vorbel {

struct TStreamAnswers {
  // The answers for the queue, in stream order: RTU without its CRC, ASCII decoded with its LRC.
  std::vector<TBytes> Frames;
  // ASCII: the decoded bytes of each complete packet that is not good.
  std::vector<TBytes> InvalidPackets;
  // Bytes that begin no answer: ASCII characters before a ":", and the oldest RTU bytes beyond
  // the longest frame, which no answer can reach back to.
  TBytes Noise;
};

// Cuts what the buffer holds (the bytes received so far, the read just appended):
// - RTU with check sum: each answer that FindRtuAnswer finds, with the bytes before it; request
//   is the frame sent last, address first;
// - ASCII: each complete packet, good or not, and the noise before its ":";
// - RTU without check sum: nothing; only a silence ends such an answer (SilentRtuAnswer).
// What is left waits for more bytes.
TStreamAnswers CutStreamAnswers(TBytes& buffer, bool ascii, bool noCheck,
                                std::span<const std::uint8_t> request);

}  // namespace vorbel
