// A CSV log file written as it goes: each row goes to the file in one write as it is made, so
// memory does not grow with the run and a process killed at any moment leaves every row before
// it complete. A new file begins by size or by UTC day when asked, and whenever the columns
// change, each with its header row. The first failure stops the log: nothing more is written,
// and what was written stays.
#pragma once

#include <cstdint>
#include <string>

#include "files/file_status.h"

namespace vorbel {

enum class TCsvRotation : std::uint8_t {
  crNone,  // one file
  crSize,  // a new file once the next row would take the file past MaxBytes
  crDay,   // a file per UTC day, the date in its name
};

struct TCsvLogSettings {
  std::string Path;  // "-": standard output, which is never rotated
  TCsvRotation Rotation = TCsvRotation::crNone;
  std::uint64_t MaxBytes = 10'000'000;
};

// The name of a file of the log. Numbered: "log.csv", then "log-1.csv", "log-2.csv"; dated:
// "log-2026-12-20.csv", and "log-2026-12-20-1.csv" for a second file that day. The number goes
// before the last extension, or at the end of a name without one.
std::string CsvFileName(const std::string& path, const std::string& day, int number);

class TCsvLogFile {
 public:
  explicit TCsvLogFile(TCsvLogSettings settings);
  ~TCsvLogFile();
  TCsvLogFile(const TCsvLogFile&) = delete;
  TCsvLogFile& operator=(const TCsvLogFile&) = delete;

  // Writes the row, in a new file first where the rotation, a new day or a header other than
  // the current file's asks for one. The first file replaces a file of its name; a later one
  // takes the first name not in use, so a log never overwrites its own earlier files. A row
  // that did not go in whole is taken back (a full disk), and the log stops.
  TFileStatus Write(const std::string& header, const std::string& row, std::int64_t unixMs);

  bool Stopped() const { return FStopped; }
  // Why the log stopped.
  const TFileStatus& Failure() const { return FFailure; }
  // The file rows go to now; empty before the first row.
  const std::string& CurrentName() const { return FName; }

 private:
  TFileStatus Open(const std::string& header, std::int64_t unixMs);
  TFileStatus Append(const std::string& bytes);
  void Close();

  TCsvLogSettings FSettings;
  int FFd = -1;
  bool FStopped = false;
  TFileStatus FFailure;
  bool FFirstFile = true;
  std::string FName;
  std::string FHeader;
  std::string FDay;  // UTC date of the current file, for day rotation
  std::uint64_t FSize = 0;
  int FNextNumber = 1;
};

}  // namespace vorbel
