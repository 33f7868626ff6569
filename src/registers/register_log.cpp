#include "registers/register_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "engine/unit_numbers.h"
#include "files/unit_text_file.h"

namespace vorbel {

namespace {

// Opens for writing without waiting (a named pipe without a reader would block the window for
// ever) and keeps the descriptor only for a regular file.
TFileStatus OpenLogForWriting(const std::string& name, int flags, int& fd) {
  fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | flags, 0666);
  if (fd < 0) return TFileStatus::SystemError();
  struct stat info {};
  TFileStatus status;
  if (::fstat(fd, &info) != 0) {
    status = TFileStatus::SystemError();
  } else if (!S_ISREG(info.st_mode)) {
    status = TFileStatus(std::errc::invalid_argument);
  } else if (const int mode = ::fcntl(fd, F_GETFL);
             mode < 0 || ::fcntl(fd, F_SETFL, mode & ~O_NONBLOCK) != 0) {
    status = TFileStatus::SystemError();
  }
  if (!status) {
    ::close(fd);
    fd = -1;
  }
  return status;
}

// A close that fails counts only when everything before it went well: the earlier failure is
// the reason.
void CloseLog(int fd, TFileStatus& status) {
  if (::close(fd) != 0 && status) status = TFileStatus::SystemError();
}

}  // namespace

std::string BuildLogLine(const TGridSnapshot& snapshot) {
  std::string line;
  // Six characters cover the usual value ("-32768" and the tab, or four hex digits and the tab).
  line.reserve(snapshot.Values.size() * 6);
  for (const std::string& text : ValueTexts(snapshot)) {
    line += text;
    line += '\t';
  }
  return line;
}

bool LogFileExists(const std::string& name) {
  std::error_code error;
  return std::filesystem::is_regular_file(name, error);
}

TFileStatus CreateEmptyLog(const std::string& name) {
  // Cut only once the file is known to be a regular one.
  int fd = -1;
  TFileStatus status = OpenLogForWriting(name, 0, fd);
  if (!status) return status;
  if (::ftruncate(fd, 0) != 0) status = TFileStatus::SystemError();
  CloseLog(fd, status);
  return status;
}

TFileStatus AppendLogLine(const std::string& name, const std::string& line) {
  int fd = -1;
  TFileStatus status = OpenLogForWriting(name, O_APPEND, fd);
  if (!status) return status;
  // One write of the whole line where the disk allows it; its end before, to take a part back.
  const off_t before = ::lseek(fd, 0, SEEK_END);
  status = before < 0 ? TFileStatus::SystemError() : WriteAll(fd, line + "\r\n");
  if (!status && before >= 0 && ::ftruncate(fd, before) != 0) status = TFileStatus::SystemError();
  CloseLog(fd, status);
  return status;
}

}  // namespace vorbel
