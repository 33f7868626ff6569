// The register log file of a tab: one line per poll with the values the grid shows, each value
// followed by a tab character, the line ended by CR LF. The file is opened and closed at each
// poll, so nothing stays open between polls. Only a regular file serves as a log: a named pipe
// or a device in its place is refused at once rather than waited for, as opening a pipe that has
// no reader would (such a pipe fails to open with ENXIO, whatever else is no file with EINVAL).
#pragma once

#include <string>

#include "files/file_status.h"
#include "registers/register_grid.h"

namespace vorbel {

inline constexpr const char* kDefaultLogFileName = "RegOut.txt";

// The values of the snapshot in its value format, each followed by a tab; no line end. A value
// over registers is written once. The texts are ASCII, so the line has the same bytes in
// Windows-1251, but for a string's letters beyond ASCII, which are written in UTF-8.
std::string BuildLogLine(const TGridSnapshot& snapshot);

// Whether a regular file of that name exists: the one kind that can be overwritten.
bool LogFileExists(const std::string& name);

// Creates the file, or cuts an existing one to length 0.
TFileStatus CreateEmptyLog(const std::string& name);

// Appends the line and CR LF, creating the file when there is none. The line goes in whole or
// not at all: a write that stops short (a full disk) is taken back, so the file never holds a
// broken line and the next line does not run on from one. Fails when the file cannot be opened
// or the line could not be written whole.
TFileStatus AppendLogLine(const std::string& name, const std::string& line);

}  // namespace vorbel
