// How register addresses are shown: in the designed number bases, counted from one, or in the
// classic reference notation that names the table by its first digit. The address on the wire is
// the same in each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/unit_types.h"

namespace vorbel {

enum class TAddrNotation : std::uint8_t {
  anPlain = 0,      // the address in the tab's number base (FormatWord)
  anOneBased = 1,   // decimal, counted from 1: address 0 is "1"
  anReference = 2,  // 0xxxx coils, 1xxxx inputs, 3xxxx input registers, 4xxxx holding registers
};

// The text of an address of a table read with function (1 to 4). The reference notation counts
// from one after the table's digit, with 4 digits up to 9999 ("40001") and 5 digits above
// ("410000", "465536"); a function outside 1 to 4 has no table digit and shows one-based.
std::string FormatAddress(std::uint16_t address, TNumBase base, TAddrNotation notation,
                          std::uint8_t function);

// The settings key's and the command line's names: "plain", "dec1", "ref".
std::string AddrNotationName(TAddrNotation notation);
std::optional<TAddrNotation> AddrNotationOfName(std::string_view name);

}  // namespace vorbel
