#include "registers/csv_log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "files/unit_text_file.h"
#include "registers/csv_rows.h"

namespace vorbel {

namespace {

bool IsStandardOutput(const std::string& path) {
  return path == "-";
}

// "2026-12-20" of an ISO time.
std::string UtcDay(std::int64_t unixMs) {
  return IsoUtcMs(unixMs).substr(0, 10);
}

}  // namespace

std::string CsvFileName(const std::string& path, const std::string& day, int number) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  const bool hasExtension =
      dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
  const std::string stem = hasExtension ? path.substr(0, dot) : path;
  const std::string extension = hasExtension ? path.substr(dot) : std::string();
  std::string name = stem;
  if (!day.empty()) name += "-" + day;
  if (number > 0) name += "-" + std::to_string(number);
  return name + extension;
}

TCsvLogFile::TCsvLogFile(TCsvLogSettings settings) : FSettings(std::move(settings)) {}

TCsvLogFile::~TCsvLogFile() {
  Close();
}

void TCsvLogFile::Close() {
  if (FFd > STDERR_FILENO) ::close(FFd);
  FFd = -1;
}

TFileStatus TCsvLogFile::Open(const std::string& header, std::int64_t unixMs) {
  Close();
  if (IsStandardOutput(FSettings.Path)) {
    FFd = STDOUT_FILENO;
    FName = FSettings.Path;
  } else {
    const std::string day =
        FSettings.Rotation == TCsvRotation::crDay ? UtcDay(unixMs) : std::string();
    if (day != FDay) FNextNumber = 1;
    FDay = day;
    // The first file of the run is the one asked for; later ones never replace a file.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    std::string name = CsvFileName(FSettings.Path, day, 0);
    if (FFirstFile) {
      flags |= O_TRUNC;
    } else {
      flags |= O_EXCL;
      struct stat info {};
      while (::stat(name.c_str(), &info) == 0)
        name = CsvFileName(FSettings.Path, day, FNextNumber++);
    }
    // Not blocking: a named pipe without a reader in the file's place would hold the poll.
    FFd = ::open(name.c_str(), flags, 0666);
    if (FFd < 0) return TFileStatus::SystemError();
    if (const int mode = ::fcntl(FFd, F_GETFL);
        mode < 0 || ::fcntl(FFd, F_SETFL, mode & ~O_NONBLOCK) != 0)
      return TFileStatus::SystemError();
    FName = name;
  }
  FFirstFile = false;
  FHeader = header;
  FSize = 0;
  return Append(header);
}

TFileStatus TCsvLogFile::Append(const std::string& bytes) {
  const off_t before = ::lseek(FFd, 0, SEEK_END);
  TFileStatus status = WriteAll(FFd, bytes);
  // A part of a row is taken back where the file allows it (not a pipe or a terminal).
  if (!status && before >= 0) static_cast<void>(::ftruncate(FFd, before));
  if (status) FSize += bytes.size();
  return status;
}

TFileStatus TCsvLogFile::Write(const std::string& header, const std::string& row,
                               std::int64_t unixMs) {
  if (FStopped) return TFileStatus(std::errc::operation_canceled);
  const bool rotates = !IsStandardOutput(FSettings.Path);
  bool fresh = FFd < 0 || header != FHeader;
  if (rotates && FSettings.Rotation == TCsvRotation::crDay && UtcDay(unixMs) != FDay) fresh = true;
  // A file holds at least one row, however small the limit.
  if (rotates && FSettings.Rotation == TCsvRotation::crSize && FSize > FHeader.size() &&
      FSize + row.size() > FSettings.MaxBytes)
    fresh = true;
  TFileStatus status;
  if (fresh) status = Open(header, unixMs);
  if (status) status = Append(row);
  if (!status) {
    FStopped = true;
    FFailure = status;
    Close();
  }
  return status;
}

}  // namespace vorbel
