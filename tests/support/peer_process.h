// A test peer run as a child process: started with its standard output on a pipe, read line by
// line until it says it is ready, and stopped by its own pid.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorbel::test {

class TPeerProcess {
 public:
  // argv[0] is the program's path; no shell is involved. Throws std::runtime_error when the
  // process cannot be started.
  explicit TPeerProcess(const std::vector<std::string>& argv);
  // Stops the peer if it still runs.
  ~TPeerProcess();
  TPeerProcess(const TPeerProcess&) = delete;
  TPeerProcess& operator=(const TPeerProcess&) = delete;

  // Reads the peer's output until a line starts with prefix and returns the rest of that line;
  // nothing when the peer ends its output or the time runs out first.
  std::optional<std::string> WaitForLine(std::string_view prefix,
                                         std::chrono::milliseconds timeout);
  // SIGTERM, then SIGKILL if the peer has not ended within a few seconds; reaps it.
  void Stop();
  pid_t Pid() const { return FPid; }

 private:
  pid_t FPid = -1;
  int FOutput = -1;      // read end of the peer's standard output
  std::string FPending;  // output read but not yet taken as a whole line
};

}  // namespace vorbel::test
