// A peer of tests/peers/modbus_tls_peer.py on 127.0.0.1, ready once constructed, with the
// certificates of test_certificates.h: the server's for localhost and 127.0.0.1 unless told.
// The modes are the script's (see its usage text).
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "support/peer_process.h"

namespace vorbel::test {

class TTlsPeer {
 public:
  // What the burst mode writes: byte i is i * 7 mod 256.
  static constexpr std::size_t kBurstBytes = 64 * 1024;

  struct TSetup {
    // modbus, checked, hang-up, silent, records, reset, bulk, burst; a literal, so that GCC 12 at
    // -O3 does not take a defaulted string member of a designated initializer for uninitialised
    const char* Mode = "modbus";
    bool OtherHost = false;           // the certificate for device.example and 10.0.0.1
    bool Expired = false;             // the server's certificate, expired
    bool ClientCertificates = false;  // a client certificate from the CA is required
    bool Tls12 = false;               // TLS 1.2 at most
    bool Tls11 = false;               // TLS 1.1 alone
  };

  // Throws std::runtime_error when the peer does not get ready.
  explicit TTlsPeer(const TSetup& setup);
  // The modbus mode with the server's certificate.
  TTlsPeer();

  const std::string& Port() const { return FPort; }
  // The rest of the peer's next line that starts with prefix ("SESSION "); nothing when none
  // comes within the time.
  std::optional<std::string> WaitForLine(
      const std::string& prefix, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return FProcess.WaitForLine(prefix, timeout);
  }

 private:
  TPeerProcess FProcess;
  std::string FPort;
};

}  // namespace vorbel::test
