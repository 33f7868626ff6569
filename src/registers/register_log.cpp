#include "registers/register_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "engine/unit_numbers.h"

namespace vorbel {

namespace {

// Opens for writing without waiting (a named pipe without a reader would block the window for
// ever) and keeps the descriptor only for a regular file; -1 with errno otherwise.
int OpenLogForWriting(const std::string& name, int flags) {
  const int fd =
      ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | flags, 0666);
  if (fd < 0) return -1;
  struct stat info {};
  int error = 0;
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    error = EINVAL;
  } else if (const int mode = ::fcntl(fd, F_GETFL);
             mode < 0 || ::fcntl(fd, F_SETFL, mode & ~O_NONBLOCK) != 0) {
    error = errno;
  }
  if (error == 0) return fd;
  ::close(fd);
  errno = error;
  return -1;
}

// False with errno at the first failure; EINTR is no failure.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string BuildLogLine(const TGridSnapshot& snapshot) {
  std::string line;
  // Six characters cover the usual value ("-32768" and the tab, or four hex digits and the tab).
  line.reserve(snapshot.Values.size() * 6);
  for (const TRegEntry& entry : snapshot.Values) {
    line += FormatValue(entry.Value, snapshot.ValFormat);
    line += '\t';
  }
  return line;
}

bool LogFileExists(const std::string& name) {
  std::error_code error;
  return std::filesystem::is_regular_file(name, error);
}

bool CreateEmptyLog(const std::string& name) {
  // Cut only once the file is known to be a regular one.
  const int fd = OpenLogForWriting(name, 0);
  if (fd < 0) return false;
  const bool emptied = ::ftruncate(fd, 0) == 0;
  const int error = errno;
  const bool closed = ::close(fd) == 0;
  if (!emptied) errno = error;
  return emptied && closed;
}

bool AppendLogLine(const std::string& name, const std::string& line) {
  const int fd = OpenLogForWriting(name, O_APPEND);
  if (fd < 0) return false;
  // One write of the whole line where the disk allows it; its end before, to take a part back.
  const off_t before = ::lseek(fd, 0, SEEK_END);
  bool written = before >= 0 && WriteAll(fd, line + "\r\n");
  int error = errno;
  if (!written && before >= 0 && ::ftruncate(fd, before) != 0) error = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) errno = error;
  return written;
}

}  // namespace vorbel
