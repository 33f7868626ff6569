// The small text rules that the project file, the register map and its CSV share.
#pragma once

#include <string>
#include <string_view>

namespace vorbel {

// Without the blanks, tabs and CRs at either end.
std::string_view Trim(std::string_view text);
// ASCII letters in lower case; other bytes as they are.
std::string Lower(std::string_view text);

}  // namespace vorbel
