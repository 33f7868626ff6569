// A frame as it stood on the line, taken apart in its framing: the TCP header's transaction id,
// and the body (device address, function code and data) without the header, the check sum or
// the ASCII characters. The same rules as the links' for what the body is:
//   - TCP: the bytes after the 6-byte header, as many as its length field says, or fewer;
//   - RTU: the bytes before the two CRC bytes; a request sent with the check sum off has none;
//   - ASCII: the hexadecimal pairs between the ":" and the line end (a pair that is not
//     hexadecimal is skipped, as the links read them), without the LRC byte unless the check
//     sum is off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/unit_types.h"
#include "traffic/traffic_types.h"

namespace vorbel {

struct TFrameShape {
  TLinkKind Kind = TLinkKind::lkTcp;
  bool NoCheckSum = false;
  TFrameDirection Direction = TFrameDirection::fdOut;
};

struct TFrameKey {
  std::optional<std::uint8_t> Device;    // the body's first byte
  std::optional<std::uint8_t> Function;  // its second, the exception flag 80h included
  // An exception reply's code: the byte after a function code with the flag 80h.
  std::optional<std::uint8_t> Exception;
  std::optional<std::uint16_t> TransId;  // TCP: the header's first two bytes
};

// The key without taking the bytes apart: no allocation, so that recording a frame stays cheap.
TFrameKey PeekFrame(const TFrameShape& shape, std::span<const std::uint8_t> bytes);

TBytes FrameBody(const TFrameShape& shape, std::span<const std::uint8_t> bytes);

// The RTU frame of a body: the body followed by its CRC-16, low byte first.
TBytes RtuFrameOf(std::span<const std::uint8_t> body);

}  // namespace vorbel
