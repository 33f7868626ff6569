// A serial line for tests: two pseudo-terminals joined by a thread that carries the bytes at the
// timing of a real line and injects faults into chosen frames. The program opens one end, a
// Modbus slave (pymodbus, libmodbus or a scripted device) the other. Whole frames are carried: a
// frame goes on the line once its sender has paused for 1.5 characters, then at one character
// per character time.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/unit_types.h"

namespace vorbel::test {

// Requests go from the program to the peer, answers from the peer to the program.
enum class TLineDirection { ToPeer, ToProgram };

enum class TFaultKind {
  FlipBits,     // Byte ^= Mask
  DropByte,     // Byte never goes on the line
  NoiseBefore,  // Noise goes out right before the frame, without a silence between
  NoiseAfter,   // Noise goes out right after the frame
  Gap,          // a silence of Chars character times before Byte
  Duplicate,    // the frame goes out once more (after Delay, or when the other side next sends)
  Delay,        // the frame waits Delay, or until the other side next sends; later ones wait too
  OtherDevice,  // the address byte becomes Address, and the check sum is made right again
};

// One fault for one frame. Frames are counted per direction from 1, as the simulator received
// them from their sender (before any fault), so "answer 2" is the peer's second frame. Byte
// indices are those of the received frame.
struct TLineFault {
  TLineDirection Direction = TLineDirection::ToProgram;
  int Frame = 1;
  TFaultKind Kind = TFaultKind::FlipBits;
  std::size_t Byte = 0;
  std::uint8_t Mask = 0;
  TBytes Noise;
  double Chars = 0;
  std::chrono::milliseconds Delay{0};
  // Duplicate and Delay: held until the other direction's next frame begins on the line, for
  // instance the program's next request, instead of for Delay.
  bool UntilOtherSide = false;
  std::uint8_t Address = 0;
};

// Reads a fault script: entries separated by ";" or line ends, each "answer K: FAULT" or
// "request K: FAULT", where FAULT is one of
//   flip bit B of byte I        drop byte I
//   noise before HH HH ...      noise after HH HH ...
//   gap N chars before byte I   (N may have a fraction: 3.5)
//   duplicate [after MS ms | at next request | at next answer]   (bare: 3.5 characters after)
//   delay MS ms | delay until next request | delay until next answer
//   address HH
// Throws std::invalid_argument naming the entry that does not read.
std::vector<TLineFault> ParseFaultScript(std::string_view script);

// The settings of the device at the peer's end, where a frame sent at other settings reaches it as
// a burst of framing and parity errors, which it ignores.
struct TDeviceLine {
  std::int32_t BaudRate = 9600;
  char Parity = 'N';  // 'N', 'E' or 'O'
};

struct TLineSettings {
  std::int32_t BaudRate = 9600;
  // A parity bit makes a character 11 bits (start, 8 data, parity, stop) instead of 10.
  bool Parity = false;
  // Modbus ASCII frames: OtherDevice rewrites the two address digits and the LRC. RTU otherwise.
  bool Ascii = false;
  // Above 0, the faults of frame K apply again to frames K + n * FaultCycle: a long run is
  // faulted throughout by a script of bounded length.
  int FaultCycle = 0;
};

// A frame as it went over the line: bytes that followed each other within 1.5 character times.
struct TLineFrame {
  TLineDirection Direction = TLineDirection::ToProgram;
  TBytes Bytes;
  // From the simulator's start: the first character's start bit, the last one's stop bit.
  std::chrono::nanoseconds Start{0};
  std::chrono::nanoseconds End{0};
  // The silence before it, in character times, since the latest end of an earlier frame in
  // either direction (the line taken as one wire, as RS-485 is); 0 when they overlap.
  double SilenceChars = 0;
};

class TLineSimulator {
 public:
  // Opens both pseudo-terminals in raw mode and starts the thread. Throws std::runtime_error.
  explicit TLineSimulator(const TLineSettings& settings, std::vector<TLineFault> faults = {});
  ~TLineSimulator();
  TLineSimulator(const TLineSimulator&) = delete;
  TLineSimulator& operator=(const TLineSimulator&) = delete;

  const std::string& ProgramPath() const { return FProgramPath; }
  const std::string& PeerPath() const { return FPeerPath; }
  std::chrono::nanoseconds CharTime() const { return FCharTime; }

  // From now on the program's requests reach the peer only when the program's end is set as the
  // device's line: the speed and PARODD as the pty holds them, and the parity bit as
  // SetProgramParity says, since a pty drops PARENB from its settings. Both safe from any thread.
  void SetDeviceLine(const TDeviceLine& device);
  // From now on each request comes back to the program as it goes on the line, before the
  // answer, as on an RS-485 adapter that does not mute its receiver while it sends.
  void SetEcho(bool echo) { FEcho = echo; }
  // The parity the program has set its end to: 'N', 'E' or 'O'.
  void SetProgramParity(char parity) { FProgramParity = parity; }

  // Faults for frames yet to come in; safe from any thread.
  void AddFault(const TLineFault& fault);
  // Called on the simulator's thread for each frame once it is over; set before the first.
  void SetOnFrame(std::function<void(const TLineFrame&)> onFrame);

  // The frames that are over, in the order they began.
  std::vector<TLineFrame> Frames() const;
  std::vector<TLineFrame> Frames(TLineDirection direction) const;
  // Frames received from the sender of that direction so far, before faults.
  int Received(TLineDirection direction) const;
  // Waits until that many frames of the direction are over; false when the limit passes first.
  bool WaitForFrames(TLineDirection direction, std::size_t count,
                     std::chrono::milliseconds limit) const;

 private:
  struct TChannel;
  void Run();
  bool ProgramAtDeviceSettings() const;

  const TLineSettings FSettings;
  const std::chrono::nanoseconds FCharTime;
  std::string FProgramPath;
  std::string FPeerPath;
  int FProgramMaster = -1;
  int FProgramSlave =
      -1;  // held open: the device keeps its raw settings, the master never hangs up
  int FPeerMaster = -1;
  int FPeerSlave = -1;
  int FWake = -1;  // an eventfd that ends the thread
  std::atomic<char> FProgramParity{'N'};
  std::atomic<bool> FEcho{false};

  mutable std::mutex FLock;  // around every field below
  mutable std::condition_variable FChanged;
  std::vector<TLineFault> FFaults;
  std::vector<TLineFrame> FFrames;
  int FReceived[2] = {0, 0};
  std::function<void(const TLineFrame&)> FOnFrame;
  std::optional<TDeviceLine> FDevice;

  std::thread FThread;
};

}  // namespace vorbel::test
