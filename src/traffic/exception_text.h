// The exception codes of a Modbus exception reply in the operator's language: one numbered
// message text per code the protocol defines, for the monitor, the command line's messages and
// the error page's hints.
#pragma once

#include <cstdint>
#include <string>

namespace vorbel {

// The text of the code ("illegal data address" in English), or "" for a code without one.
std::string ExceptionText(std::uint8_t code);

// The code as two upper-case hexadecimal digits followed by its text: "02 illegal data address";
// the digits alone for a code without a text.
std::string ExceptionDescription(std::uint8_t code);

}  // namespace vorbel
