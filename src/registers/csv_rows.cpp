/*
 * Makes the texts of a tab's CSV log. CsvValueColumns names the values of a snapshot for
 * CsvHeader, and CsvRow sets the value texts behind the poll's own fields. Header and rows line up
 * only while their snapshots share formats and count.
 */
#include "registers/csv_rows.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "engine/wall_time.h"

namespace vorbel {

std::int64_t SystemUnixMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string IsoUtcMs(std::int64_t unixMs) {
  // UtcWallTime takes microseconds, so 123 ms goes in as 123000 and Micros is divided by 1000
  // again for the last three digits.
  const TWallTime utc = UtcWallTime(unixMs * 1000);
  const std::tm& f = utc.Fields;
  char text[80];  // 24 characters, room for any year the compiler can imagine
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", f.tm_year + 1900,
                f.tm_mon + 1, f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec,
                static_cast<int>(utc.Micros / 1000));
  return text;
}

TGridSnapshot CsvSnapshot(const TGridFormats& formats, const TRegArray& values,
                          std::uint16_t count) {
  // Entries not yet polled are 0, so that every row has the header's columns.
  TRegArray range = values;
  // This also cuts off entries past count; the copy leaves the caller's array as it was.
  range.resize(count);
  const TGridLayout everyValue{count, 1, kNarrowColumnWidth};
  return TakeSnapshot(everyValue, formats, range, count);
}

std::vector<std::string> CsvValueColumns(const TGridSnapshot& snapshot, std::uint16_t start) {
  std::vector<std::string> names;
  const std::size_t step = RegistersPerCell(snapshot);
  // Only whole values get a column: 5 registers at step 2 give columns at offsets 0 and 2, and the
  // fifth is left out. A step of 0 would never end the loop, hence the test.
  for (std::size_t i = 0; i + step <= snapshot.RangeLength && step > 0; i += step) {
    const auto address = static_cast<std::uint16_t>(start + i);
    names.push_back(
        FormatAddress(address, snapshot.AddrFormat, snapshot.AddrNotation, snapshot.Function));
  }
  return names;
}

std::string CsvHeader(std::span<const std::string> valueColumns) {
  std::string header(kCsvLeadColumns);
  for (const std::string& name : valueColumns)
    header += ',' + CsvField(name);
  header += "\r\n";
  return header;
}

std::string CsvRow(const TCsvPoll& poll, std::span<const std::string> values) {
  // A poll without a response time keeps an empty field, so the values stay under their columns.
  std::vector<std::string> fields{
      IsoUtcMs(poll.UnixMs), std::to_string(poll.Device), std::to_string(poll.Function),
      OutcomeText(poll.Outcome),
      poll.Outcome.ResponseMs ? std::to_string(*poll.Outcome.ResponseMs) : std::string()};
  fields.insert(fields.end(), values.begin(), values.end());
  return CsvRecord(fields);
}

}  // namespace vorbel
