#include "configurator/config_file.h"

#include <utility>

#include "engine/unit_messages.h"
#include "engine/unit_numbers.h"

namespace vorbel {
namespace {

std::string NameError(const std::string& name, int message) {
  return "'" + name + "' " + MessageText(message);
}

std::string NotAnInteger(const std::string& name) {
  return NameError(name, msg::NotAnInteger);
}

// Only the four tables have write functions; a file of another table cannot be written, and
// guessing a function for it would send requests the operator never meant.
std::string NotATable(const std::string& name) {
  return NameError(name, msg::NotATable);
}

TConfigReading Failed(std::string error) {
  return TConfigReading{{}, std::move(error)};
}

}  // namespace

TConfigReading ReadConfigGroups(const TIniFile& file) {
  TConfigReading reading;
  for (const std::string& section : file.SectionNames()) {
    const std::optional<std::int32_t> number = ReadInt(section);
    if (!number) return Failed(NotAnInteger(section));
    const auto funcCode = static_cast<std::uint8_t>(*number);
    if (funcCode < 1 || funcCode > 4) return Failed(NotATable(section));

    bool first = true;
    std::uint16_t previous = 0;
    for (const auto& [key, value] : file.SectionValues(section)) {
      const std::optional<std::int32_t> address = ReadInt(key);
      if (!address) return Failed(NotAnInteger(key));
      const TRegEntry entry{static_cast<std::uint16_t>(*address),
                            static_cast<std::uint16_t>(ReadInt(value).value_or(0))};
      // Compared in 32 bits, so that a run never wraps from 65535 to 0.
      if (!first && std::int32_t{entry.Addr} == std::int32_t{previous} + 1) {
        reading.Groups.back().Regs.push_back(entry);
      } else {
        reading.Groups.push_back(TConfigGroup{funcCode, {entry}});
      }
      first = false;
      previous = entry.Addr;
    }
  }
  return reading;
}

std::string ConfigFileText(const std::vector<TConfigGroup>& groups, bool writeAll) {
  TIniFile file;
  for (const TConfigGroup& group : groups) {
    const std::string section = std::to_string(group.FuncCode);
    for (const TRegEntry& reg : group.Regs) {
      if (writeAll || reg.Value != 0)
        file.WriteInteger(section, std::to_string(reg.Addr), reg.Value);
    }
  }
  return file.Text();
}

}  // namespace vorbel
