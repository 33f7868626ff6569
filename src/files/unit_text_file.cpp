#include "files/unit_text_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>

namespace vorbel {
namespace {

class TFd {
 public:
  explicit TFd(int fd) : FFd(fd) {}
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() {
    if (FFd >= 0) ::close(FFd);
  }
  int Get() const { return FFd; }
  // Closes now, so that an error of the close itself is seen.
  TFileStatus Close() {
    const int fd = FFd;
    FFd = -1;
    return ::close(fd) == 0 ? TFileStatus() : TFileStatus::SystemError();
  }

 private:
  int FFd;
};

// The routines use only regular files: a folder or anything else (a named pipe, a device) in
// the file's place is refused by its kind.
TFileStatus NotARegularFile(const struct stat& kind) {
  return TFileStatus(S_ISDIR(kind.st_mode) ? std::errc::is_a_directory
                                           : std::errc::invalid_argument);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

constexpr std::string_view kTemporaryMark = ".tmp";

// A name beside the target that no other writer uses at the same time: two running copies of
// the program must not write into one temporary file.
std::string TemporaryName(const std::string& target, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  return target + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" +
         std::to_string(counter++) + "-" + std::to_string(attempt);
}

// The temporary files this process is writing now. A file named with this process's id that is
// not among them was left by an earlier process that had the same id (a program restarted in a
// container often gets the same one).
class TWritesInFlight {
 public:
  void Add(const std::string& name) {
    const std::lock_guard lock(FLock);
    FNames.insert(name);
  }
  void Remove(const std::string& name) {
    const std::lock_guard lock(FLock);
    FNames.erase(name);
  }
  // Removes the file unless this process is writing it; the lock keeps a write from starting
  // with that name meanwhile.
  void RemoveUnlessWritten(const std::string& name) {
    const std::lock_guard lock(FLock);
    if (FNames.count(name) == 0) ::unlink(name.c_str());
  }

 private:
  std::mutex FLock;
  std::set<std::string> FNames;
};

TWritesInFlight& WritesInFlight() {
  static TWritesInFlight writes;
  return writes;
}

// The writing process's id in a temporary name of the target: "<target>.tmp<pid>-<n>-<attempt>",
// all three numbers decimal; nothing for any other name.
std::optional<pid_t> TemporaryWriter(std::string_view name, std::string_view target) {
  if (!name.starts_with(target)) return std::nullopt;
  name.remove_prefix(target.size());
  if (!name.starts_with(kTemporaryMark)) return std::nullopt;
  name.remove_prefix(kTemporaryMark.size());
  pid_t pid = 0;
  for (int part = 0; part < 3; ++part) {
    if (part > 0) {
      if (!name.starts_with('-')) return std::nullopt;
      name.remove_prefix(1);
    }
    unsigned long long number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (error != std::errc() || end == name.data()) return std::nullopt;
    if (part == 0) {
      if (number == 0 || number > static_cast<unsigned long long>(INT_MAX)) return std::nullopt;
      pid = static_cast<pid_t>(number);
    }
    name.remove_prefix(static_cast<std::size_t>(end - name.data()));
  }
  if (!name.empty()) return std::nullopt;
  return pid;
}

// Whether a process of that id runs; one of another user counts (kill answers EPERM).
bool ProcessRuns(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// The file a write of path replaces: a symbolic link's target. Fails when a link leads nowhere.
TFileStatus WrittenTarget(const std::string& path, std::string& target) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    target = path;
    return {};
  }
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return TFileStatus::SystemError();
  target = resolved;
  return {};
}

}  // namespace

TFileStatus WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return TFileStatus::SystemError();
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

TFileStatus ReadWholeFile(const std::string& path, std::string& bytes) {
  // The type is looked at before the file is opened, so that no device is opened at all, and
  // again after, without waiting: opening a named pipe for reading blocks until someone writes.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return TFileStatus::SystemError();
  if (!S_ISREG(info.st_mode)) return NotARegularFile(info);
  TFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0) return TFileStatus::SystemError();
  if (!S_ISREG(info.st_mode)) return NotARegularFile(info);
  const int flags = ::fcntl(file.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return TFileStatus::SystemError();
  }
  std::string data;
  data.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.Get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return TFileStatus::SystemError();
    }
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  bytes = std::move(data);
  return {};
}

TFileStatus ReplaceFile(const std::string& path, const std::string& bytes) {
  std::string target;
  if (TFileStatus found = WrittenTarget(path, target); !found) return found;
  struct stat info {};
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (exists) {
    if (!S_ISREG(info.st_mode)) return NotARegularFile(info);
    // Root passes access() for any file, so the permission bits are looked at as well: a file
    // marked read-only stays as it is for every user.
    if ((info.st_mode & 0222) == 0) return TFileStatus(std::errc::permission_denied);
    if (::access(target.c_str(), W_OK) != 0) return TFileStatus::SystemError();
  } else if (errno != ENOENT) {
    return TFileStatus::SystemError();
  }

  RemoveStaleTemporaries(target);
  std::string temporary;
  int fd = -1;
  for (unsigned attempt = 0; fd < 0 && attempt < 16; ++attempt) {
    temporary = TemporaryName(target, attempt);
    WritesInFlight().Add(temporary);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) break;
    const TFileStatus failed = TFileStatus::SystemError();
    WritesInFlight().Remove(temporary);
    if (failed.Reason() != std::errc::file_exists) return failed;
  }
  if (fd < 0) return TFileStatus(std::errc::file_exists);  // sixteen names taken
  TFd file(fd);
  TFileStatus status = WriteAll(file.Get(), bytes);
  if (status && exists && ::fchmod(file.Get(), info.st_mode & 07777) != 0) {
    status = TFileStatus::SystemError();
  }
  if (status && ::fsync(file.Get()) != 0) status = TFileStatus::SystemError();
  if (status) status = file.Close();
  if (status && ::rename(temporary.c_str(), target.c_str()) != 0) {
    status = TFileStatus::SystemError();
  }
  if (!status) ::unlink(temporary.c_str());
  WritesInFlight().Remove(temporary);
  if (!status) return status;
  // The rename itself reaches the disk only with the folder; a failure here loses nothing.
  TFd folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() >= 0) ::fsync(folder.Get());
  return {};
}

void RemoveStaleTemporaries(const std::string& path) {
  std::string target;
  if (!WrittenTarget(path, target)) return;
  const std::size_t slash = target.rfind('/');
  const std::string name = target.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::string prefix = target.substr(0, target.size() - name.size());
  const pid_t self = ::getpid();
  std::error_code error;
  for (std::filesystem::directory_iterator entry(FolderOf(target), error), end;
       !error && entry != end; entry.increment(error)) {
    const std::string found = entry->path().filename().string();
    const std::optional<pid_t> writer = TemporaryWriter(found, name);
    // A writer in another process may still be at work; a folder or a link of that name is no
    // file of ours.
    if (!writer || (*writer != self && ProcessRuns(*writer))) continue;
    std::error_code kind;
    if (!std::filesystem::is_regular_file(entry->symlink_status(kind))) continue;
    // Spelled as TemporaryName spells it, so that a write in flight is recognised.
    WritesInFlight().RemoveUnlessWritten(prefix + found);
  }
}

}  // namespace vorbel
