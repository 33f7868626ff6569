// Whole-file reading and a file replacement that a crash or a full disk cannot leave half
// written: the program's ini files go through these two routines.
#pragma once

#include <optional>
#include <string>

namespace vorbel {

enum class TReadResult { rrRead, rrMissing, rrFailed };

// The file's bytes, whatever its size. A file that does not exist is rrMissing, so that a caller
// can tell "start empty" from "exists but cannot be read" (which must not be overwritten); on
// rrFailed errno tells why.
TReadResult ReadWholeFile(const std::string& path, std::string& bytes);

// Writes a temporary file beside the target, flushes it to the disk and renames it over the
// target, so the target always holds either its old or its new complete content. A target
// without write permission (for anyone, also for root) is left untouched. A symbolic link is
// followed and its target replaced; the permissions of an existing file are kept.
// On failure errno tells why (EACCES for a read-only target).
bool ReplaceFile(const std::string& path, const std::string& bytes);

}  // namespace vorbel
