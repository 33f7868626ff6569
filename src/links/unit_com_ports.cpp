/*
 * Builds the text table of serial devices found on disk and reads such tables back into lists of
 * names. SerialDeviceTable filters the entries of the device folder, sorts them, adds the by-id
 * links behind them and packs everything into one string; ListComPorts walks such a string with
 * NextToken until an empty name comes back. Nothing is kept between calls, so each table shows the
 * folders as they are at that moment.
 */
#include "links/unit_com_ports.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vorbel {

std::string NextToken(std::string_view buffer, std::size_t& position) {
  if (position < 1) throw std::out_of_range("aStartPos должен быть больше 0");
  if (position > buffer.size()) return {};
  const std::size_t start = position - 1;
  std::size_t end = buffer.find('\0', start);
  // A last name without its NUL runs to the end of the buffer; position then lies beyond the size,
  // so the next call returns empty.
  if (end == std::string_view::npos) end = buffer.size();
  // One step passes the NUL, the other turns the 0-based index into a 1-based position. With
  // "ttyS0" and two NULs, end is 5 and position becomes 7, where the closing NUL gives the empty
  // name.
  position = end + 2;
  return std::string(buffer.substr(start, end - start));
}

namespace {

constexpr std::array<std::string_view, 5> kSerialPrefixes = {"ttyS", "ttyUSB", "ttyACM", "ttyAMA",
                                                             "rfcomm"};

bool IsSerialName(std::string_view name) {
  return std::any_of(kSerialPrefixes.begin(), kSerialPrefixes.end(), [&](std::string_view p) {
    // The name must be longer than the prefix, since all_of is true for an empty range and would
    // let a bare "ttyS" through.
    return name.size() > p.size() && name.starts_with(p) &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(p.size()), name.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
  });
}

// The kernel creates ttyS0 to ttyS31 whether a UART is fitted or not; those without one report
// the port type 0.
bool IsRealPort(const std::string& name, const std::string& sysfsFolder) {
  if (!name.starts_with("ttyS")) return true;
  std::ifstream type(sysfsFolder + "/" + name + "/type");
  int value = 0;
  // A type file that is missing or unreadable counts as no port.
  return type >> value && value != 0;
}

// "ttyS2" before "ttyS10": the digits at the end compare as a number.
bool NaturalLess(const std::string& a, const std::string& b) {
  const auto split = [](const std::string& s) {
    std::size_t digits = s.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1])) != 0)
      --digits;
    return std::make_pair(s.substr(0, digits), s.size() - digits);
  };
  const auto [stemA, lenA] = split(a);
  const auto [stemB, lenB] = split(b);
  if (stemA != stemB) return stemA < stemB;
  // Fewer digits sort first, and equal counts compare correctly as text, so no number is converted
  // and none can overflow.
  if (lenA != lenB) return lenA < lenB;
  return a < b;
}

}  // namespace

std::string SerialDeviceTable(const std::string& deviceFolder, const std::string& sysfsFolder) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code, a folder that cannot be opened yields an empty range instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(deviceFolder, error)) {
    const std::string name = entry.path().filename().string();
    if (IsSerialName(name) && IsRealPort(name, sysfsFolder)) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  for (std::string& name : names)
    name = deviceFolder + "/" + name;
  // The links udev makes for each adapter, by its maker, model and serial number.
  std::vector<std::string> stable;
  const std::string byId = deviceFolder + "/serial/by-id";
  for (const auto& entry : std::filesystem::directory_iterator(byId, error))
    stable.push_back(byId + "/" + entry.path().filename().string());
  std::sort(stable.begin(), stable.end());
  names.insert(names.end(), stable.begin(), stable.end());
  std::string table;
  for (const std::string& name : names) {
    table += name;
    table += '\0';
  }
  // Without any port the table is this single NUL, which reads as an empty list.
  table += '\0';
  return table;
}

std::vector<std::string> ListComPorts(std::string_view deviceTable, std::string_view prefix) {
  std::vector<std::string> list;
  std::size_t position = 1;
  for (std::string name = NextToken(deviceTable, position); !name.empty();
       name = NextToken(deviceTable, position))
    if (name.starts_with(prefix)) list.push_back(std::move(name));
  return list;
}

}  // namespace vorbel
