// A register map as device makers publish it: a CSV table with a header row, one register or
// range per row. The columns are found by their header names, in any order and case:
// address (required), name, type, unit, scale, offset, access, enum, bits. The address is the
// reference notation, whose first digit names the table (00001 coils, 10001 discrete inputs,
// 30001 input registers, 40001 holding registers, six digits above 9999), or a range of two
// such ("40101-40104"). The separator is "," or, when the header holds ";" and no ",", ";".
// Fields may be quoted with '"', a quote inside doubled.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "project/project_file.h"
#include "project/register_map.h"

namespace vorbel {

using TMapReading = std::variant<TRegisterMap, TProjectError>;

TMapReading ParseMapCsv(std::string_view text);
// Every column, one row per entry in map order; ParseMapCsv reads it back as the same map.
std::string MapCsvText(const TRegisterMap& map);

// "40101" for holding register 100; "" for a function outside 1 to 4.
std::string ReferenceText(std::uint8_t function, std::uint16_t address);
std::optional<TRegisterRef> ParseReference(std::string_view text);

}  // namespace vorbel
