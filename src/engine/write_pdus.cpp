/*
 * Builds the bytes of three Modbus write requests, each returned as a PDU that starts with its
 * function code. All 16-bit fields go out high byte first through High and Low. The two requests
 * of several items check their count before building anything, so the quantity and the byte count
 * fit their fields.
 */
#include "engine/write_pdus.h"

namespace vorbel {
namespace {

std::uint8_t High(std::uint16_t word) {
  return static_cast<std::uint8_t>(word >> 8);
}
std::uint8_t Low(std::uint16_t word) {
  return static_cast<std::uint8_t>(word & 0xFF);
}

}  // namespace

TBytes WriteCoilRequest(std::uint16_t address, bool on) {
  return {0x05, High(address), Low(address), static_cast<std::uint8_t>(on ? 0xFF : 0x00), 0x00};
}

std::optional<TBytes> WriteCoilsRequest(std::uint16_t address, const std::vector<bool>& coils) {
  if (coils.empty() || coils.size() > kMaxWriteCoils) return std::nullopt;
  const auto quantity = static_cast<std::uint16_t>(coils.size());
  // Rounds up, so 9 coils take 2 bytes and the largest request, 1968 coils, takes 246.
  const std::size_t bytes = (coils.size() + 7) / 8;
  TBytes pdu{0x0F,           High(address), Low(address),
             High(quantity), Low(quantity), static_cast<std::uint8_t>(bytes)};
  pdu.resize(pdu.size() + bytes, 0);
  for (std::size_t i = 0; i < coils.size(); ++i) {
    // The data starts at index 6, after the header; coil 10 is bit 2 of pdu[7].
    if (coils[i]) pdu[6 + i / 8] = static_cast<std::uint8_t>(pdu[6 + i / 8] | (1U << (i % 8)));
  }
  return pdu;
}

std::optional<TBytes> WriteRegistersRequest(std::uint16_t address,
                                            std::span<const std::uint16_t> registers) {
  if (registers.empty() || registers.size() > kMaxWriteRegisters) return std::nullopt;
  const auto quantity = static_cast<std::uint16_t>(registers.size());
  TBytes pdu{0x10,           High(address), Low(address),
             High(quantity), Low(quantity), static_cast<std::uint8_t>(2 * quantity)};
  for (const std::uint16_t word : registers)
    pdu.insert(pdu.end(), {High(word), Low(word)});
  return pdu;
}

}  // namespace vorbel
