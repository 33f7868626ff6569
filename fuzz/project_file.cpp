// Fuzzes the project file and the register map's CSV: an arbitrary text is read as a project and
// as a map. A project that reads is written and read again and must come back equal, its text
// the same the second time; its map must come back equal from its CSV. A text that does not read
// has an error on a line of the text (0 never, since every error names its line).
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "project/project_file.h"
#include "project/register_map_csv.h"

namespace {

using namespace vorbel;

int LinesOf(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const TProjectReading reading = ParseProject(text);
  if (const auto* error = std::get_if<TProjectError>(&reading)) {
    VORBEL_FUZZ_CHECK(error->Line >= 1 && error->Line <= LinesOf(text));
    VORBEL_FUZZ_CHECK(!error->Text.empty());
  } else {
    const TProject& project = std::get<TProject>(reading);
    const std::string written = ProjectText(project);
    const TProjectReading again = ParseProject(written);
    VORBEL_FUZZ_CHECK(std::holds_alternative<TProject>(again));
    VORBEL_FUZZ_CHECK(std::get<TProject>(again) == project);
    VORBEL_FUZZ_CHECK(ProjectText(std::get<TProject>(again)) == written);
    const TMapReading map = ParseMapCsv(MapCsvText(project.Map));
    VORBEL_FUZZ_CHECK(std::holds_alternative<TRegisterMap>(map));
    VORBEL_FUZZ_CHECK(std::get<TRegisterMap>(map) == project.Map);
  }
  const TMapReading csv = ParseMapCsv(text);
  if (const auto* map = std::get_if<TRegisterMap>(&csv)) {
    const TMapReading again = ParseMapCsv(MapCsvText(*map));
    VORBEL_FUZZ_CHECK(std::holds_alternative<TRegisterMap>(again));
    VORBEL_FUZZ_CHECK(std::get<TRegisterMap>(again) == *map);
  }
  return 0;
}
