// Pseudo-terminals for tests of the serial link: a pair whose far end the test drives itself,
// and a socat pair of two devices for peers that open a device of their own (a Modbus slave).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <thread>

#include "engine/unit_types.h"

namespace vorbel::test {

// One raw, non-blocking descriptor of a terminal device that the test reads and writes.
class TFarEnd {
 public:
  explicit TFarEnd(int fd) : FFd(fd) {}
  // Opens a device (the second end of a socat pair) in raw mode; throws std::runtime_error.
  static TFarEnd OpenDevice(const std::string& path);
  ~TFarEnd();
  TFarEnd(TFarEnd&& other) noexcept;
  TFarEnd& operator=(TFarEnd&&) = delete;
  TFarEnd(const TFarEnd&) = delete;
  TFarEnd& operator=(const TFarEnd&) = delete;

  int Fd() const { return FFd; }
  // Writes every byte (bounded to a second); throws std::runtime_error when it cannot.
  void Write(const TBytes& bytes);
  void Write(std::string_view text);
  // Returns as soon as at least atLeast bytes have come, or with what came within the limit.
  TBytes Read(std::size_t atLeast, std::chrono::milliseconds limit);
  // Everything that comes within the period.
  TBytes ReadFor(std::chrono::milliseconds period);

 private:
  int FFd;
};

// How a test leaves a terminal device before the program opens it: raw, or as the kernel sets
// up every new terminal (software flow control, CR and LF mapped, line editing, echo).
enum class TTerminalStart { tsRaw, tsKernelDefaults };

// A pseudo-terminal: the program opens Path(); the test is the device on the master side.
class TPtyPair {
 public:
  explicit TPtyPair(TTerminalStart start = TTerminalStart::tsRaw);  // throws std::runtime_error
  ~TPtyPair();
  TPtyPair(const TPtyPair&) = delete;
  TPtyPair& operator=(const TPtyPair&) = delete;

  const std::string& Path() const { return FPath; }
  TFarEnd& Far() { return FMaster; }
  // A descriptor of the device itself: its settings are the port's, and its input queue is the
  // one the port reads from.
  int DeviceFd() const { return FSlave; }
  // Bytes written by the far end that the port has not read yet.
  int DeviceInQueue() const;

 private:
  TFarEnd FMaster;
  std::string FPath;
  // Held open so that the device keeps its settings and the master never sees a hang-up while
  // the program closes and reopens the port.
  int FSlave = -1;
};

// Two devices joined by `socat -d -d pty,raw,echo=0 pty,raw,echo=0`: what is written to one
// comes out of the other. The first may be left at the kernel's settings (a bare `pty`). The
// constructor waits until socat runs its transfer loop; the destructor stops socat by its pid.
class TSocatPtyPair {
 public:
  // Throws std::runtime_error when socat does not start within 5 s.
  explicit TSocatPtyPair(TTerminalStart first = TTerminalStart::tsRaw);
  ~TSocatPtyPair();
  TSocatPtyPair(const TSocatPtyPair&) = delete;
  TSocatPtyPair& operator=(const TSocatPtyPair&) = delete;

  const std::string& First() const { return FFirst; }
  const std::string& Second() const { return FSecond; }
  pid_t Pid() const { return FPid; }
  // Ends socat (SIGTERM, SIGKILL after 2 s) and reaps it; the devices disappear.
  void Stop();

 private:
  pid_t FPid = -1;
  int FLog = -1;  // socat's standard error
  std::string FFirst;
  std::string FSecond;
  // Drains socat's log after start-up, so that socat never blocks on a full pipe.
  std::thread FDrain;
};

}  // namespace vorbel::test
