#include "platform/qt_socket.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "links/unit_link_address.h"
#include "platform/qt_attempt_failure.h"
#include "platform/qt_stream_options.h"

namespace vorbel {

TQtSocket::TQtSocket(std::chrono::milliseconds tlsHandshakeLimit)
    : FTlsStream(kSliceBytes, tlsHandshakeLimit) {
  ReachStraight(FSocket);
  ReachStraight(FUdp);
  Watch(FSocket);
  Watch(FUdp);
}

// Each socket's signals are taken only while it is the current one, so that the last events of
// the one just left go nowhere.
void TQtSocket::Watch(QAbstractSocket& socket) {
  const auto current = [this, &socket] { return &socket == &Current(); };
  QObject::connect(&socket, &QAbstractSocket::connected, [this, current] {
    if (current()) OnConnected();
  });
  QObject::connect(&socket, &QAbstractSocket::errorOccurred,
                   [this, current](QAbstractSocket::SocketError error) {
                     if (current()) OnErrorOccurred(error);
                   });
  QObject::connect(&socket, &QAbstractSocket::disconnected, [this, current] {
    if (current()) OnDisconnected();
  });
  QObject::connect(&socket, &QAbstractSocket::readyRead, [this, current] {
    if (current()) OnReadyRead();
  });
}

QAbstractSocket& TQtSocket::Current() {
  if (FTransport == TSocketTransport::stDatagram) return FUdp;
  return FSocket;
}

// The sockets' own destruction closes them; with no one to tell, their last events go nowhere.
TQtSocket::~TQtSocket() {
  FEvents = nullptr;
  FSocket.abort();
  FUdp.abort();
}

void TQtSocket::SetEvents(ISocketEvents* events) {
  FEvents = events;
  FTlsStream.SetEvents(events);
}

void TQtSocket::SetTls(std::optional<TTlsSettings> tls) {
  FTls = std::move(tls);
}

void TQtSocket::SetTransport(TSocketTransport transport) {
  if (transport == FTransport) return;
  Close();
  FTransport = transport;
}

void TQtSocket::Connect(const std::string& host, const std::string& port) {
  Close();
  const TSocketTarget target = SocketTarget(host, port);
  if (!target.Refusal.empty()) {
    if (FEvents) FEvents->WSocketStartFailed(target.Refusal);
    return;
  }
  FSecured = FTls && FTransport == TSocketTransport::stStream;
  if (FSecured) {
    FTlsStream.Connect(
        QString::fromUtf8(target.Host.data(), static_cast<qsizetype>(target.Host.size())),
        target.Port, *FTls);
    return;
  }
  FConnecting = true;
  // Unbuffered: a frame goes to the kernel in the send call itself, and a read takes the bytes
  // straight from the kernel, without Qt's buffers and the notifier changes they bring with them.
  // A UDP socket "connects" to its one peer: it sends there and takes datagrams from there only.
  Current().connectToHost(
      QString::fromUtf8(target.Host.data(), static_cast<qsizetype>(target.Host.size())),
      target.Port, QIODevice::ReadWrite | QIODevice::Unbuffered);
}

void TQtSocket::Close() {
  FConnecting = false;
  FSocket.abort();
  FUdp.abort();
  FTlsStream.Close();
}

void TQtSocket::Send(const TBytes& bytes) {
  if (FSecured) {
    FTlsStream.Send(bytes);
    return;
  }
  QAbstractSocket& socket = Current();
  if (socket.state() != QAbstractSocket::ConnectedState) return;
  // What the kernel does not take at once, Qt keeps and writes when the socket is ready again;
  // on UDP each write is one datagram.
  socket.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

void TQtSocket::OnConnected() {
  FConnecting = false;
  if (FTransport == TSocketTransport::stDatagram) {
    if (FEvents) FEvents->WSocketSessionConnected();
    return;
  }
  SetHostStreamOptions(FSocket);
  if (FEvents) FEvents->WSocketSessionConnected();
}

void TQtSocket::OnErrorOccurred(QAbstractSocket::SocketError error) {
  // A datagram refused by the peer's host (no one at the port) ends nothing: the request it
  // carried goes unanswered, as a lost datagram does.
  if (!FConnecting) return;
  FConnecting = false;
  if (FEvents) ReportAttemptError(*FEvents, error);
}

void TQtSocket::OnDisconnected() {
  if (FEvents) FEvents->WSocketSessionClosed();
}

// The bytes are read into a buffer that keeps its room from one read to the next; it is taken
// out of the socket while its handler runs, in case the handler's events come back here. An
// unbuffered socket reports the end of the connection only as a failed read, with no signal of
// its own: the peer's close or reset ends the session here, unless the handler of the last bytes
// has already moved on to another connection. At most kSliceBytes are taken per notification:
// the read itself enables the socket's notifier again, so what is left in the kernel is reported
// in the next turn of the event loop.
void TQtSocket::OnReadyRead() {
  if (FTransport == TSocketTransport::stDatagram)
    ReadDatagrams();
  else
    ReadStream();
}

// One data event for each datagram, which is one frame; the socket holds them in order.
void TQtSocket::ReadDatagrams() {
  while (FUdp.state() == QAbstractSocket::ConnectedState && FUdp.hasPendingDatagrams()) {
    const qint64 size = FUdp.pendingDatagramSize();
    TBytes datagram(static_cast<std::size_t>(std::max<qint64>(size, 0)));
    const qint64 count = FUdp.readDatagram(reinterpret_cast<char*>(datagram.data()),
                                           static_cast<qint64>(datagram.size()));
    if (count < 0) return;
    datagram.resize(static_cast<std::size_t>(count));
    if (!datagram.empty() && FEvents) FEvents->WSocketDataAvailable(datagram);
  }
}

void TQtSocket::ReadStream() {
  if (FSocket.state() != QAbstractSocket::ConnectedState) return;
  TBytes received = std::move(FReceived);
  received.clear();
  qint64 count = 0;
  do {
    const std::size_t before = received.size();
    const std::size_t chunk = std::min(kReadChunk, kSliceBytes - before);
    received.resize(before + chunk);
    count =
        FSocket.read(reinterpret_cast<char*>(received.data() + before), static_cast<qint64>(chunk));
    received.resize(before + static_cast<std::size_t>(std::max<qint64>(count, 0)));
  } while (count == static_cast<qint64>(kReadChunk) && received.size() < kSliceBytes);
  if (!received.empty() && FEvents) FEvents->WSocketDataAvailable(received);
  if (FReceived.capacity() < received.capacity()) FReceived = std::move(received);
  if (count < 0 && FEvents && !FConnecting && FSocket.state() == QAbstractSocket::UnconnectedState)
    FEvents->WSocketSessionClosed();
}

}  // namespace vorbel
