// The line simulator as a process of its own (vorbel_line_sim), so that the frames it keeps for
// its report do not count towards the stress run's memory. Its report lines are read and dropped
// on a thread, so that a full pipe never holds up the line.
#pragma once

#include <sys/types.h>

#include <string>
#include <thread>
#include <vector>

namespace vorbel::stress {

class TLineSimProcess {
 public:
  // Starts the program with the arguments and waits for its READY line. Throws
  // std::runtime_error when it does not start or get ready.
  TLineSimProcess(const std::string& program, const std::vector<std::string>& arguments);
  ~TLineSimProcess();  // SIGTERM and reaped
  TLineSimProcess(const TLineSimProcess&) = delete;
  TLineSimProcess& operator=(const TLineSimProcess&) = delete;

  const std::string& ProgramPath() const { return FProgramPath; }
  const std::string& PeerPath() const { return FPeerPath; }

 private:
  pid_t FPid = -1;
  int FOutput = -1;
  std::string FProgramPath;
  std::string FPeerPath;
  std::thread FDrain;
};

}  // namespace vorbel::stress
