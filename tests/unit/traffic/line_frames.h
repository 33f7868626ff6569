// Frames as they stand on each line, made from a body (device address, function code, data), for
// the traffic tests.
#pragma once

#include <cstdint>
#include <string>

#include "engine/unit_types.h"
#include "engine/unit_utils.h"
#include "traffic/line_frame.h"

namespace vorbel::test {

// The MBAP header (transaction id, protocol 0, the body's length) and the body.
inline TBytes TcpFrame(std::uint16_t transId, const TBytes& body) {
  TBytes frame{static_cast<std::uint8_t>(transId >> 8),
               static_cast<std::uint8_t>(transId & 0xFF),
               0,
               0,
               static_cast<std::uint8_t>(body.size() >> 8),
               static_cast<std::uint8_t>(body.size() & 0xFF)};
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

inline TBytes RtuFrame(const TBytes& body) {
  return RtuFrameOf(body);
}

// ":" + the body and its LRC in hexadecimal + CR LF.
inline TBytes AsciiFrame(const TBytes& body) {
  TBytes withLrc = body;
  withLrc.push_back(Lrc(body));
  const std::string text = ":" + HexDump(withLrc, THexStyle::Packed) + "\r\n";
  return TBytes(text.begin(), text.end());
}

inline TBytes Chars(const std::string& text) {
  return TBytes(text.begin(), text.end());
}

}  // namespace vorbel::test
