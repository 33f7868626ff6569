#include "registers/register_log.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/unit_numbers.h"

namespace vorbel {

std::string BuildLogLine(const TGridSnapshot& snapshot) {
  std::string line;
  // Six characters cover the usual value ("-32768" and the tab, or four hex digits and the tab).
  line.reserve(snapshot.Values.size() * 6);
  for (const TRegEntry& entry : snapshot.Values) {
    line += FormatValue(entry.Value, snapshot.ValFormat);
    line += '\t';
  }
  return line;
}

bool LogFileExists(const std::string& name) {
  std::error_code error;
  const auto status = std::filesystem::status(name, error);
  return !error && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

bool CreateEmptyLog(const std::string& name) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

bool AppendLogLine(const std::string& name, const std::string& line) {
  std::FILE* file = std::fopen(name.c_str(), "ab");
  if (file == nullptr) return false;
  std::fwrite(line.data(), 1, line.size(), file);
  std::fwrite("\r\n", 1, 2, file);
  std::fclose(file);
  return true;
}

}  // namespace vorbel
