// The host link's TCP stream under TLS (Modbus/TCP Security) over Qt's QSslSocket, for the Qt
// socket: the same events and Send as its plain stream, with the session connected once the TLS
// handshake has verified the server, and the reasons of a session that did not come up.
#pragma once

#include <QSslSocket>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "links/socket.h"

namespace vorbel {

// Every event is passed on from the event loop, never from inside a call of QSslSocket's: a
// handler that closes or reconnects the socket would otherwise tear the session down under the
// TLS code that signalled.
class TQtTlsStream {
 public:
  // A server that takes the connection and never answers the handshake (a plain Modbus/TCP
  // server on the port waits for a whole MBAP frame that the client's hello never makes) ends
  // the attempt after this.
  static constexpr std::chrono::milliseconds kHandshakeLimit{10000};

  // sliceBytes: the most bytes handed on in one data event.
  TQtTlsStream(std::size_t sliceBytes, std::chrono::milliseconds handshakeLimit);
  ~TQtTlsStream();
  TQtTlsStream(const TQtTlsStream&) = delete;
  TQtTlsStream& operator=(const TQtTlsStream&) = delete;

  void SetEvents(ISocketEvents* events) { FEvents = events; }
  // Closes any connection and starts an attempt at the host, whose name (or address) the
  // server's certificate must carry. Files that cannot be used end it without a connection.
  void Connect(const QString& host, std::uint16_t port, const TTlsSettings& settings);
  // As ISocket::Close.
  void Close();
  // As ISocket::Send: written to the kernel before Send returns.
  void Send(const TBytes& bytes);

 private:
  enum class TState : std::uint8_t {
    tsIdle,
    tsConnecting,   // the TCP connection is being made
    tsHandshaking,  // the TCP connection stands, the TLS handshake runs
    tsEncrypted,    // the session stands; the event that says so is on its way
    tsUp,           // the session stands and has been reported
  };

  void Watch();
  // Runs the step from the event loop, unless the attempt has ended or another begun by then.
  void Post(std::function<void()> step);
  void OnConnected();
  void OnEncrypted();
  void OnSslErrors(const QList<QSslError>& errors);
  void OnErrorOccurred(QAbstractSocket::SocketError error);
  void OnDisconnected();
  void OnHandshakeLimit();
  // Ends the attempt: the socket is reset and the failure reported from the event loop.
  void Fail(TTlsFailure failure, const std::string& detail);
  void PostRead();
  void ReadSlice();

  const std::size_t FSliceBytes;
  ISocketEvents* FEvents = nullptr;
  TState FState = TState::tsIdle;
  // Counts the attempts begun and ended, so that a posted step knows whether its attempt is
  // still the current one.
  std::uint64_t FAttempt = 0;
  bool FReadPosted = false;
  bool FPeerGone = false;  // the peer ended the session; the bytes before that still go on
  QTimer FHandshakeTimer;
  QSslSocket FSocket;
};

}  // namespace vorbel
