// The rows of a tab's CSV log (RFC 4180, UTF-8, CR LF): a header row, then one row per poll with
// its UTC time, device, function, outcome and response time, and one column per value in the
// tab's format (a value over registers as one column at its first address).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/csv_record.h"
#include "registers/poll_outcome.h"
#include "registers/register_grid.h"

namespace vorbel {

// The columns before the values.
inline constexpr std::string_view kCsvLeadColumns = "time,device,function,outcome,response_ms";

// The system's time: milliseconds since 1970 in UTC.
std::int64_t SystemUnixMs();
// ISO 8601 in UTC with milliseconds: "2026-12-20T18:02:05.123Z".
std::string IsoUtcMs(std::int64_t unixMs);

// The snapshot of every value of a tab's range, whatever the grid has cells for, entries not yet
// received as 0: a row's columns depend neither on the window's size nor on the answers.
TGridSnapshot CsvSnapshot(const TGridFormats& formats, const TRegArray& values,
                          std::uint16_t count);

// The names of the value columns: the address of each value's first register, in the tab's
// address format and notation. This is the one place a register's name would replace it.
std::vector<std::string> CsvValueColumns(const TGridSnapshot& snapshot, std::uint16_t start);

std::string CsvHeader(std::span<const std::string> valueColumns);

// What a row says of its poll besides the values.
struct TCsvPoll {
  std::int64_t UnixMs = 0;  // when the poll queued its reads
  std::uint8_t Device = 1;
  std::uint8_t Function = 3;
  TPollOutcome Outcome;
};

// The row of a poll with the snapshot's value texts (ValueTexts).
std::string CsvRow(const TCsvPoll& poll, std::span<const std::string> values);

}  // namespace vorbel
