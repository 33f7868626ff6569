// A Modbus slave on a link of its own, for the tests and the benchmark that drive the program
// through it: a TCP slave on the loopback, or a serial slave on one end of a fresh socat pty pair
// whose other end the program opens. Everything is stopped by its pid when the object goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "support/modbus_peers.h"
#include "support/pty_pair.h"

namespace vorbel::test {

enum class TSlaveSoftware { ssPymodbus, ssLibmodbus };

struct TSlaveChoice {
  const char* Name;  // for the names of table rows
  TSlaveSoftware Software;
  TPeerFraming Framing;
};

class TSlaveOnLink {
 public:
  // slaveProgram: the built libmodbus slave, for TSlaveSoftware::ssLibmodbus. baud: the speed
  // the libmodbus slave sets on its device. Throws std::runtime_error when a peer does not start.
  explicit TSlaveOnLink(const TSlaveChoice& choice, const std::string& slaveProgram = {},
                        std::int32_t baud = 115200);

  // What the operator types into the address field to reach the slave.
  const std::string& Address() const { return FAddress; }
  TPeerFraming Framing() const { return FFraming; }
  TLibmodbusSlave* Libmodbus() { return FLibmodbus.get(); }

 private:
  TPeerFraming FFraming;
  std::unique_ptr<TSocatPtyPair> FPair;
  std::unique_ptr<TPymodbusPeer> FPymodbus;
  std::unique_ptr<TLibmodbusSlave> FLibmodbus;
  std::string FAddress;
};

}  // namespace vorbel::test
