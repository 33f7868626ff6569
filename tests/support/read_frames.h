// A read of two holding registers of device 1 as an MBAP frame, and its answer from the Modbus TCP
// peer or the TLS peer, which has the TCP peer's registers: n holds kRegisterBase + n.
#pragma once

#include <cstdint>

#include "engine/unit_types.h"
#include "support/modbus_tcp_peer.h"

namespace vorbel::test {

inline TBytes ReadRequest(std::uint16_t id, std::uint16_t address) {
  return {
      static_cast<std::uint8_t>(id >> 8),      static_cast<std::uint8_t>(id),      0, 0, 0, 6, 1, 3,
      static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address), 0, 2};
}

// Length 7, device 1, function 3, four data bytes.
inline TBytes ReadAnswer(std::uint16_t id, std::uint16_t address) {
  const auto first = static_cast<std::uint16_t>(TModbusTcpPeer::kRegisterBase + address);
  const auto second = static_cast<std::uint16_t>(first + 1);
  return {static_cast<std::uint8_t>(id >> 8),
          static_cast<std::uint8_t>(id),
          0,
          0,
          0,
          7,
          1,
          3,
          4,
          static_cast<std::uint8_t>(first >> 8),
          static_cast<std::uint8_t>(first),
          static_cast<std::uint8_t>(second >> 8),
          static_cast<std::uint8_t>(second)};
}

}  // namespace vorbel::test
