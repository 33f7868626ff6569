// The TCP link's socket over Qt's TCP socket, unbuffered: Nagle off, no keep-alive, a close that
// resets the connection at once, and every event delivered on the thread that created the socket.
#pragma once

#include <QTcpSocket>
#include <cstddef>
#include <string>

#include "links/socket.h"

namespace vorbel {

// Create it on the main thread: its events come through that thread's event loop.
class TQtSocket final : public ISocket {
 public:
  TQtSocket();
  ~TQtSocket() override;
  TQtSocket(const TQtSocket&) = delete;
  TQtSocket& operator=(const TQtSocket&) = delete;

  void SetEvents(ISocketEvents* events) override;
  void Connect(const std::string& host, const std::string& port) override;
  void Close() override;
  void Send(const TBytes& bytes) override;

 private:
  void OnConnected();
  void OnErrorOccurred(QAbstractSocket::SocketError error);
  void OnDisconnected();
  void OnReadyRead();

  // Larger than any Modbus TCP frame; more is read in further chunks.
  static constexpr std::size_t kReadChunk = 1024;

  QTcpSocket FSocket;
  TBytes FReceived;
  ISocketEvents* FEvents = nullptr;
  // An attempt is under way: its errors end the attempt; later errors end a standing
  // connection, which the disconnected signal reports.
  bool FConnecting = false;
};

}  // namespace vorbel
