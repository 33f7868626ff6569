// The host link's socket over Qt's sockets: a TCP stream, unbuffered (Nagle off, no keep-alive, a
// close that resets the connection at once), the same stream under TLS (Modbus/TCP Security,
// see qt_tls_stream.h), or UDP datagrams; every event delivered on the thread that created the
// socket.
#pragma once

#include <QTcpSocket>
#include <QUdpSocket>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "links/socket.h"
#include "platform/qt_tls_stream.h"

namespace vorbel {

// Create it on the main thread: its events come through that thread's event loop.
class TQtSocket final : public ISocket {
 public:
  // tlsHandshakeLimit: how long a TLS server may leave the handshake unanswered.
  explicit TQtSocket(std::chrono::milliseconds tlsHandshakeLimit = TQtTlsStream::kHandshakeLimit);
  ~TQtSocket() override;
  TQtSocket(const TQtSocket&) = delete;
  TQtSocket& operator=(const TQtSocket&) = delete;

  void SetEvents(ISocketEvents* events) override;
  void SetTransport(TSocketTransport transport) override;
  void SetTls(std::optional<TTlsSettings> tls) override;
  void Connect(const std::string& host, const std::string& port) override;
  void Close() override;
  void Send(const TBytes& bytes) override;

  // The most bytes of a stream handed on in one data event. A data event is handled whole (each
  // answer in it stored, its grid notified and the next request sent), so a burst of answers of
  // 112 registers, 233 bytes each, is taken 17 at a time and the event loop runs in between;
  // the rest stays in the kernel, and the socket reports it in the next turn.
  static constexpr std::size_t kSliceBytes = 4096;

 private:
  void Watch(QAbstractSocket& socket);
  QAbstractSocket& Current();
  void OnConnected();
  void OnErrorOccurred(QAbstractSocket::SocketError error);
  void OnDisconnected();
  void OnReadyRead();
  void ReadStream();
  void ReadDatagrams();

  // Larger than any Modbus TCP frame; more is read in further chunks.
  static constexpr std::size_t kReadChunk = 1024;

  QTcpSocket FSocket;
  QUdpSocket FUdp;
  TSocketTransport FTransport = TSocketTransport::stStream;
  std::optional<TTlsSettings> FTls;
  // The connection started last runs under TLS: the stream below carries it.
  bool FSecured = false;
  TQtTlsStream FTlsStream;
  TBytes FReceived;
  ISocketEvents* FEvents = nullptr;
  // An attempt is under way: its errors end the attempt; later errors end a standing
  // connection, which the disconnected signal reports.
  bool FConnecting = false;
};

}  // namespace vorbel
