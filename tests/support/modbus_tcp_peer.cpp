#include "support/modbus_tcp_peer.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vorbel::test {
namespace {

// Debian's pymodbus is visible to the system interpreter only.
const char* const kPython = "/usr/bin/python3";

std::string PeerScript() {
  // The peers sit beside this folder in the source tree.
  const std::filesystem::path tests = std::filesystem::path(__FILE__).parent_path().parent_path();
  return (tests / "peers" / "modbus_tcp_peer.py").string();
}

}  // namespace

TModbusTcpPeer::TModbusTcpPeer(const std::string& listenAddress)
    : FProcess(std::vector<std::string>{kPython, PeerScript(), "0", listenAddress}) {
  const std::optional<std::string> port =
      FProcess.WaitForLine("READY ", std::chrono::milliseconds(20000));
  if (!port) throw std::runtime_error("the Modbus TCP peer did not get ready on " + listenAddress);
  FPort = static_cast<std::uint16_t>(std::stoi(*port));
}

std::optional<std::string> TModbusTcpPeer::WaitForConnectionEnd(std::chrono::milliseconds timeout) {
  return FProcess.WaitForLine("CLOSED ", timeout);
}

}  // namespace vorbel::test
