// Fuzzes the stored form of the console history: any history comes back from its stored form
// entry for entry, directly and through the settings file; any stored text, however mangled by
// hand, decodes to entries that store and decode to themselves.
#include <cstdint>
#include <string>
#include <vector>

#include "app/unit_config.h"
#include "files/unit_cp1251.h"
#include "files/unit_ini.h"
#include "fuzz_check.h"

namespace {

using namespace vorbel;

// The settings file holds text of the code page on single lines: an entry with a character
// outside it or a line break cannot be kept as it is.
bool Storable(const std::string& entry) {
  return entry.find_first_of("\r\n") == std::string::npos &&
         Cp1251ToUtf8(Utf8ToCp1251(entry)) == entry;
}

void CheckThroughSettings(const std::vector<std::string>& history) {
  for (const std::string& entry : history) {
    if (!Storable(entry)) return;
  }
  TIniFile settings;
  VORBEL_FUZZ_CHECK(settings.WriteString("main", "Cmnds", EncodeCommands(history)));
  TIniFile read;
  read.Parse(settings.Text());
  VORBEL_FUZZ_CHECK(DecodeCommands(read.ReadString("main", "Cmnds", {})) == history);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    std::vector<std::string> history;
    // The console keeps at most 15 entries; a hand-edited file may hold more.
    while (history.size() < 40 && input.remaining_bytes() > 0)
      history.push_back(input.ConsumeRandomLengthString(80));
    VORBEL_FUZZ_CHECK(DecodeCommands(EncodeCommands(history)) == history);
    CheckThroughSettings(history);
    return 0;
  }
  const std::vector<std::string> decoded = DecodeCommands(input.ConsumeRemainingBytesAsString());
  VORBEL_FUZZ_CHECK(DecodeCommands(EncodeCommands(decoded)) == decoded);
  CheckThroughSettings(decoded);
  return 0;
}
