// The bytes a request goes out as in each of the three framings (Modbus RTU, Modbus ASCII on a
// serial line, Modbus TCP), and the unwrapping of a TCP answer for the answer handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/unit_types.h"

namespace vorbel {

// The queue's link flags. Serial: RTU or ASCII frames, on a serial line or carried in a TCP
// stream, each answer taken for the oldest request in flight; otherwise Modbus TCP frames,
// matched by transaction id. Ascii and NoCRC matter only for the serial framings; Modbus TCP has
// no check sum.
struct TFraming {
  bool Serial = false;
  bool Ascii = false;
  bool NoCRC = false;
  // Requests out at a time. 0 is the framing's own number: one for the serial framings, whose
  // answers carry no transaction id, and no limit for Modbus TCP, which pipelines.
  std::int32_t InFlight = 0;
};

// The header every Modbus TCP frame starts with: transaction id, protocol id (0) and the length
// of what follows, two bytes each, high byte first.
inline constexpr std::size_t kTcpHeaderSize = 6;

// The frame of the request as it goes on the line. On TCP it first writes the request's TransId
// and the length of Addr plus Pdu (modulo 65536) into its Header; a retransmission therefore
// calls it again after the queue has given the request a new id.
TBytes BuildFrame(TPack& pack, const TFraming& framing);

struct TTcpAnswer {
  std::uint16_t TransId = 0;
  // Unit identifier, function code and data: a view into the frame, valid while it is.
  std::span<const std::uint8_t> Body;
};

// A whole received TCP frame split into its transaction id and the body after the header: as
// many bytes as the length field announces, or fewer when the frame ends sooner. The protocol id
// is not looked at. Nothing for a frame shorter than its header.
std::optional<TTcpAnswer> UnwrapTcpAnswer(std::span<const std::uint8_t> frame);
// The body would outlive a temporary frame.
std::optional<TTcpAnswer> UnwrapTcpAnswer(TBytes&& frame) = delete;

}  // namespace vorbel
