// What the tests of the whole exchange path share: the libmodbus slave's path, the time limit of
// every wait, the register values the slaves hold, and readable register arrays in failures.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "engine/unit_types.h"
#include "support/modbus_peers.h"
#include "support/slave_link.h"

namespace vorbel {

// gtest prints the arrays of the expectations through this.
inline void PrintTo(const TRegEntry& entry, std::ostream* out) {
  *out << std::hex << entry.Addr << "=" << entry.Value << std::dec;
}

namespace test {

#ifdef VORBEL_MODBUS_SLAVE
inline const std::string kSlaveProgram = VORBEL_MODBUS_SLAVE;
#else
inline const std::string kSlaveProgram;  // built without libmodbus
#endif

inline void PrintTo(const TSlaveChoice& row, std::ostream* out) {
  *out << row.Name;
}

// Generous: peers start and answer late on a loaded machine. Only a fault waits this long.
inline constexpr std::chrono::milliseconds kWait{15000};

// What a read of count holding registers from first gives on the slaves of modbus_peers.h.
inline TRegArray SlaveRegisters(std::uint16_t first, std::uint16_t count) {
  TRegArray values;
  for (std::uint16_t n = first; n < first + count; ++n)
    values.push_back({n, TSlaveLayout::Register(n)});
  return values;
}

}  // namespace test
}  // namespace vorbel
