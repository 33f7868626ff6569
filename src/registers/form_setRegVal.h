// The register write dialog TSetRegForm as the program sees it, and the write requests it
// builds: one register written with 05h, 06h, 0Fh or 10h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/unit_types.h"

namespace vorbel {

// What the operator left in the dialog when it closed.
struct TSetRegResult {
  bool Ok = false;  // closed with OK, not with Cancel or the close box
  std::string ValueText;
  TNumBase Base = TNumBase::nbHex;  // ValueEdit's base at closing (DigSysMenu may switch it)
  int FuncIndex = 1;                // FuncList: 05h, 06h, 0Fh, 10h
};

// The dialog lives for the whole run, so FuncList keeps the function chosen last.
class ISetRegForm {
 public:
  virtual ~ISetRegForm() = default;
  // Sets AddrLabel's caption, ValueEdit's text and base, and shows the dialog modally.
  virtual TSetRegResult Execute(const std::string& addrCaption, const std::string& valueText,
                                TNumBase base) = 0;
};

// The protocol data unit writing value to the register at address with the FuncList item:
// 05h and 06h with address and value; 0Fh and 10h with quantity 1, byte count 2 and the value.
// Nothing for an index outside the list.
std::optional<TBytes> WriteRequest(int funcIndex, std::uint16_t address, std::uint16_t value);

// The value text read in the dialog's base, keeping its low 16 bits ("-1" in decimal is FFFFh);
// nothing when it does not read.
std::optional<std::uint16_t> ReadWriteValue(const std::string& text, TNumBase base);

}  // namespace vorbel
