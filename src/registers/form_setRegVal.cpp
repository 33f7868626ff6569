/*
 * Builds the request that writes one register and checks the texts typed for it. The Refuse
 * functions return the message to show, or nothing when they have no objection, which suits them
 * as the dialog's TValueCheck.
 */
#include "registers/form_setRegVal.h"

#include <array>

#include "engine/unit_messages.h"
#include "engine/unit_numbers.h"

namespace vorbel {

namespace {
// In FuncList's order, since the list index picks the entry.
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
  // Address 100 and value 500 give 06 00 64 01 F4 for index 1, and 10 00 64 00 01 02 01 F4 for
  // index 3.
  pdu.insert(pdu.end(), {High(value), Low(value)});
  return pdu;
}

std::optional<std::uint16_t> ReadWriteValue(const std::string& text, TNumBase base) {
  const std::optional<std::int32_t> value = ReadInBase(text, base);
  // The range is tested before the cast, which would otherwise wrap: 65536 would turn into 0.
  // Negative values down to -32768 wrap on purpose, -1 to FFFFh.
  if (!value || *value < kLeastWriteValue || *value > kGreatestWriteValue) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

bool IsBeyond16Bits(const std::string& text, TNumBase base) {
  return ReadInBase(text, base).has_value() && !ReadWriteValue(text, base).has_value();
}

std::optional<std::string> Refuse16BitValue(const std::string& text, TNumBase base) {
  // A text that does not read in the base gets no message here, just like a value that fits;
  // ReadWriteValue is what tells the two apart.
  if (!IsBeyond16Bits(text, base)) return std::nullopt;
  return MessageText(msg::ValueBeyond16Bits);
}

std::optional<std::string> RefuseCoilStates(const std::string& text) {
  if (!text.empty() && text.size() <= kMaxWriteCoils &&
      text.find_first_not_of("01") == std::string::npos)
    return std::nullopt;
  return MessageText(msg::ValueNotOfFormat) + " 0/1, 1 \u2026 " + std::to_string(kMaxWriteCoils);
}

std::optional<std::string> RefuseWideValue(const std::string& text, TWideFormat format,
                                           std::size_t stringRegisters) {
  const TWideParse parsed = ParseWide(text, format, stringRegisters);
  const TWideError* error = std::get_if<TWideError>(&parsed);
  if (error == nullptr) return std::nullopt;
  const std::string name = WideFormatName(format);
  switch (*error) {
    case TWideError::weOutOfRange: {
      std::string range = WideRangeText(format, stringRegisters);
      // The first " to " of the range, four characters long, becomes an ellipsis as in the coil
      // message; a range text without it is shown unchanged.
      const std::size_t to = range.find(" to ");
      if (to != std::string::npos) range.replace(to, 4, " \u2026 ");
      return MessageText(msg::ValueBeyondFormat) + " " + name + ": " + range;
    }
    case TWideError::weTooLong:
      // The limit is given in characters, two to a register: 8 registers take 16.
      return MessageText(msg::StringTooLong) + " " + std::to_string(2 * stringRegisters);
    // Both leave the switch for the general message below, which names just the format.
    case TWideError::weNotANumber:
    case TWideError::weNotLatin1:
      break;
  }
  return MessageText(msg::ValueNotOfFormat) + " " + name;
}

}  // namespace vorbel
