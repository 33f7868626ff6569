// The pymodbus TCP slave of tests/peers/modbus_tcp_peer.py, started on a port of its own choice
// and ready to accept connections once constructed. Its magic register addresses misbehave on
// purpose (see the script).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "support/peer_process.h"

namespace vorbel::test {

class TModbusTcpPeer {
 public:
  static constexpr std::uint16_t kSplitAnswerAddress = 9000;   // answer in two pieces
  static constexpr std::uint16_t kDoubleAnswerAddress = 9001;  // two frames in one write
  static constexpr std::uint16_t kCloseAddress = 9002;         // closes the connection
  // Holding register n holds this plus n.
  static constexpr std::uint16_t kRegisterBase = 0x1000;

  // Listens on the loopback address given ("127.0.0.1", "::1"). Throws std::runtime_error when
  // the peer does not get ready.
  explicit TModbusTcpPeer(const std::string& listenAddress = "127.0.0.1");

  std::uint16_t Port() const { return FPort; }
  // How the next client connection to end ended: "reset" or "clean"; nothing when no
  // connection ends within the time.
  std::optional<std::string> WaitForConnectionEnd(std::chrono::milliseconds timeout);

 private:
  TPeerProcess FProcess;
  std::uint16_t FPort = 0;
};

}  // namespace vorbel::test
