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

void TTcpLink::Connect(const std::string& host, const std::string& port) {
  FSocket.Close();
  FRxBuffer.clear();
  FIncompleteSince.reset();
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
  if (FRxBuffer.empty()) return;
  if (!FIncompleteSince) FIncompleteSince = nowMs;
  const std::uint64_t waited = nowMs - *FIncompleteSince;
  const auto timeOut = static_cast<std::uint64_t>(std::max(timeOutMs, 0));
  if (waited > timeOut || (requestTimedOut && 2 * waited >= timeOut)) DropUnframedBytes();
}

// The caption gets a "+" and the console log the bytes' dump.
void TTcpLink::DropUnframedBytes() {
  const std::string dump = HexDump(FRxBuffer, THexStyle::Spaced);
  FRxBuffer.clear();
  FIncompleteSince.reset();
  FHost.AppendCaptionMark("+");
  FHost.AddConsoleLine(dump);
}

void TTcpLink::WSocketSessionConnected() {
  FRxBuffer.clear();
  FIncompleteSince.reset();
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
  FRxBuffer.clear();
  FIncompleteSince.reset();
  FHost.SetOnline(false);
}

// A frame that TCP splits over several reads is completed by the later reads. Each frame is cut
// off the buffer before it is delivered, so that whatever the queue's handling of it leads to
// (even a new connection, which empties the buffer) leaves the loop on consistent ground.
void TTcpLink::WSocketDataAvailable(const TBytes& data) {
  FRxBuffer.insert(FRxBuffer.end(), data.begin(), data.end());
  while (FRxBuffer.size() >= kHeaderSize) {
    const std::size_t lengthField = std::size_t{FRxBuffer[4]} * 256 + FRxBuffer[5];
    if (lengthField > kMaxLengthField) {
      DropUnframedBytes();
      return;
    }
    const auto frameSize = static_cast<std::ptrdiff_t>(kHeaderSize + lengthField);
    if (std::ssize(FRxBuffer) < frameSize) return;
    const TBytes frame(FRxBuffer.begin(), FRxBuffer.begin() + frameSize);
    FRxBuffer.erase(FRxBuffer.begin(), FRxBuffer.begin() + frameSize);
    // What is left begins a frame of its own.
    FIncompleteSince.reset();
    FHost.DeliverFrame(frame);
  }
}

}  // namespace vorbel
