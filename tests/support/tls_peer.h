// A peer of tests/peers/modbus_tls_peer.py on 127.0.0.1, ready once constructed, with the
// certificates of test_certificates.h: the server's for localhost and 127.0.0.1 unless told.
#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/peer_process.h"
#include "support/test_certificates.h"

namespace vorbel::test {

class TTlsPeer {
 public:
  struct TSetup {
    std::string Mode = "modbus";      // modbus, hang-up, records or reset
    bool OtherHost = false;           // the certificate for device.example and 10.0.0.1
    bool ClientCertificates = false;  // a client certificate from the CA is required
    bool Tls12 = false;               // TLS 1.2 at most
    bool Tls11 = false;               // TLS 1.1 alone
  };

  TTlsPeer(const std::string& script, const TSetup& setup) : FProcess(Arguments(script, setup)) {
    const std::optional<std::string> port =
        FProcess.WaitForLine("READY ", std::chrono::seconds(20));
    if (!port) throw std::runtime_error("the TLS peer did not get ready");
    FPort = *port;
  }

  const std::string& Port() const { return FPort; }
  // The rest of the peer's next line that starts with prefix ("SESSION "); nothing when none
  // comes within the time.
  std::optional<std::string> WaitForLine(
      const std::string& prefix, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return FProcess.WaitForLine(prefix, timeout);
  }

 private:
  static std::vector<std::string> Arguments(const std::string& script, const TSetup& setup) {
    const TTestCertificates& files = TestCertificates();
    std::vector<std::string> arguments{"/usr/bin/python3",
                                       script,
                                       setup.Mode,
                                       "--cert",
                                       setup.OtherHost ? files.OtherHostCert() : files.ServerCert(),
                                       "--key",
                                       setup.OtherHost ? files.OtherHostKey() : files.ServerKey()};
    if (setup.ClientCertificates) arguments.insert(arguments.end(), {"--client-ca", files.Ca()});
    if (setup.Tls12) arguments.emplace_back("--tls12");
    if (setup.Tls11) arguments.emplace_back("--tls11");
    return arguments;
  }

  TPeerProcess FProcess;
  std::string FPort;
};

}  // namespace vorbel::test
