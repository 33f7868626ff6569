/*
 * Gives tests pseudo-terminals in place of serial lines. TPtyPair holds the master in this
 * process, where a TFarEnd reads and writes against the device at FPath; TSocatPtyPair has a socat
 * child join two devices instead. The terminal descriptors are non-blocking, so TFarEnd waits
 * through poll against a deadline. Failures go through Fail, which reads errno, so code with an
 * error of its own stores it there first.
 */
#include "support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace vorbel::test {

namespace {

using TClock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void MakeRaw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) Fail("tcgetattr");
  cfmakeraw(&t);
  // Set after cfmakeraw, which puts VMIN at 1 in glibc; with both at zero a read without data does
  // not wait.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &t) != 0) Fail("tcsetattr");
}

int RemainingMs(TClock::time_point deadline) {
  // Rounded up: 0.3 ms left gives 1, so 0 means that the deadline has passed.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

TFarEnd TFarEnd::OpenDevice(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Fail("open " + path);
  // Owns fd before MakeRaw, which may throw; the destructor then closes it.
  TFarEnd end(fd);
  MakeRaw(fd);
  return end;
}

TFarEnd::~TFarEnd() {
  if (FFd >= 0) close(FFd);
}

TFarEnd::TFarEnd(TFarEnd&& other) noexcept : FFd(other.FFd) {
  other.FFd = -1;
}

void TFarEnd::Write(const TBytes& bytes) {
  const auto deadline = TClock::now() + std::chrono::seconds(1);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(FFd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // A full queue gives EAGAIN; the loop then waits for room, with one second for all the bytes
    // together.
    if (n < 0 && errno != EAGAIN && errno != EINTR) Fail("write");
    pollfd p{FFd, POLLOUT, 0};
    if (RemainingMs(deadline) == 0 || poll(&p, 1, RemainingMs(deadline)) == 0) {
      errno = ETIMEDOUT;
      Fail("write");
    }
  }
}

void TFarEnd::Write(std::string_view text) {
  Write(TBytes(text.begin(), text.end()));
}

TBytes TFarEnd::Read(std::size_t atLeast, std::chrono::milliseconds limit) {
  const auto deadline = TClock::now() + limit;
  TBytes got;
  std::array<std::uint8_t, 512> buffer{};
  // With atLeast 0 the count never ends the loop, only the limit does. Otherwise more than asked
  // may come back: asked for 8, chunks of 5 and 12 give 17. At the limit, whatever has come is
  // returned, even nothing.
  while (got.size() < atLeast || atLeast == 0) {
    const ssize_t n = read(FFd, buffer.data(), buffer.size());
    if (n > 0) {
      got.insert(got.end(), buffer.begin(), buffer.begin() + n);
      continue;
    }
    // Linux gives EIO on a master whose device nobody holds open; that, like 0, counts as no data
    // yet.
    if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) Fail("read");
    const int left = RemainingMs(deadline);
    if (left == 0) break;
    pollfd p{FFd, POLLIN, 0};
    // A hang-up is reported at once and again and again; wait in small steps then.
    if (poll(&p, 1, left) > 0 && (p.revents & POLLIN) == 0) poll(nullptr, 0, 1);
  }
  return got;
}

TBytes TFarEnd::ReadFor(std::chrono::milliseconds period) {
  return Read(0, period);
}

TPtyPair::TPtyPair(TTerminalStart start)
    : FMaster(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
  if (FMaster.Fd() < 0) Fail("posix_openpt");
  if (grantpt(FMaster.Fd()) != 0) Fail("grantpt");
  if (unlockpt(FMaster.Fd()) != 0) Fail("unlockpt");
  std::array<char, 128> name{};
  if (ptsname_r(FMaster.Fd(), name.data(), name.size()) != 0) Fail("ptsname_r");
  FPath = name.data();
  // Held open for the object's life: when the last holder of a device closes it, the master sees a
  // hang-up.
  FSlave = open(FPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (FSlave < 0) Fail("open " + FPath);
  if (start == TTerminalStart::tsRaw) MakeRaw(FSlave);
}

int TPtyPair::DeviceInQueue() const {
  int waiting = 0;
  if (ioctl(FSlave, FIONREAD, &waiting) != 0) Fail("ioctl(FIONREAD)");
  return waiting;
}

TPtyPair::~TPtyPair() {
  if (FSlave >= 0) close(FSlave);
}

TSocatPtyPair::TSocatPtyPair(TTerminalStart first) {
  int log[2];
  if (pipe2(log, O_CLOEXEC) != 0) Fail("pipe2");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, log[1], 2);
  const char* firstEnd = first == TTerminalStart::tsRaw ? "pty,raw,echo=0" : "pty";
  std::array<const char*, 6> argv{"socat", "-d", "-d", firstEnd, "pty,raw,echo=0", nullptr};
  const int spawned = posix_spawnp(&FPid, "socat", &actions, nullptr,
                                   const_cast<char* const*>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Only socat holds the write end now, so the log ends when socat does; the loop below and FDrain
  // rely on it.
  close(log[1]);
  FLog = log[0];
  if (spawned != 0) {
    close(FLog);
    errno = spawned;
    Fail("posix_spawnp socat");
  }

  // socat names each device in a line "... N PTY is /dev/pts/7" and then reports
  // "... N starting data transfer loop ...".
  const auto deadline = TClock::now() + std::chrono::seconds(5);
  std::string text;
  bool running = false;
  while (!running && RemainingMs(deadline) > 0) {
    pollfd p{FLog, POLLIN, 0};
    if (poll(&p, 1, RemainingMs(deadline)) <= 0) continue;
    std::array<char, 512> buffer{};
    const ssize_t n = read(FLog, buffer.data(), buffer.size());
    if (n <= 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(n));
    std::size_t end;
    while ((end = text.find('\n')) != std::string::npos) {
      const std::string line = text.substr(0, end);
      text.erase(0, end + 1);
      const std::size_t at = line.find("PTY is ");
      // The first name goes to FFirst, the next to FSecond; 7 is the length of "PTY is ".
      if (at != std::string::npos) (FFirst.empty() ? FFirst : FSecond) = line.substr(at + 7);
      if (line.find("starting data transfer loop") != std::string::npos) running = true;
    }
  }
  if (!running || FFirst.empty() || FSecond.empty()) {
    // Needed here, as the destructor does not run when the constructor throws, and before errno is
    // set, as its calls may change it.
    Stop();
    errno = ETIMEDOUT;
    Fail("socat did not start");
  }
  // Empties the log while socat runs; with the pipe full, socat would block on its next message.
  FDrain = std::thread([fd = FLog] {
    std::array<char, 512> buffer{};
    while (read(fd, buffer.data(), buffer.size()) > 0) {
    }
  });
}

TSocatPtyPair::~TSocatPtyPair() {
  Stop();
}

void TSocatPtyPair::Stop() {
  if (FPid > 0) {
    kill(FPid, SIGTERM);
    const auto deadline = TClock::now() + std::chrono::seconds(2);
    int status = 0;
    while (waitpid(FPid, &status, WNOHANG) == 0) {
      if (TClock::now() >= deadline) {
        kill(FPid, SIGKILL);
        waitpid(FPid, &status, 0);
        break;
      }
      poll(nullptr, 0, 5);
    }
    FPid = -1;
  }
  // The thread's read ends only once socat is gone, so the join follows the kill; FLog is closed
  // last because the thread reads it until then.
  if (FDrain.joinable()) FDrain.join();
  if (FLog >= 0) {
    close(FLog);
    FLog = -1;
  }
}

}  // namespace vorbel::test
