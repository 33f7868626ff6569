/*
 * Runs a child program with its standard output on a pipe, learns two paths from its READY line,
 * then leaves a thread to read whatever follows. The constructor reads the pipe itself and starts
 * the thread only when it is done, so the two never compete for bytes. The destructor ends the
 * child before it joins the thread.
 */
#include "line_sim_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace vorbel::stress {
namespace {

constexpr int kReadyLimitMs = 10000;

// Reads up to a line end, or nothing when the output ends or the limit passes.
bool ReadLine(int fd, std::string& line) {
  line.clear();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadyLimitMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd wanted{fd, POLLIN, 0};
    if (::poll(&wanted, 1, static_cast<int>(left.count())) <= 0) continue;
    char c = 0;
    // One byte at a time, so that nothing after the line end is taken from the pipe and lost to
    // the next reader.
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
    line.push_back(c);
  }
}

}  // namespace

TLineSimProcess::TLineSimProcess(const std::string& program,
                                 const std::vector<std::string>& arguments) {
  int pipeEnds[2];
  // The child gets neither end by inheritance; the copy that adddup2 makes as its standard output
  // has no close-on-exec flag and stays open.
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> all{program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : all)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  const int failed = ::posix_spawn(&FPid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  FOutput = pipeEnds[0];
  if (failed != 0) {
    ::close(FOutput);
    throw std::runtime_error("cannot start " + program);
  }
  std::string line;
  while (ReadLine(FOutput, line)) {
    // Other lines before it are skipped. "READY /a /b" gives /a to FProgramPath and /b to
    // FPeerPath.
    if (line.rfind("READY ", 0) != 0) continue;
    std::istringstream paths(line.substr(6));
    paths >> FProgramPath >> FPeerPath;
    break;
  }
  // Also reached when the READY line names fewer than two paths.
  if (FPeerPath.empty()) {
    ::kill(FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
    ::close(FOutput);
    throw std::runtime_error("the line simulator did not get ready");
  }
  FDrain = std::thread([fd = FOutput] {
    char chunk[4096];
    while (::read(fd, chunk, sizeof chunk) > 0) {
    }
  });
}

TLineSimProcess::~TLineSimProcess() {
  ::kill(FPid, SIGTERM);
  ::waitpid(FPid, nullptr, 0);
  FDrain.join();  // the output ends with the process
  ::close(FOutput);
}

}  // namespace vorbel::stress
