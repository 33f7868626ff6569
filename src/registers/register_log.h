// The register log file of a tab: one line per poll with the values the grid shows, each value
// followed by a tab character, the line ended by CR LF. The file is opened and closed at each
// poll, so nothing stays open between polls.
#pragma once

#include <string>

#include "registers/register_grid.h"

namespace vorbel {

inline constexpr const char* kDefaultLogFileName = "RegOut.txt";

// The values of the snapshot in its value format, each followed by a tab; no line end. The texts
// are ASCII, so the line has the same bytes in Windows-1251.
std::string BuildLogLine(const TGridSnapshot& snapshot);

// Whether a file (not a folder) of that name exists.
bool LogFileExists(const std::string& name);

// Creates the file, or cuts an existing one to length 0. False when it cannot be created.
bool CreateEmptyLog(const std::string& name);

// Appends the line and CR LF, creating the file when there is none. False only when the file
// cannot be opened; failures while writing or closing are not reported.
bool AppendLogLine(const std::string& name, const std::string& line);

}  // namespace vorbel
