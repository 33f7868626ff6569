/*
 * Writes recorded frames as pcapng packets. Begin puts the section header first; Append then looks
 * up the frame's link through State, which writes the link's interface block at first use, builds
 * a packet in the form that suits the link and the outcome, and appends it with a comment.
 * Interfaces are numbered in the order their blocks are written, the number packets refer to them
 * by. The link states belong to one output, so a writer must not go on into a second capture: its
 * interface blocks would be missing there.
 */
#include "traffic/pcapng_writer.h"

#include <algorithm>

#include "engine/unit_utils.h"
#include "traffic/frame_summary.h"
#include "traffic/line_frame.h"
#include "traffic/pcapng_blocks.h"
#include "traffic/traffic_text.h"

namespace vorbel {

namespace {

constexpr std::string_view kApplication = "Vorbel";
constexpr std::string_view kRtuDissector = "mbrtu";
constexpr std::string_view kDataDissector = "data";
// A program's port where the link does not say it: the first of the dynamic ports, one more for
// each further connection of the capture, so that Wireshark keeps the connections apart.
constexpr std::uint16_t kFirstDynamicPort = 49152;
// The ports from 49152 to 65535; the remainder by this count in EndsOf keeps the sum within 16
// bits, so interface 16383 gets 65535 and interface 16384 starts again at 49152.
constexpr std::uint16_t kDynamicPorts = 16384;
// Addresses for an end the link does not know, from the blocks set aside for documentation.
constexpr std::array<std::uint8_t, 4> kMasterIpv4{192, 0, 2, 1};
constexpr std::array<std::uint8_t, 4> kDeviceIpv4{192, 0, 2, 2};
constexpr std::array<std::uint8_t, 16> kMasterIpv6{0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0,
                                                   0,    0,    0,    0,    0, 0, 0, 1};
constexpr std::array<std::uint8_t, 16> kDeviceIpv6{0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0,
                                                   0,    0,    0,    0,    0, 0, 0, 2};

// The end's own address is used only when its size fits the packet's IP version; otherwise the
// default stands in. An IPv4 address takes the first 4 of the 16 bytes, and for a default the rest
// stay zero.
std::array<std::uint8_t, 16> AddressOr(const TEndpoint& end, bool ipv6,
                                       const std::array<std::uint8_t, 4>& ipv4Default,
                                       const std::array<std::uint8_t, 16>& ipv6Default) {
  std::array<std::uint8_t, 16> address{};
  if (end.Size == (ipv6 ? 16 : 4)) {
    address = end.Address;
  } else if (ipv6) {
    address = ipv6Default;
  } else {
    std::copy(ipv4Default.begin(), ipv4Default.end(), address.begin());
  }
  return address;
}

TTcpEnds EndsOf(const TLinkInfo& link, std::uint32_t interface) {
  TTcpEnds ends;
  // One IPv6 end makes the whole connection IPv6, since both addresses share one IP header; an
  // IPv4 or unknown other end then gets its IPv6 default.
  ends.Ipv6 = link.Local.Size == 16 || link.Peer.Size == 16;
  ends.Master = AddressOr(link.Local, ends.Ipv6, kMasterIpv4, kMasterIpv6);
  ends.Device = AddressOr(link.Peer, ends.Ipv6, kDeviceIpv4, kDeviceIpv6);
  ends.MasterPort = link.Local.Port != 0
                        ? link.Local.Port
                        : static_cast<std::uint16_t>(kFirstDynamicPort + interface % kDynamicPorts);
  ends.DevicePort = kCaptureDevicePort;
  return ends;
}

std::string InterfaceComment(const TLinkInfo& link) {
  if (link.Kind == TLinkKind::lkTcp) {
    // Nothing to explain when the port is unknown or is 502 already; the empty text leaves the
    // comment option out.
    if (link.Peer.Port == 0 || link.Peer.Port == kCaptureDevicePort) return {};
    return "The device's port " + std::to_string(link.Peer.Port) +
           " is written as 502, where Wireshark reads Modbus/TCP.";
  }
  std::string comment =
      "Modbus RTU frames of a serial line for Wireshark's Modbus RTU dissector; the program is "
      "port 49152, the device port 502. Set Modbus RTU's TCP port to 502 (tshark -o "
      "mbrtu.tcp.port:502) to tell the requests 05h and 06h from their echoes.";
  if (link.Kind == TLinkKind::lkAscii)
    comment +=
        " Modbus ASCII frames are written as the RTU frames of their bytes, with a CRC-16 "
        "in place of the LRC; each packet's comment gives the characters on the line.";
  return comment;
}

// The monitor's summary, with the purpose, the mark and the response time.
std::string PacketComment(const TFrameView& frame, const TLinkInfo& link) {
  std::string comment;
  if (frame.Purpose) comment = PurposeText(frame.Purpose) + ": ";
  if (const std::string mark = OutcomeMark(frame.Outcome); !mark.empty()) comment += mark + " ";
  comment += FrameSummary(frame, link);
  if (frame.ResponseUs) comment += ", " + ResponseTimeText(*frame.ResponseUs);
  return comment;
}

// The characters of an ASCII frame, its line end named: ":01030064000A8E" CR LF.
std::string AsciiLine(std::span<const std::uint8_t> bytes) {
  std::string text = "\"";
  std::size_t end = bytes.size();
  // Only a complete CR LF is named after the closing quote; a lone CR at the end is shown as a
  // dot.
  const bool lineEnd = end >= 2 && bytes[end - 2] == '\r' && bytes[end - 1] == '\n';
  if (lineEnd) end -= 2;
  for (std::size_t i = 0; i < end; ++i) {
    const auto c = static_cast<char>(bytes[i]);
    // Bytes from 80h on become dots whether char is signed or not: they are negative in the one
    // case and above 7Eh in the other.
    text += (c >= 0x20 && c < 0x7F) ? c : '.';
  }
  return text + (lineEnd ? "\" CR LF" : "\"");
}

std::uint64_t CaptureTime(const TFrameView& frame, const TTimeOrigin& origin) {
  // A time before 1970 is raised to 0, because a negative value cast to unsigned would become a
  // date far in the future.
  return static_cast<std::uint64_t>(std::max<std::int64_t>(origin.WallAt(frame.TimeUs), 0));
}

TPacketDirection DirectionOf(const TFrameView& frame) {
  return frame.Direction == TFrameDirection::fdOut ? TPacketDirection::pdOutbound
                                                   : TPacketDirection::pdInbound;
}

}  // namespace

void TPcapngWriter::Begin(std::string& out) {
  AppendSectionHeader(out, kApplication);
}

TPcapngWriter::TLinkState& TPcapngWriter::State(TLinkId id, const TLinkInfo& link,
                                                std::string& out) {
  const auto found = FLinks.find(id);
  if (found != FLinks.end()) return found->second;
  TLinkState state;
  // The map's size before the insertion is the next free number, so the first link written is
  // interface 0. This holds only while entries are never removed.
  state.Interface = static_cast<std::uint32_t>(FLinks.size());
  state.Ends = EndsOf(link, state.Interface);
  // The block merely views these two strings, so they must live until AppendInterface returns.
  const std::string name = LinkText(link);
  const std::string comment = InterfaceComment(link);
  AppendInterface(
      out, TInterfaceBlock{
               .LinkType = link.Kind == TLinkKind::lkTcp ? kLinkTypeEthernet : kLinkTypeUpperPdu,
               .Name = name,
               .Comment = comment});
  // The caller advances the sequence numbers through this reference; later insertions into a
  // std::map do not invalidate it.
  return FLinks.emplace(id, state).first->second;
}

void TPcapngWriter::Append(const TFrameView& frame, const TLinkInfo& link,
                           const TTimeOrigin& origin, std::string& out) {
  // This comes before State, so that a link with nothing but time-outs gets no interface block.
  if (frame.Outcome == TFrameOutcome::foTimeOut) return;
  TLinkState& state = State(frame.Link, link, out);
  std::string comment = PacketComment(frame, link);
  TBytes packet;
  // This branch leaves the sequence numbers alone, so the next real frame joins on to the last one
  // without a gap.
  if (link.Kind == TLinkKind::lkTcp && frame.Outcome == TFrameOutcome::foDropped) {
    packet = EthernetDataPacket(frame.Direction == TFrameDirection::fdOut, frame.Bytes);
  } else if (link.Kind == TLinkKind::lkTcp) {
    const bool fromMaster = frame.Direction == TFrameDirection::fdOut;
    // A reference, so that the addition below advances the link's state, while ack is a copy of
    // the other direction's next number. From 1 and 1, a request of 12 bytes goes out with
    // sequence 1 and moves MasterSeq to 13; the answer then has sequence 1 and acknowledges 13.
    std::uint32_t& seq = fromMaster ? state.MasterSeq : state.DeviceSeq;
    const std::uint32_t ack = fromMaster ? state.DeviceSeq : state.MasterSeq;
    packet = EthernetTcpPacket(state.Ends, TTcpSegment{.FromMaster = fromMaster,
                                                       .Seq = seq,
                                                       .Ack = ack,
                                                       .IpId = state.IpId++,
                                                       .Payload = frame.Bytes});
    // Added after the packet is built, since a segment carries the number of its first byte. The
    // sum wraps at 32 bits, as TCP's own numbers do.
    seq += static_cast<std::uint32_t>(frame.Bytes.size());
  } else {
    const bool fromMaster = frame.Direction == TFrameDirection::fdOut;
    const std::uint16_t source = fromMaster ? kCaptureSerialMasterPort : kCaptureDevicePort;
    const std::uint16_t destination = fromMaster ? kCaptureDevicePort : kCaptureSerialMasterPort;
    const TBytes body =
        FrameBody(TFrameShape{link.Kind, link.NoCheckSum, frame.Direction}, frame.Bytes);
    // Wireshark's Modbus RTU dissector takes no frame to device 0, a broadcast.
    if (frame.Outcome == TFrameOutcome::foDropped || body.empty() || body[0] == 0) {
      // The data dissector gets the bytes as recorded, check sum or ASCII characters included, not
      // the body.
      packet = UpperPduPacket(kDataDissector, source, destination, frame.Bytes);
    } else {
      const TBytes rtu = RtuFrameOf(body);
      packet = UpperPduPacket(kRtuDissector, source, destination, rtu);
      // An ASCII frame has its characters noted here. An RTU frame has its bytes noted only where
      // the rebuilt frame differs from them, as when it was sent without a CRC or came with
      // another one.
      if (link.Kind == TLinkKind::lkAscii)
        comment += "; on the line " + AsciiLine(frame.Bytes);
      else if (!std::equal(rtu.begin(), rtu.end(), frame.Bytes.begin(), frame.Bytes.end()))
        comment += "; on the line " + BytesText(frame.Bytes);
    }
  }
  AppendPacket(out, TPacketBlock{.Interface = state.Interface,
                                 .TimeUs = CaptureTime(frame, origin),
                                 .Data = packet,
                                 .Direction = DirectionOf(frame),
                                 .Comment = comment});
}

std::string PcapngCapture(const TTrafficRing& ring, const TTrafficFilter& filter) {
  std::string out;
  TPcapngWriter::Begin(out);
  TPcapngWriter writer;
  // The writer is new for each capture, so interface numbers start at 0. When no frame passes the
  // filter, the result is the section header alone.
  for (std::size_t i = 0; i < ring.Size(); ++i) {
    const TFrameView frame = ring.At(i);
    const TLinkInfo& link = ring.Link(frame.Link);
    if (filter.Matches(frame, link)) writer.Append(frame, link, ring.Origin(), out);
  }
  return out;
}

}  // namespace vorbel
