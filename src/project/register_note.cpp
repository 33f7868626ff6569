/*
 * Builds the tool tip for one register by finding its map entry, collecting the registers of the
 * value it belongs to from those the grid holds, and adding a line per named bit field.
 */
#include "project/register_note.h"

#include <algorithm>
#include <vector>

namespace vorbel {

std::string RegisterNote(const TRegisterMap& map, std::uint8_t function, const TRegArray& values,
                         std::size_t at) {
  if (at >= values.size()) return {};
  const std::uint16_t address = values[at].Addr;
  const TRegisterInfo* info = map.Find(function, address);
  if (info == nullptr) return {};
  const std::uint16_t head = info->ValueHead(address);
  std::vector<std::uint16_t> registers;
  for (std::size_t i = 0; i < info->RegistersPerValue(); ++i) {
    const auto wanted = static_cast<std::uint16_t>(head + i);
    const auto found = std::find_if(values.begin(), values.end(),
                                    [&](const TRegEntry& entry) { return entry.Addr == wanted; });
    // Stopping at the first gap leaves the list short, which the size comparison below turns into
    // "?".
    if (found == values.end()) break;
    registers.push_back(found->Value);
  }
  std::string note = info->Name.empty() ? RegisterTypeName(info->Type) : info->Name;
  note += registers.size() == info->RegistersPerValue() ? ": " + ValueText(*info, registers)
                                                        : std::string(": ?");
  if (!info->Writable) note += " (read-only)";
  for (const TBitField& field : info->Bits) {
    // For bits 4 to 7 the width is 4 and the mask 15, so a word of 0x35 gives 3. The bits come
    // from the register pointed at, not from the value's head.
    const unsigned width = field.High - field.Low + 1U;
    const unsigned bits = (values[at].Value >> field.Low) & ((1U << width) - 1U);
    note += "\n" + field.Name + " (" + std::to_string(field.Low) +
            (field.High != field.Low ? "-" + std::to_string(field.High) : "") +
            "): " + std::to_string(bits);
  }
  return note;
}

}  // namespace vorbel
