// Recorded frames as a pcapng capture that Wireshark and tshark decode without any preference:
//   - a TCP link is an Ethernet interface: each frame is the payload of a synthesized TCP packet
//     between the program and the device, with the connection's addresses and the program's
//     port where they are known, and the device at port 502 whatever its real port, since that
//     is where Wireshark reads Modbus/TCP; the sequence numbers run on with the bytes of each
//     direction, so that TCP's reassembly finds every frame where it begins. Bytes the link
//     dropped stay out of the stream (an incomplete header there would swallow the answers
//     after it) and go beside it, in Ethernet frames of the experimental EtherType 88B5h;
//   - a serial link is an interface of Wireshark's exported PDUs, each frame addressed to its
//     Modbus RTU dissector by name (a user link type or RTU over UDP would each need a "Decode
//     As", and UDP port 502 is Modbus/UDP, which misreads RTU). The program is at port 49152 and
//     the device at 502, which lets the dissector match an answer with its request. A request
//     05h or 06h and its echo look alike: Modbus RTU's TCP port set to 502 (tshark -o
//     mbrtu.tcp.port:502) tells them apart by these ports. Wireshark has no Modbus ASCII
//     dissector: an ASCII frame goes as the RTU frame of its bytes, a CRC-16 in place of the LRC,
//     and so does an RTU frame sent without its check sum; the packet's comment then gives the
//     bytes as they were on the line. Dropped bytes, and broadcasts (device 0), which the RTU
//     dissector does not take, go to the data dissector.
// Every packet's comment is the monitor's summary of its frame. Time-outs were not on the line
// and are not written.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "traffic/capture_packets.h"
#include "traffic/traffic_filter.h"
#include "traffic/traffic_ring.h"
#include "traffic/traffic_types.h"

namespace vorbel {

inline constexpr std::uint16_t kCaptureDevicePort = 502;
inline constexpr std::uint16_t kCaptureSerialMasterPort = 49152;

// Appends a capture to a string frame by frame, for a file that grows while frames come.
class TPcapngWriter {
 public:
  // The section header; once, before any frame.
  static void Begin(std::string& out);
  // The frame's packet, preceded by its link's interface the first time the link is written.
  void Append(const TFrameView& frame, const TLinkInfo& link, const TTimeOrigin& origin,
              std::string& out);

 private:
  struct TLinkState {
    std::uint32_t Interface = 0;
    TTcpEnds Ends;
    std::uint32_t MasterSeq = 1;  // the next byte's sequence number in each direction
    std::uint32_t DeviceSeq = 1;
    std::uint16_t IpId = 0;
  };
  TLinkState& State(TLinkId id, const TLinkInfo& link, std::string& out);

  std::map<TLinkId, TLinkState> FLinks;
};

// The ring's frames that pass the filter, as a whole capture.
std::string PcapngCapture(const TTrafficRing& ring, const TTrafficFilter& filter = {});

}  // namespace vorbel
