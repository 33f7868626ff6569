// The TLS settings of a host link as Qt's configuration of a client session: TLS 1.2 or later
// (Modbus/TCP Security allows nothing older), the server's certificate verified against the CA
// file, or the system's CAs when no file is named, and the client's own certificate and key when
// both are named.
#pragma once

#include <QSslConfiguration>
#include <string>

#include "links/socket.h"

namespace vorbel {

struct TTlsConfiguration {
  QSslConfiguration Configuration;
  // Why the files cannot be used, naming the file: "CA file ca.pem: no PEM certificate in it".
  // Empty when Configuration is ready.
  std::string Problem;
};

// Reads the files named. Whether the key belongs to the certificate is known only when the TLS
// library sets up the session with both.
TTlsConfiguration TlsConfiguration(const TTlsSettings& settings);

}  // namespace vorbel
