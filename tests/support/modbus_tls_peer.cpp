/*
 * Starts the TLS slave script with the certificate files and options asked for, then waits up to
 * 20 seconds for READY and takes the port from it.
 */
#include "support/modbus_tls_peer.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vorbel::test {

namespace {

// Debian's pymodbus is visible to the system interpreter only.
const char* const kPython = "/usr/bin/python3";

std::vector<std::string> PeerCommand(const TModbusTlsPeerFiles& files) {
  const std::filesystem::path tests = std::filesystem::path(__FILE__).parent_path().parent_path();
  std::vector<std::string> command{kPython, (tests / "peers" / "pymodbus_tls_server.py").string(),
                                   files.CertFile, files.KeyFile};
  // Left out rather than passed empty, so the script gets the option only together with a file.
  if (!files.ClientCaFile.empty())
    command.insert(command.end(), {"--client-ca", files.ClientCaFile});
  if (files.Tls12Only) command.emplace_back("--tls12");
  return command;
}

}  // namespace

TModbusTlsPeer::TModbusTlsPeer(const TModbusTlsPeerFiles& files) : FProcess(PeerCommand(files)) {
  const std::optional<std::string> port =
      FProcess.WaitForLine("READY ", std::chrono::milliseconds(20000));
  // FProcess is already built here, so the throw also stops the child through its destructor.
  if (!port) throw std::runtime_error("the Modbus/TCP Security peer did not get ready");
  FPort = static_cast<std::uint16_t>(std::stoi(*port));
}

}  // namespace vorbel::test
