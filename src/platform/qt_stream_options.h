// The options of a host link's TCP connection, plain or under TLS, set once it stands.
#pragma once

#include <QAbstractSocket>

namespace vorbel {

// Nagle off, so that a request leaves at once; no keep-alive probes; a close that resets the
// connection and discards unsent data at once.
void SetHostStreamOptions(QAbstractSocket& socket);

}  // namespace vorbel
