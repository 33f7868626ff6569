/*
 * Turns a setup into the command line of the Python peer, starts it and waits until it reports its
 * port. The certificates must exist before the process starts, and building the arguments sees to
 * that, as it asks for the shared set.
 */
#include "support/tls_peer.h"

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "support/test_certificates.h"

namespace vorbel::test {
namespace {

std::vector<std::string> Arguments(const TTlsPeer::TSetup& setup) {
  // The peers sit beside this folder in the source tree.
  const std::filesystem::path tests = std::filesystem::path(__FILE__).parent_path().parent_path();
  const TTestCertificates& files = TestCertificates();
  // Debian's pymodbus is visible to the system interpreter only.
  std::string cert = files.ServerCert();
  std::string key = files.ServerKey();
  // One certificate and its key are always chosen together. OtherHost wins when Expired is set as
  // well.
  if (setup.OtherHost) {
    cert = files.OtherHostCert();
    key = files.OtherHostKey();
  } else if (setup.Expired) {
    cert = files.ExpiredCert();
    key = files.ExpiredKey();
  }
  std::vector<std::string> arguments{"/usr/bin/python3",
                                     (tests / "peers" / "modbus_tls_peer.py").string(),
                                     setup.Mode,
                                     "--cert",
                                     cert,
                                     "--key",
                                     key};
  if (setup.ClientCertificates) arguments.insert(arguments.end(), {"--client-ca", files.Ca()});
  if (setup.Tls12) arguments.emplace_back("--tls12");
  if (setup.Tls11) arguments.emplace_back("--tls11");
  return arguments;
}

}  // namespace

TTlsPeer::TTlsPeer(const TSetup& setup) : FProcess(Arguments(setup)) {
  // What follows "READY " on the line is the port. Without such a line in 20 seconds the
  // constructor throws, and FProcess, already built, is destroyed.
  const std::optional<std::string> port = FProcess.WaitForLine("READY ", std::chrono::seconds(20));
  if (!port) throw std::runtime_error("the TLS peer did not get ready");
  FPort = *port;
}

TTlsPeer::TTlsPeer() : TTlsPeer(TSetup{}) {}

}  // namespace vorbel::test
