/*
 * Keeps the trend's series as a count and numbered text entries in one section of the settings
 * file. Saving loads the file first, so the other sections stay, and a failed load ends it before
 * anything is written.
 */
#include "app/trend_settings.h"

#include <algorithm>

#include "files/unit_ini.h"

namespace vorbel {

namespace {

constexpr std::string_view kSection = "trend";
constexpr std::string_view kCount = "Count";
// More than anyone can tell apart in one chart; it bounds what a hand-edited file can ask for.
constexpr std::int32_t kMostSeries = 64;

std::string SeriesKey(std::int32_t number) {
  return "Series" + std::to_string(number);
}

}  // namespace

std::vector<TTrendSource> LoadTrendSources(const std::string& fileName) {
  TIniFile ini;
  std::vector<TTrendSource> sources;
  if (!ini.Load(fileName)) return sources;
  // A count of 1000 is cut to 64, and a negative one reads no series.
  const std::int32_t count = std::min(ini.ReadInteger(kSection, kCount, 0), kMostSeries);
  for (std::int32_t n = 1; n <= count; ++n) {
    if (const auto source = TrendSourceOfText(ini.ReadString(kSection, SeriesKey(n), "")))
      sources.push_back(*source);
  }
  return sources;
}

TFileStatus SaveTrendSources(const std::string& fileName,
                             const std::vector<TTrendSource>& sources) {
  TIniFile ini;
  if (TFileStatus status = ini.Load(fileName); !status) return status;
  ini.WriteInteger(kSection, kCount, static_cast<std::int32_t>(sources.size()));
  // Keys count from 1. After a change from five series to three, "Series4" and "Series5" stay in
  // the file, but the new count keeps them from being read.
  for (std::size_t i = 0; i < sources.size(); ++i)
    ini.WriteString(kSection, SeriesKey(static_cast<std::int32_t>(i + 1)),
                    TrendSourceText(sources[i]));
  return ini.UpdateFile();
}

}  // namespace vorbel
