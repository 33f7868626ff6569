// The options of a host link's sockets: the way to the device, set before connecting, and those of
// its TCP connection, plain or under TLS, set once it stands.
#pragma once

#include <QAbstractSocket>

namespace vorbel {

// Straight to the device, never through a proxy that the desktop or the environment names for web
// traffic: such a proxy would carry the link elsewhere, or nowhere.
void ReachStraight(QAbstractSocket& socket);

// Nagle off, so that a request leaves at once; no keep-alive probes; a close that resets the
// connection and discards unsent data at once.
void SetHostStreamOptions(QAbstractSocket& socket);

}  // namespace vorbel
