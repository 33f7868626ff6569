// The Modbus slaves that the exchange tests and the link benchmark start: the pymodbus slave of
// tests/peers/modbus_peer.py (TCP, RTU or ASCII) and the libmodbus slave of
// tests/peers/modbus_slave.cpp (TCP or RTU). Both hold the same registers and answer the same
// device, so one test runs against either; each is ready once constructed and stopped by its pid.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "support/peer_process.h"

namespace vorbel::test {

// What both slaves hold.
struct TSlaveLayout {
  static constexpr std::uint8_t kDeviceId = 1;  // the only identifier answered
  static constexpr std::uint16_t kRegisterCount = 100;
  static constexpr std::uint16_t kRegisterBase = 0x1000;  // holding register n holds this plus n
  static constexpr std::uint16_t Register(std::uint16_t n) {
    return static_cast<std::uint16_t>(kRegisterBase + n);
  }
};

enum class TPeerFraming { pfTcp, pfRtu, pfAscii };

class TPymodbusPeer {
 public:
  // A serial read here is answered after noise bytes without a ":" (ASCII and RTU only).
  static constexpr std::uint16_t kNoiseAddress = 90;

  // TCP on 127.0.0.1 at a free port, or the framing on the serial device (a pty end). Throws
  // std::runtime_error when the peer does not get ready.
  explicit TPymodbusPeer(TPeerFraming framing, const std::string& device = {});

  std::uint16_t Port() const { return FPort; }  // TCP only
  pid_t Pid() const { return FProcess.Pid(); }

 private:
  TPeerProcess FProcess;
  std::uint16_t FPort = 0;
};

// The gaps the libmodbus slave saw since its start or the previous report (see modbus_slave.cpp).
struct TSlaveStats {
  std::int64_t Gaps = 0;
  std::int64_t MedianGapNs = 0;
  std::int64_t P90GapNs = 0;
  std::int64_t MaxGapNs = 0;
  std::int64_t MedianServiceNs = 0;
  std::int64_t P99GapNs = 0;
};

class TLibmodbusSlave {
 public:
  // program is the built slave; for TCP the device is empty and a free port is taken, for RTU the
  // slave opens the device at the speed. Throws std::runtime_error when it does not get ready.
  TLibmodbusSlave(const std::string& program, TPeerFraming framing, const std::string& device = {},
                  std::int32_t baud = 115200);

  std::uint16_t Port() const { return FPort; }  // TCP only
  pid_t Pid() const { return FProcess.Pid(); }
  // Asks for the report and waits for it; the slave then counts afresh. Throws
  // std::runtime_error when no report comes.
  TSlaveStats TakeStats();

 private:
  TPeerProcess FProcess;
  std::uint16_t FPort = 0;
};

}  // namespace vorbel::test
