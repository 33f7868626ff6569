#include "links/unit_tcplink.h"

#include <algorithm>
#include <iterator>

#include "engine/unit_utils.h"

namespace vorbel {

TTcpLink::TTcpLink(ISocket& socket, ITcpLinkHost& host) : FSocket(socket), FHost(host) {
  FSocket.SetEvents(this);
}

TTcpLink::~TTcpLink() {
  FSocket.SetEvents(nullptr);
}

bool TTcpLink::CanStartFrame(std::span<const std::uint8_t> bytes) {
  // Protocol id 0, and a length whose high byte is 0 and whose low byte is 2 to 254.
  for (std::size_t i = 2; i < 5 && i < bytes.size(); ++i)
    if (bytes[i] != 0) return false;
  return bytes.size() < kTcpHeaderSize ||
         (bytes[5] >= kMinLengthField && bytes[5] <= kMaxLengthField);
}

bool TTcpLink::CanResumeAt(std::span<const std::uint8_t> bytes) {
  if (!CanStartFrame(bytes)) return false;
  if (bytes.size() < kTcpHeaderSize) return true;
  const std::size_t frameSize = kTcpHeaderSize + bytes[5];
  return bytes.size() <= frameSize || CanStartFrame(bytes.subspan(frameSize));
}

std::span<const std::uint8_t> TTcpLink::Pending() const {
  return std::span<const std::uint8_t>(FRxBuffer).subspan(FRxStart);
}

void TTcpLink::ClearPending() {
  FRxBuffer.clear();
  FRxStart = 0;
  FIncompleteSince.reset();
}

void TTcpLink::Connect(const std::string& host, const std::string& port) {
  FSocket.Close();
  ClearPending();
  FSocket.Connect(host, port);
}

void TTcpLink::Disconnect() {
  FSocket.Close();
}

void TTcpLink::Send(const TBytes& frame) {
  FSocket.Send(frame);
}

void TTcpLink::CheckIncompleteFrame(std::uint64_t nowMs, std::int32_t timeOutMs,
                                    bool requestTimedOut) {
  if (Pending().empty()) return;
  if (!FIncompleteSince) FIncompleteSince = nowMs;
  const std::uint64_t waited = nowMs - *FIncompleteSince;
  const auto timeOut = static_cast<std::uint64_t>(std::max(timeOutMs, 0));
  if (waited > timeOut || (requestTimedOut && 2 * waited >= timeOut)) {
    DropPending(Pending().size());
    ClearPending();
  }
}

void TTcpLink::DropPending(std::size_t count) {
  const std::string dump = HexDump(Pending().first(count), THexStyle::Spaced);
  FRxStart += count;
  FIncompleteSince.reset();
  FHost.AppendCaptionMark("+");
  FHost.AddConsoleLine(dump);
}

void TTcpLink::WSocketSessionConnected() {
  ClearPending();
  FHost.ClearQueue();
  FHost.SetOnline(true);
}

// The window starts its offline blink only when the link goes from online to offline, so a
// failed attempt passes through online, as a connected event followed at once by a closed event
// always did: the queue is cleared and the blink runs, and the window keeps a single rule.
void TTcpLink::WSocketConnectFailed() {
  FHost.ClearQueue();
  FHost.SetOnline(true);
  FHost.SetOnline(false);
}

void TTcpLink::WSocketStartFailed(const std::string& errorText) {
  FHost.ShowError(errorText);
}

void TTcpLink::WSocketSessionClosed() {
  ClearPending();
  FHost.SetOnline(false);
}

// A frame that TCP splits over several reads is completed by the later reads. Each frame is cut
// off the pending bytes before it is delivered, so that whatever the queue's handling of it leads
// to (even a new connection, which empties the buffer, or an answer handled inside it) leaves the
// loop on consistent ground: the loop reads the members anew at every turn.
void TTcpLink::WSocketDataAvailable(const TBytes& data) {
  FRxBuffer.insert(FRxBuffer.end(), data.begin(), data.end());
  for (;;) {
    const std::span<const std::uint8_t> pending = Pending();
    if (!CanStartFrame(pending)) {
      // Up to the next place where the stream can go on; a header's bytes hold only a few
      // values, so the search rarely looks at more than a byte or two at each place.
      std::size_t next = 1;
      while (next < pending.size() && !CanResumeAt(pending.subspan(next)))
        ++next;
      DropPending(next);
      continue;
    }
    if (pending.size() < kTcpHeaderSize) break;
    const std::size_t frameSize = kTcpHeaderSize + pending[5];
    if (pending.size() < frameSize) break;
    const TBytes frame(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(frameSize));
    FRxStart += frameSize;
    // What is left begins a frame of its own.
    FIncompleteSince.reset();
    FHost.DeliverFrame(frame);
  }
  // The bytes cut off leave the buffer at once, in one piece.
  FRxBuffer.erase(FRxBuffer.begin(), FRxBuffer.begin() + static_cast<std::ptrdiff_t>(FRxStart));
  FRxStart = 0;
}

}  // namespace vorbel
