/*
 * Builds each packet by appending bytes to a vector in wire order, with 16-bit and 32-bit fields
 * in big-endian. The TCP packet is made in two passes: the segment is completed first, because its
 * length and checksum need the whole payload, and the Ethernet and IP headers are then written to
 * a second vector that takes the segment last. Checksum fields are appended as zero and
 * overwritten in place once the bytes they cover exist. The other two packets need no checksum and
 * are written straight through. No state is kept between calls.
 */
#include "traffic/capture_packets.h"

namespace vorbel {

namespace {

constexpr std::array<std::uint8_t, 6> kMasterMac{0x02, 0, 0, 0, 0, 0x01};
constexpr std::array<std::uint8_t, 6> kDeviceMac{0x02, 0, 0, 0, 0, 0x02};
constexpr std::uint16_t kEtherTypeIpv4 = 0x0800;
constexpr std::uint16_t kEtherTypeIpv6 = 0x86DD;
constexpr std::uint16_t kEtherTypeLocalExperimental = 0x88B5;
constexpr std::uint8_t kProtocolTcp = 6;
constexpr std::uint8_t kTimeToLive = 64;
constexpr std::size_t kTcpHeaderBytes = 20;
constexpr std::uint8_t kTcpPshAck = 0x18;
constexpr std::uint16_t kTcpWindow = 0xFFFF;

// Exported PDU tags (Wireshark's exported_pdu.h): type and length, 16 bits each, big-endian.
constexpr std::uint16_t kTagEnd = 0;
constexpr std::uint16_t kTagDissectorName = 12;
constexpr std::uint16_t kTagPortType = 24;
constexpr std::uint16_t kTagSourcePort = 25;
constexpr std::uint16_t kTagDestinationPort = 26;
constexpr std::uint32_t kPortTypeTcp = 2;

void Put16(TBytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value & 0xFFU));
}

void Put32(TBytes& out, std::uint32_t value) {
  Put16(out, static_cast<std::uint16_t>(value >> 16));
  Put16(out, static_cast<std::uint16_t>(value & 0xFFFFU));
}

void PutBytes(TBytes& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Overwrites two bytes already appended, so at + 1 must be below the size of out; nothing here
// grows the vector.
void Set16(TBytes& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<std::uint8_t>(value >> 8);
  out[at + 1] = static_cast<std::uint8_t>(value & 0xFFU);
}

// The ones' complement sum of 16-bit words that IP and TCP check, before its final complement.
std::uint32_t SumWords(std::span<const std::uint8_t> bytes, std::uint32_t sum = 0) {
  // Carries gather in the upper 16 bits and are folded only in Checksum, which lets a sum be
  // passed on from one span to the next. Only the last span of such a chain may have an odd
  // length, since an odd byte is summed as a full word.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    sum += static_cast<std::uint32_t>((bytes[i] << 8) | bytes[i + 1]);
  // A trailing byte is the high half of a word padded with zero: 0xAB adds 0xAB00.
  if (bytes.size() % 2 != 0) sum += static_cast<std::uint32_t>(bytes.back() << 8);
  return sum;
}

std::uint16_t Checksum(std::uint32_t sum) {
  // One fold can carry again, hence the loop: 0x2FFFF gives 0x10001, then 0x0002, and the
  // complement returned is 0xFFFD.
  while ((sum >> 16) != 0)
    sum = (sum & 0xFFFFU) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum & 0xFFFFU);
}

void PutTag(TBytes& out, std::uint16_t type, std::span<const std::uint8_t> value) {
  // Rounds up to a multiple of four: 5 bytes become 8, 4 stay 4, and none stay 0. The tag's length
  // field holds the padded size, so a reader that skips by it lands on the next tag.
  const std::size_t padded = (value.size() + 3) / 4 * 4;
  Put16(out, type);
  Put16(out, static_cast<std::uint16_t>(padded));
  PutBytes(out, value);
  out.resize(out.size() + padded - value.size(), 0);
}

void PutTag32(TBytes& out, std::uint16_t type, std::uint32_t value) {
  TBytes bytes;
  Put32(bytes, value);
  PutTag(out, type, bytes);
}

void PutEthernetHeader(TBytes& packet, bool fromMaster, std::uint16_t etherType) {
  // Ethernet puts the destination address before the source.
  PutBytes(packet, fromMaster ? kDeviceMac : kMasterMac);
  PutBytes(packet, fromMaster ? kMasterMac : kDeviceMac);
  Put16(packet, etherType);
}

}  // namespace

TBytes EthernetDataPacket(bool fromMaster, std::span<const std::uint8_t> payload) {
  TBytes packet;
  PutEthernetHeader(packet, fromMaster, kEtherTypeLocalExperimental);
  PutBytes(packet, payload);
  return packet;
}

TBytes EthernetTcpPacket(const TTcpEnds& ends, const TTcpSegment& segment) {
  const std::size_t addressSize = ends.Ipv6 ? 16 : 4;
  const auto& source = segment.FromMaster ? ends.Master : ends.Device;
  const auto& destination = segment.FromMaster ? ends.Device : ends.Master;
  const std::span<const std::uint8_t> sourceAddress(source.data(), addressSize);
  const std::span<const std::uint8_t> destinationAddress(destination.data(), addressSize);

  TBytes tcp;
  Put16(tcp, segment.FromMaster ? ends.MasterPort : ends.DevicePort);
  Put16(tcp, segment.FromMaster ? ends.DevicePort : ends.MasterPort);
  Put32(tcp, segment.Seq);
  Put32(tcp, segment.Ack);
  // The upper four bits hold the header length in 32-bit words: 20 / 4 = 5 gives 0x50, a header
  // without options.
  tcp.push_back(static_cast<std::uint8_t>((kTcpHeaderBytes / 4) << 4));
  tcp.push_back(kTcpPshAck);
  Put16(tcp, kTcpWindow);
  Put16(tcp, 0);  // checksum, below
  Put16(tcp, 0);  // urgent pointer
  PutBytes(tcp, segment.Payload);
  // The pseudo header: both addresses, the protocol and the TCP length.
  std::uint32_t sum = SumWords(sourceAddress);
  sum = SumWords(destinationAddress, sum);
  // The length is added as two 16-bit halves, as in the IPv6 pseudo header; for IPv4 the upper
  // half is zero. Zero bytes of the pseudo header add nothing, so one sum serves both versions.
  sum += kProtocolTcp + static_cast<std::uint32_t>(tcp.size() & 0xFFFFU) +
         static_cast<std::uint32_t>(tcp.size() >> 16);
  // The checksum field starts at byte 16 and must still be zero while the segment is summed.
  Set16(tcp, 16, Checksum(SumWords(tcp, sum)));

  TBytes packet;
  PutEthernetHeader(packet, segment.FromMaster, ends.Ipv6 ? kEtherTypeIpv6 : kEtherTypeIpv4);
  const std::size_t ip = packet.size();
  if (ends.Ipv6) {
    Put32(packet, 0x60000000U);  // version 6, no traffic class, no flow label
    // IPv6 counts only what follows its header, while the IPv4 length below includes its own 20
    // bytes: a payload of 10 gives 30 here and 50 there.
    Put16(packet, static_cast<std::uint16_t>(tcp.size()));
    packet.push_back(kProtocolTcp);
    packet.push_back(kTimeToLive);
    PutBytes(packet, sourceAddress);
    PutBytes(packet, destinationAddress);
  } else {
    packet.push_back(0x45);  // version 4, a header of five words
    packet.push_back(0);
    Put16(packet, static_cast<std::uint16_t>(20 + tcp.size()));
    Put16(packet, segment.IpId);
    Put16(packet, 0x4000);  // don't fragment
    packet.push_back(kTimeToLive);
    packet.push_back(kProtocolTcp);
    Put16(packet, 0);  // checksum, below
    PutBytes(packet, sourceAddress);
    PutBytes(packet, destinationAddress);
    // Must run before the segment is appended: the subspan reaches to the end of the packet, and
    // the IPv4 checksum covers the header alone.
    Set16(packet, ip + 10, Checksum(SumWords(std::span(packet).subspan(ip))));
  }
  PutBytes(packet, tcp);
  return packet;
}

TBytes UpperPduPacket(std::string_view dissector, std::uint16_t sourcePort,
                      std::uint16_t destinationPort, std::span<const std::uint8_t> pdu) {
  TBytes packet;
  PutTag(packet, kTagDissectorName,
         std::span(reinterpret_cast<const std::uint8_t*>(dissector.data()), dissector.size()));
  PutTag32(packet, kTagPortType, kPortTypeTcp);
  PutTag32(packet, kTagSourcePort, sourcePort);
  PutTag32(packet, kTagDestinationPort, destinationPort);
  // The end tag has length 0, and the PDU starts directly after it.
  Put16(packet, kTagEnd);
  Put16(packet, 0);
  PutBytes(packet, pdu);
  return packet;
}

}  // namespace vorbel
