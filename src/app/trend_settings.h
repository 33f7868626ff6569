// The trend's series in the settings file: section "trend", "Count" and "Series1" to "SeriesN",
// each a TrendSourceText. A file without the section has no series; an entry that does not read
// as a series is passed over.
#pragma once

#include <string>
#include <vector>

#include "files/file_status.h"
#include "registers/trend_series.h"

namespace vorbel {

std::vector<TTrendSource> LoadTrendSources(const std::string& fileName);
TFileStatus SaveTrendSources(const std::string& fileName, const std::vector<TTrendSource>& sources);

}  // namespace vorbel
