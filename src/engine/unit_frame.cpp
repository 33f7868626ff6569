#include "engine/unit_frame.h"

#include <algorithm>
#include <string>

#include "engine/unit_utils.h"

namespace vorbel {

namespace {

std::uint8_t HighByte(std::uint16_t value) {
  return static_cast<std::uint8_t>(value >> 8);
}
std::uint8_t LowByte(std::uint16_t value) {
  return static_cast<std::uint8_t>(value & 0xFFU);
}

TBytes BuildTcpFrame(TPack& pack) {
  // The 16-bit length field holds the length modulo 65536; the whole body is sent regardless.
  const auto length = static_cast<std::uint16_t>((pack.Addr.size() + pack.Pdu.size()) & 0xFFFFU);
  pack.Header[0] = HighByte(pack.TransId);
  pack.Header[1] = LowByte(pack.TransId);
  // The protocol id is 0 for Modbus; rewritten too so that the frame never depends on who filled
  // the record.
  pack.Header[2] = 0;
  pack.Header[3] = 0;
  pack.Header[4] = HighByte(length);
  pack.Header[5] = LowByte(length);

  TBytes frame(pack.Header.begin(), pack.Header.end());
  frame.insert(frame.end(), pack.Addr.begin(), pack.Addr.end());
  frame.insert(frame.end(), pack.Pdu.begin(), pack.Pdu.end());
  return frame;
}

}  // namespace

TBytes BuildFrame(TPack& pack, const TFraming& framing) {
  if (!framing.Serial) return BuildTcpFrame(pack);

  TBytes body = pack.Addr;
  body.insert(body.end(), pack.Pdu.begin(), pack.Pdu.end());
  if (framing.Ascii) {
    if (!framing.NoCRC) body.push_back(Lrc(body));
    // Appended rather than ":" + ...: g++ 12 at -O3 warns falsely (-Wrestrict) on the latter.
    std::string text = ":";
    text += HexDump(body, THexStyle::Packed);
    text += "\r\n";
    return TBytes(text.begin(), text.end());
  }
  if (!framing.NoCRC) {
    const std::uint16_t crc = Crc16(body);
    body.push_back(LowByte(crc));
    body.push_back(HighByte(crc));
  }
  return body;
}

std::optional<TTcpAnswer> UnwrapTcpAnswer(std::span<const std::uint8_t> frame) {
  if (frame.size() < kTcpHeaderSize) return std::nullopt;
  TTcpAnswer answer;
  answer.TransId = static_cast<std::uint16_t>((frame[0] << 8) | frame[1]);
  const std::size_t announced = static_cast<std::size_t>((frame[4] << 8) | frame[5]);
  const std::size_t length = std::min(announced, frame.size() - kTcpHeaderSize);
  answer.Body = frame.subspan(kTcpHeaderSize, length);
  return answer;
}

}  // namespace vorbel
