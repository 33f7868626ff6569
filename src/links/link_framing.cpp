/*
 * Turns a framing choice into the settings for queue, socket and stream cutting.
 */
#include "links/link_framing.h"

namespace vorbel {

TLinkFraming LinkFramingOf(int index) {
  // Checked before the cast, so the result is always a named framing; -1 and 4 both give lfTcp.
  if (index < 0 || index >= static_cast<int>(kLinkFramingNames.size())) return TLinkFraming::lfTcp;
  return static_cast<TLinkFraming>(index);
}

THostFraming HostFraming(TLinkFraming framing, bool noCrc, std::int32_t inFlight) {
  THostFraming host;
  host.Queue.InFlight = inFlight;
  switch (framing) {
    // The defaults of THostFraming already describe Modbus TCP; noCrc has no effect here or for
    // lfUdp.
    case TLinkFraming::lfTcp:
      break;
    case TLinkFraming::lfRtuOverTcp:
    case TLinkFraming::lfAsciiOverTcp: {
      const bool ascii = framing == TLinkFraming::lfAsciiOverTcp;
      host.Queue.Serial = true;
      host.Queue.Ascii = ascii;
      host.Queue.NoCRC = noCrc;
      host.Stream = ascii ? TStreamFraming::sfAscii : TStreamFraming::sfRtu;
      break;
    }
    case TLinkFraming::lfUdp:
      host.Transport = TSocketTransport::stDatagram;
      host.Stream = TStreamFraming::sfMbapDatagram;
      break;
  }
  return host;
}

}  // namespace vorbel
