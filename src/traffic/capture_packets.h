// The packets that carry recorded frames in a capture: a Modbus/TCP frame as the payload of a
// synthesized Ethernet, IPv4 or IPv6, and TCP packet (checksums computed), and a serial frame as
// one of Wireshark's exported PDUs, addressed to the dissector that reads it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/unit_types.h"

namespace vorbel {

// The two ends of a TCP connection as the capture writes them.
struct TTcpEnds {
  bool Ipv6 = false;
  std::array<std::uint8_t, 16> Master{};  // IPv4 in the first 4 bytes
  std::array<std::uint8_t, 16> Device{};
  std::uint16_t MasterPort = 0;
  std::uint16_t DevicePort = 0;
};

struct TTcpSegment {
  bool FromMaster = true;
  std::uint32_t Seq = 0;
  std::uint32_t Ack = 0;
  std::uint16_t IpId = 0;  // IPv4's identification
  std::span<const std::uint8_t> Payload;
};

// The whole Ethernet frame: the program at 02:00:00:00:00:01, the device at 02:00:00:00:00:02
// (locally administered addresses), IP with TTL 64, TCP with PSH and ACK.
TBytes EthernetTcpPacket(const TTcpEnds& ends, const TTcpSegment& segment);

// Bytes outside the TCP stream, in an Ethernet frame of the local experimental EtherType 88B5h:
// bytes the link dropped, which in the stream would make TCP's reassembly take the frames after
// them for the rest of a frame whose header they began.
TBytes EthernetDataPacket(bool fromMaster, std::span<const std::uint8_t> payload);

// The exported PDU: the dissector's name, TCP ports that tell a request from an answer (the
// dissector tracks the requests of its conversation by them), then the PDU.
TBytes UpperPduPacket(std::string_view dissector, std::uint16_t sourcePort,
                      std::uint16_t destinationPort, std::span<const std::uint8_t> pdu);

}  // namespace vorbel
