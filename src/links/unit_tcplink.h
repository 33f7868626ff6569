// The Modbus TCP link: opens and closes the connection, writes the queue's frames, and cuts the
// received byte stream into whole frames by the length field of their header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/unit_types.h"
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
  // One whole frame, header included, for the queue's HandleAnswer.
  virtual void DeliverFrame(const TBytes& frame) = 0;
  // Appends the mark to the window caption; the marks stay until the queue is cleared.
  virtual void AppendCaptionMark(const std::string& mark) = 0;
  // A plain line in the console log, in the log's default colour.
  virtual void AddConsoleLine(const std::string& text) = 0;
  virtual void ShowError(const std::string& text) = 0;
};

class TTcpLink final : public ISocketEvents {
 public:
  // Every Modbus TCP frame starts with a 6-byte header whose last two bytes count what follows.
  static constexpr std::size_t kHeaderSize = 6;
  // Unit identifier and the longest PDU of 253 bytes; a larger length field means the stream
  // has lost its framing.
  static constexpr std::size_t kMaxLengthField = 254;

  TTcpLink(ISocket& socket, ITcpLinkHost& host);
  ~TTcpLink() override;
  TTcpLink(const TTcpLink&) = delete;
  TTcpLink& operator=(const TTcpLink&) = delete;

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
  void CheckIncompleteFrame(std::uint64_t nowMs, std::int32_t timeOutMs, bool requestTimedOut);

  void WSocketSessionConnected() override;
  void WSocketConnectFailed() override;
  void WSocketStartFailed(const std::string& errorText) override;
  void WSocketSessionClosed() override;
  void WSocketDataAvailable(const TBytes& data) override;

 private:
  ISocket& FSocket;
  ITcpLinkHost& FHost;
  void DropUnframedBytes();

  // Bytes of the current connection not yet cut into a frame: at most one incomplete frame.
  TBytes FRxBuffer;
  // ms: when a send step first found the incomplete frame in FRxBuffer.
  std::optional<std::uint64_t> FIncompleteSince;
};

}  // namespace vorbel
