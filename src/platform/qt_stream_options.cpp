#include "platform/qt_stream_options.h"

#include <sys/socket.h>

#include <QNetworkProxy>
#include <QVariant>

namespace vorbel {

void ReachStraight(QAbstractSocket& socket) {
  socket.setProxy(QNetworkProxy::NoProxy);
}

void SetHostStreamOptions(QAbstractSocket& socket) {
  socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
  socket.setSocketOption(QAbstractSocket::KeepAliveOption, 0);
  // Linger on with a zero time-out: closing sends a reset.
  const linger resetOnClose{1, 0};
  ::setsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &resetOnClose,
               sizeof resetOnClose);
}

}  // namespace vorbel
