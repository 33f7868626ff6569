/*
 * Builds the command line for a slave, starts it as a TPeerProcess and waits for its READY line,
 * which carries the port for TCP. If that wait throws, the FProcess member is already built, so
 * its destructor stops the child. TakeStats later fetches a report over the same output pipe.
 */
#include "support/modbus_peers.h"

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace vorbel::test {
namespace {

// Debian's pymodbus is visible to the system interpreter only.
const char* const kPython = "/usr/bin/python3";
// Python and its pymodbus take their time to start on a loaded machine.
constexpr std::chrono::milliseconds kStartLimit{20000};
constexpr std::chrono::milliseconds kStatsLimit{5000};

std::vector<std::string> PymodbusArguments(TPeerFraming framing, const std::string& device) {
  // The peers sit beside this folder in the source tree.
  const std::filesystem::path tests = std::filesystem::path(__FILE__).parent_path().parent_path();
  // Two parent_path() steps take tests/support/modbus_peers.cpp to tests, giving
  // tests/peers/modbus_peer.py.
  const std::string script = (tests / "peers" / "modbus_peer.py").string();
  switch (framing) {
    case TPeerFraming::pfTcp:
      return {kPython, script, "tcp", "0", "127.0.0.1"};
    case TPeerFraming::pfRtu:
      return {kPython, script, "rtu", device};
    case TPeerFraming::pfAscii:
      return {kPython, script, "ascii", device};
  }
  // Reached only by a value outside the enumeration.
  throw std::invalid_argument("unknown framing");
}

std::vector<std::string> SlaveArguments(const std::string& program, TPeerFraming framing,
                                        const std::string& device, std::int32_t baud) {
  switch (framing) {
    case TPeerFraming::pfTcp:
      return {program, "tcp", "0"};
    case TPeerFraming::pfRtu:
      return {program, "rtu", device, std::to_string(baud)};
    // ASCII leaves the switch for the throw below, before a process is started.
    case TPeerFraming::pfAscii:
      break;
  }
  throw std::invalid_argument("the libmodbus slave speaks TCP and RTU only");
}

// Waits for "READY <where>" and gives the port for TCP (0 for a serial device).
std::uint16_t AwaitReady(TPeerProcess& process, TPeerFraming framing, const std::string& name) {
  const std::optional<std::string> where = process.WaitForLine("READY ", kStartLimit);
  if (!where) throw std::runtime_error(name + " did not get ready");
  // WaitForLine has cut off the prefix, so "READY 40123" arrives as "40123"; std::stoi throws when
  // no number stands there.
  return framing == TPeerFraming::pfTcp ? static_cast<std::uint16_t>(std::stoi(*where)) : 0;
}

}  // namespace

TPymodbusPeer::TPymodbusPeer(TPeerFraming framing, const std::string& device)
    : FProcess(PymodbusArguments(framing, device)) {
  FPort = AwaitReady(FProcess, framing, "the pymodbus peer");
}

TLibmodbusSlave::TLibmodbusSlave(const std::string& program, TPeerFraming framing,
                                 const std::string& device, std::int32_t baud)
    : FProcess(SlaveArguments(program, framing, device, baud)) {
  FPort = AwaitReady(FProcess, framing, "the libmodbus slave");
}

TSlaveStats TLibmodbusSlave::TakeStats() {
  ::kill(FProcess.Pid(), SIGUSR1);
  // Other lines met on the way to the report are dropped.
  const std::optional<std::string> line = FProcess.WaitForLine("STATS ", kStatsLimit);
  if (!line) throw std::runtime_error("the libmodbus slave gave no report");
  TSlaveStats stats;
  std::istringstream fields(*line);
  // P99 comes last, after the service time, not beside P90. Fewer than six numbers set the fail
  // state and lead to the throw; text after the sixth is ignored.
  fields >> stats.Gaps >> stats.MedianGapNs >> stats.P90GapNs >> stats.MaxGapNs >>
      stats.MedianServiceNs >> stats.P99GapNs;
  if (!fields) throw std::runtime_error("unreadable report: " + *line);
  return stats;
}

}  // namespace vorbel::test
