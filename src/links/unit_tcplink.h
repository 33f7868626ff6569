// The host link: opens and closes the connection, writes the queue's frames, and cuts what comes
// back into whole frames: Modbus TCP frames by the length field of their header, in a stream or
// one in each datagram, or RTU and ASCII frames carried in a stream by the serial answer rules.
// Bytes that cannot begin a frame are dropped up to the next place where one can begin, so that
// a device that adds bytes to its answers costs those bytes, not the answers behind them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "engine/unit_frame.h"
#include "engine/unit_types.h"
#include "links/link_framing.h"
#include "links/socket.h"

namespace vorbel {

// What the link reaches outside itself: the queue, the online state, the window caption, the
// console log and the error box.
class ITcpLinkHost {
 public:
  virtual ~ITcpLinkHost() = default;
  // The queue's Clear: forget every request, restart the transaction numbers, restore the
  // window caption.
  virtual void ClearQueue() = 0;
  virtual void SetOnline(bool online) = 0;
  // One whole frame, header included, for the queue's HandleAnswer; the bytes are valid during
  // the call only.
  virtual void DeliverFrame(std::span<const std::uint8_t> frame) = 0;
  // Appends the mark to the window caption; the marks stay until the queue is cleared.
  virtual void AppendCaptionMark(const std::string& mark) = 0;
  // A plain line in the console log, in the log's default colour.
  virtual void AddConsoleLine(const std::string& text) = 0;
  // A line on the error page as it is, as the serial thread writes its own ("Invalid packet").
  virtual void AppendPlainErrorLine(const std::string& line) = 0;
  virtual void ShowError(const std::string& text) = 0;
  // Bytes cut out of the stream as no frame (their dump goes to the console), for the traffic
  // monitor.
  virtual void BytesDropped(const TBytes& /*bytes*/) {}
};

class TTcpLink final : public ISocketEvents {
 public:
  // Behind the header (kTcpHeaderSize) come the unit identifier and a PDU of 1 to 253 bytes: a
  // protocol id other than 0, or a length outside 2 to 254, means the bytes are no frame's header.
  static constexpr std::size_t kMinLengthField = 2;
  static constexpr std::size_t kMaxLengthField = 254;

  // Whether a frame's header can begin with these bytes, as far as they go (fewer than a header:
  // nothing speaks against it yet).
  static bool CanStartFrame(std::span<const std::uint8_t> bytes);
  // Whether the stream can go on at these bytes after bytes without framing: a frame can begin
  // here, and when it is whole, another can begin behind it. Runs of zero bytes hold headers of
  // their own ("00 00 00 00 00 02"); the bytes behind such a frame show it up.
  static bool CanResumeAt(std::span<const std::uint8_t> bytes);

  TTcpLink(ISocket& socket, ITcpLinkHost& host);
  ~TTcpLink() override;
  TTcpLink(const TTcpLink&) = delete;
  TTcpLink& operator=(const TTcpLink&) = delete;

  // An RTU answer without check sum ends when the stream has been silent this long: a gateway
  // forwards an answer as the line brings it, a character every millisecond or so, and a network
  // brings the pieces of one within moments.
  static constexpr std::uint64_t kRtuStreamSilenceMs = 20;

  // How the bytes received from now on are cut (Modbus TCP frames until told otherwise), and the
  // socket's transport for the next connection, datagrams for sfMbapDatagram; noCheck: RTU and
  // ASCII frames whose check sum is not verified. Bytes waiting are dropped.
  void SetFraming(TStreamFraming framing, bool noCheck);
  // TLS for the stream connections started from now on, nullopt for plain TCP.
  void SetTls(std::optional<TTlsSettings> tls) { FSocket.SetTls(std::move(tls)); }
  // Closes any connection and starts a new one; the outcome arrives as a socket event.
  void Connect(const std::string& host, const std::string& port);
  // Closes the connection; the closed event takes the link offline.
  void Disconnect();
  // Writes one whole frame as the queue built it.
  void Send(const TBytes& frame);
  // Called at every send step, and told whether a request has just waited its whole time-out. A
  // frame that TCP splits is completed within moments; one that has waited half an answer
  // time-out when a request times out, or a whole one at any step, has a header that promised
  // more bytes than the device sent (a length field it does not fill). Waiting on would take the
  // following answers into it for good: it is dropped as bytes without framing are, and the
  // stream starts afresh at the next bytes.
  //
  // An RTU answer without check sum is delivered here, once the stream has been silent for
  // kRtuStreamSilenceMs since the step that first saw its latest bytes.
  void CheckIncompleteFrame(std::uint64_t nowMs, std::int32_t timeOutMs, bool requestTimedOut);
  // Bytes wait for the rest of their frame: the send steps must go on, to drop them in time.
  bool HasIncompleteFrame() const { return FRxStart < FRxBuffer.size(); }

  void WSocketSessionConnected() override;
  void WSocketConnectFailed(TConnectFailure failure) override;
  void WSocketTlsFailed(TTlsFailure failure, const std::string& detail) override;
  void WSocketStartFailed(const std::string& errorText) override;
  void WSocketSessionClosed() override;
  void WSocketDataAvailable(const TBytes& data) override;

 private:
  // The received bytes not cut into frames yet.
  std::span<const std::uint8_t> Pending() const;
  // Drops the first count pending bytes: the caption gets a "+" and the console log their dump.
  void DropPending(std::size_t count);
  void ReportDropped(std::span<const std::uint8_t> bytes);
  // An attempt that ended without a connection, and why, for the error page.
  void ReportFailedAttempt(const std::string& why);
  void ClearPending();
  // The first frame of a read handed on from the read's own bytes; false when it is not whole
  // there or bytes wait before it.
  bool CutFirstFrameInPlace(const TBytes& data);
  void CutMbap();
  void CutDatagram(const TBytes& data);
  void CutSerialFraming();
  // The silence that ends an RTU answer without check sum (CheckIncompleteFrame).
  bool DeliverSilentAnswer(std::uint64_t nowMs);

  ISocket& FSocket;
  ITcpLinkHost& FHost;

  // Bytes of the current connection from FRxStart on are not cut into frames yet: at most one
  // incomplete frame. The bytes before it are cut already; they are removed once per read, so
  // that cutting many frames out of one read costs time in proportion to its bytes.
  TBytes FRxBuffer;
  std::size_t FRxStart = 0;
  // ms: when a send step first found the incomplete frame in FRxBuffer.
  std::optional<std::uint64_t> FIncompleteSince;
  TStreamFraming FFraming = TStreamFraming::sfMbap;
  bool FNoCheck = false;
  TBytes FLastSent;  // the frame sent last, for the RTU answer rules
  // RTU without check sum: bytes came since the latest send step, and when a step last saw some.
  bool FRxSinceStep = false;
  std::uint64_t FLastRxStepMs = 0;
};

}  // namespace vorbel
