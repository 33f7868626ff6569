// Fuzzes the configuration file reader and writer: an arbitrary file is cut into runs, and the
// runs are written as a file and read again. A reading either fails with its message and no runs,
// or gives runs of one table each at consecutive addresses (never wrapping from 65535 to 0) that
// hold every register of the file in file order. Writing and reading again gives each register of
// a table once, where it first stood, with its last value; zero values only when all are written.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "configurator/config_file.h"
#include "engine/unit_numbers.h"
#include "files/unit_ini.h"
#include "fuzz_check.h"

namespace {

using namespace vorbel;

struct TRegister {
  std::uint8_t FuncCode = 0;
  TRegEntry Entry;
  friend bool operator==(const TRegister&, const TRegister&) = default;
};

std::vector<TRegister> Flat(const std::vector<TConfigGroup>& groups) {
  std::vector<TRegister> registers;
  for (const TConfigGroup& group : groups) {
    for (const TRegEntry& entry : group.Regs)
      registers.push_back({group.FuncCode, entry});
  }
  return registers;
}

// Every register of the file in file order, by the reading rules of names and values.
std::vector<TRegister> FileRegisters(const TIniFile& file) {
  std::vector<TRegister> registers;
  for (const std::string& section : file.SectionNames()) {
    const auto funcCode = static_cast<std::uint8_t>(*ReadInt(section));
    for (const auto& [key, value] : file.SectionValues(section)) {
      registers.push_back({funcCode,
                           {static_cast<std::uint16_t>(*ReadInt(key)),
                            static_cast<std::uint16_t>(ReadInt(value).value_or(0))}});
    }
  }
  return registers;
}

// What a written file holds: a section per table in the order the tables first appear, in each
// the registers where they first stood with their last value.
std::vector<TRegister> Written(const std::vector<TRegister>& registers, bool writeAll) {
  std::vector<std::uint8_t> tables;
  std::vector<TRegister> kept;
  for (const TRegister& reg : registers) {
    if (!writeAll && reg.Entry.Value == 0) continue;
    if (std::find(tables.begin(), tables.end(), reg.FuncCode) == tables.end())
      tables.push_back(reg.FuncCode);
    const auto same = std::find_if(kept.begin(), kept.end(), [&](const TRegister& k) {
      return k.FuncCode == reg.FuncCode && k.Entry.Addr == reg.Entry.Addr;
    });
    if (same != kept.end()) {
      same->Entry.Value = reg.Entry.Value;
    } else {
      kept.push_back(reg);
    }
  }
  std::vector<TRegister> ordered;
  for (const std::uint8_t table : tables) {
    for (const TRegister& reg : kept) {
      if (reg.FuncCode == table) ordered.push_back(reg);
    }
  }
  return ordered;
}

void CheckRuns(const TConfigReading& reading) {
  if (reading.Error) {
    VORBEL_FUZZ_CHECK(reading.Groups.empty());
    VORBEL_FUZZ_CHECK(reading.Error->starts_with("'"));
    return;
  }
  for (const TConfigGroup& group : reading.Groups) {
    VORBEL_FUZZ_CHECK(group.FuncCode >= 1 && group.FuncCode <= 4);
    VORBEL_FUZZ_CHECK(!group.Regs.empty());
    for (std::size_t i = 1; i < group.Regs.size(); ++i)
      VORBEL_FUZZ_CHECK(std::int32_t{group.Regs[i].Addr} == group.Regs[i - 1].Addr + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool writeAll = input.ConsumeBool();
  TIniFile file;
  file.Parse(input.ConsumeRemainingBytesAsString());
  const TConfigReading reading = ReadConfigGroups(file);
  CheckRuns(reading);
  if (reading.Error) return 0;
  const std::vector<TRegister> registers = FileRegisters(file);
  VORBEL_FUZZ_CHECK(Flat(reading.Groups) == registers);

  const std::string text = ConfigFileText(reading.Groups, writeAll);
  TIniFile written;
  written.Parse(text);
  const TConfigReading again = ReadConfigGroups(written);
  CheckRuns(again);
  VORBEL_FUZZ_CHECK(!again.Error);
  VORBEL_FUZZ_CHECK(Flat(again.Groups) == Written(registers, writeAll));
  if (again.Groups.empty()) VORBEL_FUZZ_CHECK(text.empty());
  return 0;
}
