// The outcome of a routine on a file: done, or the reason it was not, named by the place that
// found it (the system call that failed, or the routine's own refusal of a target it will not
// use), so that a caller never has to guess it afterwards.
#pragma once

#include <cerrno>
#include <string>
#include <system_error>

namespace vorbel {

class TFileStatus {
 public:
  // Done.
  TFileStatus() = default;
  // Not done, for that reason.
  explicit TFileStatus(std::errc reason) : FReason(std::make_error_code(reason)) {}

  // Not done, for the reason that the system call which has just failed left in errno.
  static TFileStatus SystemError() { return TFileStatus(static_cast<std::errc>(errno)); }

  // True when done: "if (!ReplaceFile(...))" reads as it means.
  explicit operator bool() const { return !FReason; }
  const std::error_code& Reason() const { return FReason; }
  // No file of that name: a reader that starts empty tells this from a file it cannot use.
  bool Missing() const { return FReason == std::errc::no_such_file_or_directory; }
  // The system's wording of the reason ("Permission denied"), for the operator.
  std::string ReasonText() const { return FReason.message(); }

 private:
  std::error_code FReason;
};

}  // namespace vorbel
