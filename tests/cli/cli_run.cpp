/*
 * Starts the command-line program with its output on pipes, collects what it writes until both
 * pipes end or the time limit passes, then reaps it and fills the result. Both pipes are polled
 * together, so a program that fills one while the other is idle cannot block. The parent has to
 * close its own write ends after the spawn and before draining, or end of file would never come.
 */
#include "cli_run.h"

#include <fcntl.h>
#include <poll.h>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>

#include <array>
#include <cerrno>
#include <stdexcept>

extern char** environ;

namespace vorbel::test {
namespace {

using TClock = std::chrono::steady_clock;

// Owns both ends; -1 marks an end the destructor must leave alone. Close-on-exec keeps the spawned
// program from inheriting the originals, while the copies dup2 makes on its standard streams stay
// open.
struct TPipe {
  int Read = -1;
  int Write = -1;
  TPipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    Read = fds[0];
    Write = fds[1];
  }
  ~TPipe() {
    if (Read >= 0) ::close(Read);
    if (Write >= 0) ::close(Write);
  }
  TPipe(const TPipe&) = delete;
  TPipe& operator=(const TPipe&) = delete;
  void CloseWrite() {
    ::close(Write);
    Write = -1;
  }
};

// Drains both pipes until the program has closed them or the deadline has passed.
bool Drain(TPipe& out, TPipe& err, std::string& outText, std::string& errText,
           TClock::time_point deadline, const std::function<void(const std::string&)>& onErr) {
  std::array<pollfd, 2> fds{{{out.Read, POLLIN, 0}, {err.Read, POLLIN, 0}}};
  std::array<std::string*, 2> texts{&outText, &errText};
  int open = 2;
  while (open > 0) {
    // Computed afresh each round, so steady output or interrupted polls cannot stretch the limit.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
    if (left.count() <= 0) return false;
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) throw std::runtime_error("poll failed");
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(n));
        if (i == 1 && onErr) onErr(errText);
      } else if (n == 0 || errno != EINTR) {
        // poll skips a negative descriptor, so a finished pipe no longer wakes the loop; the
        // descriptor itself stays with its TPipe.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  return true;
}

}  // namespace

TCliRun RunCli(const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
               const char* standardOutput, const std::function<void(const std::string&)>& onErr) {
  TPipe out;
  TPipe err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (standardOutput != nullptr)
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, standardOutput, O_WRONLY, 0);
  else
    posix_spawn_file_actions_adddup2(&actions, out.Write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.Write, STDERR_FILENO);

  std::vector<std::string> words{VORBEL_CLI};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // These pointers lead into the strings of words, which must not change until the spawn is done.
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);

  TCliRun run;
  const TClock::time_point start = TClock::now();
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + words[0]);
  // With standardOutput given, no other write end of this pipe remains, so it ends at once and Out
  // stays empty.
  out.CloseWrite();
  err.CloseWrite();

  if (!Drain(out, err, run.Out, run.Err, start + limit, onErr)) {
    ::kill(pid, SIGKILL);
    run.Killed = true;
  }
  int status = 0;
  rusage used{};
  // Reaps a killed program too, and yields the resource usage read below.
  while (::wait4(pid, &status, 0, &used) < 0 && errno == EINTR) {
  }
  run.VoluntarySwitches = used.ru_nvcsw;
  run.Elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start);
  if (WIFEXITED(status)) run.ExitCode = WEXITSTATUS(status);
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    // A last line without a line end still counts, while "a\nb\n" gives two lines, with no empty
    // third.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

}  // namespace vorbel::test
