// The framings a host link speaks: Modbus TCP, the serial framings carried in a TCP stream (as
// serial-to-Ethernet gateways and many devices offer them), and Modbus over UDP; what each asks
// of the queue, the socket and the cutting of what comes back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/unit_frame.h"
#include "links/socket.h"

namespace vorbel {

// In the order of the framing list of the window (FramingBox) and of its stored index.
enum class TLinkFraming : std::uint8_t { lfTcp = 0, lfRtuOverTcp, lfAsciiOverTcp, lfUdp };

// The command line's names of the framings, in their order.
inline constexpr std::array<std::string_view, 4> kLinkFramingNames{"tcp", "rtu-tcp", "ascii-tcp",
                                                                   "udp"};

// The framing of a list index; nothing selected, or an index outside the list, is Modbus TCP.
TLinkFraming LinkFramingOf(int index);

// How the received bytes are cut into answers.
enum class TStreamFraming : std::uint8_t {
  sfMbap,          // Modbus TCP headers in a byte stream
  sfMbapDatagram,  // one Modbus TCP frame in each datagram
  sfRtu,           // RTU frames in a byte stream: the serial answer rules
  sfAscii,         // ASCII packets in a byte stream
};

struct THostFraming {
  TFraming Queue;
  TSocketTransport Transport = TSocketTransport::stStream;
  TStreamFraming Stream = TStreamFraming::sfMbap;
};

// noCrc: the serial framings carry no check sum (the "CRC" box cleared). inFlight: the requests
// out at a time, 0 for the framing's own number (TFraming::InFlight).
THostFraming HostFraming(TLinkFraming framing, bool noCrc, std::int32_t inFlight);

}  // namespace vorbel
