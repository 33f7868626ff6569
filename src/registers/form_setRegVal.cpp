#include "registers/form_setRegVal.h"

#include <array>

#include "engine/unit_numbers.h"

namespace vorbel {

namespace {
constexpr std::array<std::uint8_t, 4> kWriteFunctions{0x05, 0x06, 0x0F, 0x10};

std::uint8_t High(std::uint16_t word) {
  return static_cast<std::uint8_t>(word >> 8);
}
std::uint8_t Low(std::uint16_t word) {
  return static_cast<std::uint8_t>(word & 0xFF);
}
}  // namespace

std::optional<TBytes> WriteRequest(int funcIndex, std::uint16_t address, std::uint16_t value) {
  if (funcIndex < 0 || funcIndex >= static_cast<int>(kWriteFunctions.size())) return std::nullopt;
  const std::uint8_t function = kWriteFunctions[static_cast<std::size_t>(funcIndex)];
  TBytes pdu{function, High(address), Low(address)};
  if (function == 0x0F || function == 0x10) {
    // Quantity 0001h and byte count 02h for both, so that 0Fh carries the whole 16-bit value.
    pdu.insert(pdu.end(), {0x00, 0x01, 0x02});
  }
  pdu.insert(pdu.end(), {High(value), Low(value)});
  return pdu;
}

std::optional<std::uint16_t> ReadWriteValue(const std::string& text, TNumBase base) {
  const std::optional<std::int32_t> value = ReadInBase(text, base);
  if (!value || *value < kLeastWriteValue || *value > kGreatestWriteValue) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

bool IsBeyond16Bits(const std::string& text, TNumBase base) {
  return ReadInBase(text, base).has_value() && !ReadWriteValue(text, base).has_value();
}

}  // namespace vorbel
