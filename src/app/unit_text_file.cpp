#include "app/unit_text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace vorbel {
namespace {

class TFd {
 public:
  explicit TFd(int fd) : FFd(fd) {}
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  // Keeps errno, which tells a caller why the routine failed.
  ~TFd() {
    const int error = errno;
    if (FFd >= 0) ::close(FFd);
    errno = error;
  }
  int Get() const { return FFd; }
  // Closes now, so that an error of the close itself is seen.
  bool Close() {
    const int fd = FFd;
    FFd = -1;
    return ::close(fd) == 0;
  }

 private:
  int FFd;
};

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

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A name beside the target that no other writer uses at the same time: two running copies of
// the program must not write into one temporary file.
std::string TemporaryName(const std::string& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  return target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(attempt);
}

}  // namespace

TReadResult ReadWholeFile(const std::string& path, std::string& bytes) {
  TFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) return errno == ENOENT ? TReadResult::rrMissing : TReadResult::rrFailed;
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) return TReadResult::rrFailed;
  if (!S_ISREG(info.st_mode)) {
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return TReadResult::rrFailed;
  }
  std::string data;
  data.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return TReadResult::rrFailed;
    }
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  bytes = std::move(data);
  return TReadResult::rrRead;
}

bool ReplaceFile(const std::string& path, const std::string& bytes) {
  std::string target = path;
  struct stat info {};
  bool exists = ::lstat(path.c_str(), &info) == 0;
  if (exists && S_ISLNK(info.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return false;
    target = resolved;
    exists = ::stat(target.c_str(), &info) == 0;
  }
  if (exists) {
    if (!S_ISREG(info.st_mode)) {
      errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
      return false;
    }
    // Root passes access() for any file, so the permission bits are looked at as well: a file
    // marked read-only stays as it is for every user.
    if ((info.st_mode & 0222) == 0) {
      errno = EACCES;
      return false;
    }
    if (::access(target.c_str(), W_OK) != 0) return false;
  } else if (errno != ENOENT) {
    return false;
  }

  std::string temporary;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0 && attempt < 16; ++attempt) {
    temporary = TemporaryName(target, attempt);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;  // sixteen names taken: errno is EEXIST
  TFd file(fd);
  const bool written =
      WriteAll(file.Get(), bytes) && (!exists || ::fchmod(file.Get(), info.st_mode & 07777) == 0) &&
      ::fsync(file.Get()) == 0 && file.Close() && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!written) {
    const int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    return false;
  }
  // The rename itself reaches the disk only with the folder; a failure here loses nothing.
  TFd folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() >= 0) ::fsync(folder.Get());
  return true;
}

}  // namespace vorbel
