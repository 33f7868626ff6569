// tshark run on a capture the program wrote, for the tests that check what Wireshark reads.
#pragma once

#include <cstdio>
#include <string>

namespace vorbel::test {

// The output of a shell command, and whether it ran to a zero exit status.
inline bool RunCommand(const std::string& command, std::string& output) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    output.append(buffer, n);
  return ::pclose(pipe) == 0;
}

inline bool TsharkRuns() {
  std::string ignored;
  return RunCommand("tshark -v 2>/dev/null", ignored);
}

inline constexpr const char* kNoTshark = "tshark cannot be run here (Debian package tshark)";

}  // namespace vorbel::test
