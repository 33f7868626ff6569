// Whole-file reading and a file replacement that a crash or a full disk cannot leave half
// written: the program's ini files go through these two routines.
#pragma once

#include <string>

#include "files/file_status.h"

namespace vorbel {

// The file's bytes, whatever its size; bytes stay as they were unless the file was read. A file
// that does not exist fails as Missing(), so that a caller can tell "start empty" from "exists
// but cannot be read" (which must not be overwritten). Only a regular file is read: a folder
// fails with EISDIR, anything else (a named pipe, a device) with EINVAL, at once; opening never
// waits for a writer.
TFileStatus ReadWholeFile(const std::string& path, std::string& bytes);

// Writes a temporary file beside the target, flushes it to the disk and renames it over the
// target, so the target always holds either its old or its new complete content. A target
// without write permission (for anyone, also for root) is left untouched. A symbolic link is
// followed and its target replaced; the permissions of an existing file are kept.
// A target that is not a regular file fails with EISDIR (a folder) or EINVAL, a read-only one
// with EACCES. Temporary files of the same target that a killed write left behind are removed
// first (RemoveStaleTemporaries).
TFileStatus ReplaceFile(const std::string& path, const std::string& bytes);

// Writes all the bytes to the open file, going on after an interrupted write; a write that
// fails, a full disk among them, ends it with the reason.
TFileStatus WriteAll(int fd, const std::string& bytes);

// Removes the temporary files of ReplaceFile beside the target whose writer no longer runs: a
// write killed half-way leaves its "<target>.tmp<pid>-<n>-<attempt>" file, which no later write
// would ever reuse. The program calls it at start-up for the files it keeps; ReplaceFile calls it
// before each write, so a temporary file lives at most until the next write of its target.
void RemoveStaleTemporaries(const std::string& path);

}  // namespace vorbel
