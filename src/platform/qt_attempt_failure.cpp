/*
 * Turns one socket error into exactly one event, called before the function returns.
 */
#include "platform/qt_attempt_failure.h"

#include "links/connect_failure.h"

namespace vorbel {

// Both callers end their own attempt state first, since the handler may start another connection
// from inside the event.
void ReportAttemptError(ISocketEvents& events, QAbstractSocket::SocketError error) {
  switch (error) {
    case QAbstractSocket::HostNotFoundError:
      events.WSocketStartFailed(HostNotFoundText());
      return;
    case QAbstractSocket::ConnectionRefusedError:
      events.WSocketConnectFailed(TConnectFailure::cfRefused);
      return;
    case QAbstractSocket::NetworkError:  // no route to the host or its network
      events.WSocketConnectFailed(TConnectFailure::cfUnreachable);
      return;
    case QAbstractSocket::SocketTimeoutError:
      events.WSocketConnectFailed(TConnectFailure::cfTimedOut);
      return;
    // Other errors, SocketResourceError for one, still report an outcome, without their code.
    default:
      events.WSocketConnectFailed(TConnectFailure::cfOther);
  }
}

}  // namespace vorbel
