// Runs the built vorbel-cli as a program: its exit code, what it wrote on standard output and
// standard error, and how long it took. A run that outlives its limit is killed.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace vorbel::test {

struct TCliRun {
  int ExitCode = -1;  // -1 when the program was killed or ended by a signal
  std::string Out;
  std::string Err;
  std::chrono::milliseconds Elapsed{0};
  bool Killed = false;
  // How often the program's threads gave up the processor to wait, all of them together.
  long VoluntarySwitches = 0;
};

// The arguments after the program's name. With standardOutput, the program's standard output is
// that file (such as /dev/full) rather than the pipe that Out is read from. onErr is shown all of
// standard error so far each time more of it has come, while the program runs.
TCliRun RunCli(const std::vector<std::string>& arguments,
               std::chrono::milliseconds limit = std::chrono::seconds(30),
               const char* standardOutput = nullptr,
               const std::function<void(const std::string&)>& onErr = {});

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

}  // namespace vorbel::test
