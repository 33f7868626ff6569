// The pymodbus slave of tests/peers/modbus_peer.py with its options, for the tests of the pages
// (configurator, console, search and ping): more registers than the 100 of the exchange tests,
// or other device identifiers. Over TCP on the loopback or on a fresh socat pty pair; the test
// can make the device fall silent, and everything is stopped by its pid when the object goes.
#pragma once

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/modbus_peers.h"
#include "support/peer_process.h"
#include "support/pty_pair.h"

namespace vorbel::test {

struct TDeviceOptions {
  std::vector<int> Ids;  // empty: device 1
  int Registers = 0;     // 0: the 100 holding registers; more are 0 from register 100 on
};

class TPymodbusDevice {
 public:
  // Throws std::runtime_error when socat or the peer does not get ready.
  TPymodbusDevice(TPeerFraming framing, const TDeviceOptions& options) {
    std::vector<std::string> argv{"/usr/bin/python3", VORBEL_PYMODBUS_PEER};
    if (!options.Ids.empty()) {
      std::string ids;
      for (const int id : options.Ids)
        ids += (ids.empty() ? "" : ",") + std::to_string(id);
      argv.insert(argv.end(), {"--ids", ids});
    }
    if (options.Registers != 0)
      argv.insert(argv.end(), {"--registers", std::to_string(options.Registers)});
    switch (framing) {
      case TPeerFraming::pfTcp:
        argv.insert(argv.end(), {"tcp", "0", "127.0.0.1"});
        break;
      case TPeerFraming::pfRtu:
      case TPeerFraming::pfAscii:
        FPair = std::make_unique<TSocatPtyPair>();
        argv.insert(argv.end(),
                    {framing == TPeerFraming::pfRtu ? "rtu" : "ascii", FPair->Second()});
        FAddress = FPair->First();
        break;
    }
    FProcess = std::make_unique<TPeerProcess>(argv);
    // Python and its pymodbus take their time to start on a loaded machine.
    const auto where = FProcess->WaitForLine("READY ", std::chrono::seconds(20));
    if (!where) throw std::runtime_error("the pymodbus device did not get ready");
    if (framing == TPeerFraming::pfTcp) FAddress = "127.0.0.1:" + *where;
  }

  ~TPymodbusDevice() {
    // A frozen peer would keep the termination signal pending.
    if (FFrozen && FProcess) ::kill(FProcess->Pid(), SIGCONT);
  }

  TPymodbusDevice(const TPymodbusDevice&) = delete;
  TPymodbusDevice& operator=(const TPymodbusDevice&) = delete;

  // What the operator types into the address field.
  const std::string& Address() const { return FAddress; }

  // The device hangs: its end of the link stays open (the TCP connection, the pty), but nothing
  // is answered any more.
  void Freeze() {
    ::kill(FProcess->Pid(), SIGSTOP);
    FFrozen = true;
  }
  // The device goes away. On a pty pair the line stays, as a serial line whose device lost its
  // power; on TCP the connection closes.
  void End() { FProcess->Stop(); }

 private:
  // The pair outlives the peer that holds one of its devices.
  std::unique_ptr<TSocatPtyPair> FPair;
  std::unique_ptr<TPeerProcess> FProcess;
  std::string FAddress;
  bool FFrozen = false;
};

}  // namespace vorbel::test
