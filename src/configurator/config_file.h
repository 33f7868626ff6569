// The configuration file: an ini file whose sections are named by the read function of a
// register table (1 to 4) and whose keys are register addresses with their values. Reading
// cuts the registers into runs of consecutive addresses; writing lays registers out as a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/unit_types.h"
#include "files/unit_ini.h"

namespace vorbel {

// One run of registers at consecutive addresses in one table, or the registers of one answer.
struct TConfigGroup {
  std::uint8_t FuncCode = 0;  // the read function of the table: 1 coils to 4 input registers
  TRegArray Regs;             // in file order (or answer order)
  friend bool operator==(const TConfigGroup&, const TConfigGroup&) = default;
};

struct TConfigReading {
  std::vector<TConfigGroup> Groups;
  // The text for the error box when a name does not read; the groups are then empty.
  std::optional<std::string> Error;
};

// The runs of the file, sections and keys in file order. Section and key names are integers
// (decimal, or hexadecimal after "$", "x" or "0x") of which the low 8 and 16 bits count; a
// section must come to 1 to 4. A value that is not an integer counts as 0. The first name that
// breaks these rules ends the reading with its error.
TConfigReading ReadConfigGroups(const TIniFile& file);

// The file's text in Windows-1251 with CR LF: a section per function code in decimal, a key
// "address=value" in decimal per register, in order; registers of value 0 only with writeAll.
// No register to write gives an empty text.
std::string ConfigFileText(const std::vector<TConfigGroup>& groups, bool writeAll);

}  // namespace vorbel
