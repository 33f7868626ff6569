/*
 * Starts a child with posix_spawn, its standard output tied to a pipe, and reads that pipe through
 * poll against a deadline. Text collects in FPending until a line end arrives, and what follows a
 * matched line stays there for the next WaitForLine. The destructor stops the child before closing
 * the pipe.
 */
#include "support/peer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vorbel::test {

TPeerProcess::TPeerProcess(const std::vector<std::string>& argv) {
  int pipeEnds[2];
  // Close-on-exec keeps the original pipe ends out of the child; the copy dup2 makes on standard
  // output does not inherit the flag.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const int result = ::posix_spawn(&FPid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  // The write end had to be closed: while the parent holds it, read() cannot report the end of the
  // output.
  FOutput = pipeEnds[0];
  // posix_spawn returns the error number instead of setting errno.
  if (result != 0) {
    ::close(FOutput);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(result));
  }
}

TPeerProcess::~TPeerProcess() {
  Stop();
  if (FOutput >= 0) ::close(FOutput);
}

std::optional<std::string> TPeerProcess::WaitForLine(std::string_view prefix,
                                                     std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    for (std::size_t end = FPending.find('\n'); end != std::string::npos;
         end = FPending.find('\n')) {
      // From "hello\nREADY 4711\nSTA" the prefix "READY " drops the first line, returns "4711" and
      // leaves "STA" pending.
      const std::string line = FPending.substr(0, end);
      FPending.erase(0, end + 1);
      if (line.starts_with(prefix)) return line.substr(prefix.size());
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd wanted{FOutput, POLLIN, 0};
    if (::poll(&wanted, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[256];
    const ssize_t n = ::read(FOutput, chunk, sizeof chunk);
    if (n <= 0) return std::nullopt;
    FPending.append(chunk, static_cast<std::size_t>(n));
  }
}

void TPeerProcess::Stop() {
  // A second call ends here; kill() with -1 would signal every process it may reach.
  if (FPid <= 0) return;
  ::kill(FPid, SIGTERM);
  // Bounded: a peer that ignores SIGTERM for three seconds is killed.
  for (int i = 0; i < 300; ++i) {
    if (::waitpid(FPid, nullptr, WNOHANG) == FPid) {
      FPid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(FPid, SIGKILL);
  ::waitpid(FPid, nullptr, 0);
  FPid = -1;
}

}  // namespace vorbel::test
