// The standard write requests of several items (protocol data units, function code first): coils
// as every slave stack takes them, and registers in the order given. Both the register page and
// the configurator send them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/unit_types.h"

namespace vorbel {

// 05h with FF00h for on and 0000h for off.
TBytes WriteCoilRequest(std::uint16_t address, bool on);

// 0Fh with the quantity, the byte count and the coils packed eight to a byte, the first coil in
// bit 0 of the first byte. Nothing for no coils or more than one request carries: 1968, the
// most that the byte count's 246 data bytes of a 253-byte PDU hold.
std::optional<TBytes> WriteCoilsRequest(std::uint16_t address, const std::vector<bool>& coils);
inline constexpr std::size_t kMaxWriteCoils = 0x7B0;

// 10h with the registers in the order given; nothing for none or more than one request carries
// (123).
std::optional<TBytes> WriteRegistersRequest(std::uint16_t address,
                                            std::span<const std::uint16_t> registers);
inline constexpr std::size_t kMaxWriteRegisters = 123;

}  // namespace vorbel
