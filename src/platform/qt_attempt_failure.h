// A connection attempt that one of Qt's sockets ended with an error, as the link's events: a
// name that does not resolve cannot start, the other errors end the attempt with their reason.
#pragma once

#include <QAbstractSocket>

#include "links/socket.h"

namespace vorbel {

void ReportAttemptError(ISocketEvents& events, QAbstractSocket::SocketError error);

}  // namespace vorbel
