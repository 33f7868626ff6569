// Fields and records as RFC 4180 writes them, for every CSV file the program makes: the tabs'
// logs and the traffic monitor's.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vorbel {

// A field in double quotes, its quotes doubled, when it holds a comma, a quote, CR or LF;
// otherwise as it is.
std::string CsvField(std::string_view text);
// The fields joined by commas and ended by CR LF.
std::string CsvRecord(std::span<const std::string> fields);

}  // namespace vorbel
