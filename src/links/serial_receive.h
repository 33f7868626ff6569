// What the serial I/O thread makes of each chunk of received bytes, as one step on its receive
// buffer: the answer the chunk completes in the line's framing, a bad ASCII packet to report, and
// the caption's mark of a silence inside an RTU answer. The thread keeps the lock, its transfer
// state and the time stamps; the rules are here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/unit_types.h"

namespace vorbel {

// The longest frame of each framing, as the serial line's rules give them: RTU 256 bytes
// (address, a PDU of 253, CRC), ASCII 513 characters.
inline constexpr std::size_t kLongestRtuFrame = 256;
inline constexpr std::size_t kLongestAsciiFrame = 513;

inline constexpr std::size_t LongestSerialFrame(bool ascii) {
  return ascii ? kLongestAsciiFrame : kLongestRtuFrame;
}

// What the thread knows as a chunk comes in.
struct TChunkContext {
  bool Ascii = false;    // Modbus ASCII framing instead of RTU
  bool NoCheck = false;  // the check sum of received frames is not verified
  // The line had been silent for longer than an RTU answer's silence (SilenceOver) when the chunk
  // came; false when no bytes came since the request went out.
  bool SilenceBefore = false;
  // A request is out and its answer awaited. Otherwise a frame that completes is taken all the
  // same, and the buffer keeps no more than the longest frame.
  bool Awaiting = false;
  std::span<const std::uint8_t> Request;  // the frame sent last, address first
};

struct TSerialReceipt {
  std::optional<TBytes> Frame;  // an answer for the queue: at most one per chunk
  // ASCII: the decoded bytes of a complete packet that is not good, for the "Invalid packet" line.
  std::optional<TBytes> InvalidPacket;
  // RTU, with the check or without: a silence longer than an answer's came before the chunk.
  bool SilenceMark = false;
  bool operator==(const TSerialReceipt&) const = default;
};

// Appends the chunk to the buffer and applies the framing's rule:
// - RTU without check sum: a silence before the chunk ended the answer in the buffer
//   (SilentRtuAnswer); the chunk begins the next, and a remnant of two bytes or fewer is dropped;
// - RTU with check sum: the answer that the chunk completes (FindRtuAnswer, behind the bytes
//   searched before) leaves the buffer with the noise around it, so that a frame after it is
//   recognised on its own;
// - ASCII: the characters before the packet's ":" are dropped, and without a ":" all stay for the
//   time-out line; a complete packet, good or not, leaves the buffer up to its line end, and the
//   bytes behind it wait for the next chunk.
// Then, with no answer awaited (none was, or one has just come), the oldest bytes beyond the
// longest frame are dropped: noise on an idle line grows neither the buffer nor the search.
TSerialReceipt ReceiveChunk(TBytes& buffer, std::span<const std::uint8_t> chunk,
                            const TChunkContext& context);

}  // namespace vorbel
