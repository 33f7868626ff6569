#include "links/unit_tcplink.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "engine/unit_utils.h"
#include "links/connect_failure.h"
#include "links/silent_answer.h"
#include "links/stream_answers.h"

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
  FRxSinceStep = false;
}

void TTcpLink::SetFraming(TStreamFraming framing, bool noCheck) {
  FSocket.SetTransport(framing == TStreamFraming::sfMbapDatagram ? TSocketTransport::stDatagram
                                                                 : TSocketTransport::stStream);
  FFraming = framing;
  FNoCheck = noCheck;
  ClearPending();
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
  if (FFraming == TStreamFraming::sfRtu) FLastSent = frame;
  FSocket.Send(frame);
}

bool TTcpLink::DeliverSilentAnswer(std::uint64_t nowMs) {
  if (std::exchange(FRxSinceStep, false)) {
    FLastRxStepMs = nowMs;
    return false;
  }
  if (nowMs - FLastRxStepMs <= kRtuStreamSilenceMs) return false;
  const std::optional<TBytes> frame = SilentRtuAnswer(Pending());
  if (!frame) return false;
  ClearPending();
  FHost.DeliverFrame(*frame);
  return true;
}

void TTcpLink::CheckIncompleteFrame(std::uint64_t nowMs, std::int32_t timeOutMs,
                                    bool requestTimedOut) {
  if (Pending().empty()) return;
  if (FFraming == TStreamFraming::sfRtu && FNoCheck && DeliverSilentAnswer(nowMs)) return;
  if (!FIncompleteSince) FIncompleteSince = nowMs;
  const std::uint64_t waited = nowMs - *FIncompleteSince;
  const auto timeOut = static_cast<std::uint64_t>(std::max(timeOutMs, 0));
  if (waited > timeOut || (requestTimedOut && 2 * waited >= timeOut)) {
    DropPending(Pending().size());
    ClearPending();
  }
}

void TTcpLink::DropPending(std::size_t count) {
  const TBytes dropped(Pending().begin(), Pending().begin() + static_cast<std::ptrdiff_t>(count));
  FRxStart += count;
  FIncompleteSince.reset();
  ReportDropped(dropped);
}

void TTcpLink::ReportDropped(std::span<const std::uint8_t> bytes) {
  FHost.AppendCaptionMark("+");
  FHost.AddConsoleLine(HexDump(bytes, THexStyle::Spaced));
  FHost.BytesDropped(TBytes(bytes.begin(), bytes.end()));
}

void TTcpLink::WSocketSessionConnected() {
  ClearPending();
  FHost.ClearQueue();
  FHost.SetOnline(true);
}

void TTcpLink::WSocketConnectFailed(TConnectFailure failure) {
  ReportFailedAttempt(ConnectFailureText(failure));
}

void TTcpLink::WSocketTlsFailed(TTlsFailure failure, const std::string& detail) {
  ReportFailedAttempt(TlsFailureText(failure, detail));
}

// The window starts its offline blink only when the link goes from online to offline, so a
// failed attempt passes through online, as a connected event followed at once by a closed event
// always did: the queue is cleared and the blink runs, and the window keeps a single rule. So
// does a TLS session that did not come up. The reason goes to the error page, as a serial port that
// does not open does: a box would hold up the window at every attempt.
void TTcpLink::ReportFailedAttempt(const std::string& why) {
  FHost.ClearQueue();
  FHost.SetOnline(true);
  FHost.SetOnline(false);
  FHost.AppendPlainErrorLine(why);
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
  switch (FFraming) {
    case TStreamFraming::sfMbap:
      if (!CutFirstFrameInPlace(data)) FRxBuffer.insert(FRxBuffer.end(), data.begin(), data.end());
      CutMbap();
      return;
    case TStreamFraming::sfMbapDatagram:
      CutDatagram(data);
      return;
    case TStreamFraming::sfRtu:
    case TStreamFraming::sfAscii:
      FRxBuffer.insert(FRxBuffer.end(), data.begin(), data.end());
      CutSerialFraming();
      return;
  }
}

// A datagram is all there is of its frames: they stand back to back from its start, and what
// does not make a whole frame is dropped in one piece; nothing carries over to the next.
void TTcpLink::CutDatagram(const TBytes& data) {
  ClearPending();
  FRxBuffer = data;
  for (;;) {
    const std::span<const std::uint8_t> pending = Pending();
    if (pending.size() < kTcpHeaderSize || !CanStartFrame(pending)) break;
    const std::size_t frameSize = kTcpHeaderSize + pending[5];
    if (pending.size() < frameSize) break;
    const TBytes frame(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(frameSize));
    FRxStart += frameSize;
    FHost.DeliverFrame(frame);
  }
  if (!Pending().empty()) DropPending(Pending().size());
  ClearPending();
}

// What is cut is taken off the buffer before anything is handed on, so that whatever the
// handling leads to (a new connection, which empties the buffer) leaves it consistent.
void TTcpLink::CutSerialFraming() {
  FRxSinceStep = true;
  const TStreamAnswers answers =
      CutStreamAnswers(FRxBuffer, FFraming == TStreamFraming::sfAscii, FNoCheck, FLastSent);
  if (!answers.Frames.empty() || !answers.Noise.empty()) FIncompleteSince.reset();
  if (!answers.Noise.empty()) ReportDropped(answers.Noise);
  for (const TBytes& packet : answers.InvalidPackets)
    FHost.AppendPlainErrorLine("Invalid packet: [" + HexDump(packet) + "]");
  for (const TBytes& frame : answers.Frames)
    FHost.DeliverFrame(frame);
}

// A read usually holds one whole answer and nothing waits before it: the frame goes on straight
// from the read's bytes, which the socket keeps for the length of this call. What follows it
// (usually nothing) joins the pending bytes first, so that bytes that come in while the frame is
// handled still follow them, and a new connection meanwhile drops them.
bool TTcpLink::CutFirstFrameInPlace(const TBytes& data) {
  if (!Pending().empty() || data.size() < kTcpHeaderSize || !CanStartFrame(data)) return false;
  const std::size_t frameSize = kTcpHeaderSize + data[5];
  if (data.size() < frameSize) return false;
  FRxBuffer.assign(data.begin() + static_cast<std::ptrdiff_t>(frameSize), data.end());
  FRxStart = 0;
  FIncompleteSince.reset();
  FHost.DeliverFrame(std::span(data).first(frameSize));
  return true;
}

// The frames behind the first are copied out of the buffer before they are handed on: bytes
// that come in during their handling are added to it, which may move it.
void TTcpLink::CutMbap() {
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
