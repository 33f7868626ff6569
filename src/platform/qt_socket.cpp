#include "platform/qt_socket.h"

#include <sys/socket.h>

#include <QString>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/unit_messages.h"
#include "links/unit_link_address.h"

namespace vorbel {

TQtSocket::TQtSocket() {
  QObject::connect(&FSocket, &QTcpSocket::connected, [this] { OnConnected(); });
  QObject::connect(&FSocket, &QTcpSocket::errorOccurred,
                   [this](QAbstractSocket::SocketError error) { OnErrorOccurred(error); });
  QObject::connect(&FSocket, &QTcpSocket::disconnected, [this] { OnDisconnected(); });
  QObject::connect(&FSocket, &QTcpSocket::readyRead, [this] { OnReadyRead(); });
}

// The socket's own destruction closes it; with no one to tell, its last events go nowhere.
TQtSocket::~TQtSocket() {
  FEvents = nullptr;
  FSocket.abort();
}

void TQtSocket::SetEvents(ISocketEvents* events) {
  FEvents = events;
}

void TQtSocket::Connect(const std::string& host, const std::string& port) {
  Close();
  const std::string_view address = StripIpv6Brackets(host);
  const std::optional<std::uint16_t> portNumber = TcpPortNumber(port);
  if (address.empty() || !portNumber) {
    const std::string text =
        MessageText(msg::CannotConnect) + ": " +
        (address.empty() ? MessageText(msg::NoHost)
                         : "\"" + port + "\" " + MessageText(msg::NotATcpPort));
    if (FEvents) FEvents->WSocketStartFailed(text);
    return;
  }
  FConnecting = true;
  // Unbuffered: a frame goes to the kernel in the send call itself, and a read takes the bytes
  // straight from the kernel, without Qt's buffers and the notifier changes they bring with them.
  FSocket.connectToHost(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())),
                        *portNumber, QIODevice::ReadWrite | QIODevice::Unbuffered);
}

void TQtSocket::Close() {
  FConnecting = false;
  FSocket.abort();
}

void TQtSocket::Send(const TBytes& bytes) {
  if (FSocket.state() != QAbstractSocket::ConnectedState) return;
  // What the kernel does not take at once, Qt keeps and writes when the socket is ready again.
  FSocket.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

void TQtSocket::OnConnected() {
  FConnecting = false;
  FSocket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
  FSocket.setSocketOption(QAbstractSocket::KeepAliveOption, 0);
  // Linger on with a zero time-out: closing sends a reset and discards unsent data at once.
  const linger resetOnClose{1, 0};
  ::setsockopt(static_cast<int>(FSocket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &resetOnClose,
               sizeof resetOnClose);
  if (FEvents) FEvents->WSocketSessionConnected();
}

void TQtSocket::OnErrorOccurred(QAbstractSocket::SocketError error) {
  if (!FConnecting) return;
  FConnecting = false;
  if (!FEvents) return;
  if (error == QAbstractSocket::HostNotFoundError)
    FEvents->WSocketStartFailed(FSocket.errorString().toStdString());
  else
    FEvents->WSocketConnectFailed();
}

void TQtSocket::OnDisconnected() {
  if (FEvents) FEvents->WSocketSessionClosed();
}

// The bytes are read into a buffer that keeps its room from one read to the next; it is taken
// out of the socket while its handler runs, in case the handler's events come back here. An
// unbuffered socket reports the end of the connection only as a failed read, with no signal of
// its own: the peer's close or reset ends the session here, unless the handler of the last bytes
// has already moved on to another connection.
void TQtSocket::OnReadyRead() {
  if (FSocket.state() != QAbstractSocket::ConnectedState) return;
  TBytes received = std::move(FReceived);
  received.clear();
  qint64 count = 0;
  do {
    const std::size_t before = received.size();
    received.resize(before + kReadChunk);
    count = FSocket.read(reinterpret_cast<char*>(received.data() + before),
                         static_cast<qint64>(kReadChunk));
    received.resize(before + static_cast<std::size_t>(std::max<qint64>(count, 0)));
  } while (count == static_cast<qint64>(kReadChunk));
  if (!received.empty() && FEvents) FEvents->WSocketDataAvailable(received);
  if (FReceived.capacity() < received.capacity()) FReceived = std::move(received);
  if (count < 0 && FEvents && !FConnecting && FSocket.state() == QAbstractSocket::UnconnectedState)
    FEvents->WSocketSessionClosed();
}

}  // namespace vorbel
