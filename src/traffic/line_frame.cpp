#include "traffic/line_frame.h"

#include <algorithm>
#include <array>

#include "engine/unit_frame.h"
#include "engine/unit_utils.h"

namespace vorbel {

namespace {

constexpr std::size_t kCrcSize = 2;
constexpr std::uint8_t kExceptionFlag = 0x80;

// The key of a body whose first bytes are these, size the body's length.
TFrameKey KeyOf(std::span<const std::uint8_t> first, std::size_t size) {
  TFrameKey key;
  if (size >= 1) key.Device = first[0];
  if (size >= 2) key.Function = first[1];
  if (size >= 3 && first[1] >= kExceptionFlag) key.Exception = first[2];
  return key;
}

// The characters of an ASCII frame between its ":" and its line end (or the end of the bytes);
// nothing without a ":".
std::span<const std::uint8_t> AsciiText(std::span<const std::uint8_t> bytes) {
  const auto colon = std::find(bytes.begin(), bytes.end(), std::uint8_t{':'});
  if (colon == bytes.end()) return {};
  const auto start = colon + 1;
  auto end = start;
  while (end != bytes.end() && !(*end == '\r' && end + 1 != bytes.end() && end[1] == '\n'))
    ++end;
  return {start, end};
}

// Calls take(byte) for each hexadecimal pair of the text, in order.
template <typename TTake>
void ForEachHexPair(std::span<const std::uint8_t> text, TTake take) {
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const int high = HexDigitValue(static_cast<char>(text[i]));
    const int low = HexDigitValue(static_cast<char>(text[i + 1]));
    if (high >= 0 && low >= 0) take(static_cast<std::uint8_t>(high * 16 + low));
  }
}

// Where the body lies in the bytes of a TCP or RTU frame.
std::span<const std::uint8_t> BinaryBody(const TFrameShape& shape,
                                         std::span<const std::uint8_t> bytes) {
  if (shape.Kind == TLinkKind::lkTcp) {
    if (bytes.size() < kTcpHeaderSize) return {};
    const std::size_t announced = static_cast<std::size_t>((bytes[4] << 8) | bytes[5]);
    return bytes.subspan(kTcpHeaderSize, std::min(announced, bytes.size() - kTcpHeaderSize));
  }
  const bool crcOnTheLine = !(shape.NoCheckSum && shape.Direction == TFrameDirection::fdOut);
  if (!crcOnTheLine) return bytes;
  return bytes.size() <= kCrcSize ? std::span<const std::uint8_t>{}
                                  : bytes.first(bytes.size() - kCrcSize);
}

}  // namespace

TFrameKey PeekFrame(const TFrameShape& shape, std::span<const std::uint8_t> bytes) {
  if (shape.Kind != TLinkKind::lkAscii) {
    const auto body = BinaryBody(shape, bytes);
    TFrameKey key = KeyOf(body, body.size());
    if (shape.Kind == TLinkKind::lkTcp && bytes.size() >= 2)
      key.TransId = static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
    return key;
  }
  // Only the first three bytes are kept, and the pairs counted, to tell the LRC from the rest.
  std::array<std::uint8_t, 3> first{};
  std::size_t pairs = 0;
  ForEachHexPair(AsciiText(bytes), [&](std::uint8_t b) {
    if (pairs < first.size()) first[pairs] = b;
    ++pairs;
  });
  return KeyOf(first, shape.NoCheckSum || pairs == 0 ? pairs : pairs - 1);
}

TBytes FrameBody(const TFrameShape& shape, std::span<const std::uint8_t> bytes) {
  if (shape.Kind != TLinkKind::lkAscii) {
    const auto body = BinaryBody(shape, bytes);
    return TBytes(body.begin(), body.end());
  }
  TBytes body;
  ForEachHexPair(AsciiText(bytes), [&](std::uint8_t b) { body.push_back(b); });
  if (!shape.NoCheckSum && !body.empty()) body.pop_back();
  return body;
}

TBytes RtuFrameOf(std::span<const std::uint8_t> body) {
  TBytes frame(body.begin(), body.end());
  const std::uint16_t crc = Crc16(body);
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFFU));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  return frame;
}

}  // namespace vorbel
