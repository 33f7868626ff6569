// The pymodbus Modbus/TCP Security slave of tests/peers/pymodbus_tls_server.py on 127.0.0.1,
// started on a free port and ready to accept connections once constructed. Holding register n
// holds 0x1000 + n.
#pragma once

#include <cstdint>
#include <string>

#include "support/peer_process.h"

namespace vorbel::test {

struct TModbusTlsPeerFiles {
  std::string CertFile;
  std::string KeyFile;
  // The CA of the client certificates taken; none: no client certificate asked for.
  std::string ClientCaFile;
  // TLS 1.2 only, so that a refused client certificate ends the handshake itself.
  bool Tls12Only = false;
};

class TModbusTlsPeer {
 public:
  static constexpr std::uint16_t kRegisterBase = 0x1000;

  // Throws std::runtime_error when the peer does not get ready.
  explicit TModbusTlsPeer(const TModbusTlsPeerFiles& files);

  std::uint16_t Port() const { return FPort; }

 private:
  TPeerProcess FProcess;
  std::uint16_t FPort = 0;
};

}  // namespace vorbel::test
