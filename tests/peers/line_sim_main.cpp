// The serial line simulator as a program of its own, for trying the program or a test peer by
// hand over a line with faults:
//
//   vorbel_line_sim [--baud N] [--parity] [--ascii] [--times] [--faults SCRIPT] [--fault-cycle N]
//
// Prints "READY <program device> <peer device>" once both pseudo-terminals are open, then one line
// per frame carried: "<direction> +<silence before it, in characters> <hex dump>", for example
// "answer +4.2 01 03 02 00  01 79 84 ". With --times the frame's start and end on the line follow
// the silence, in nanoseconds from the simulator's start, for timing the exchanges to the bit:
// "answer +4.2 1250000 3333333 01 03 ...". Runs until SIGINT or SIGTERM. The script is the one of
// ParseFaultScript, e.g. "answer 1: flip bit 3 of byte 2; answer 2: delay 400 ms"; with
// --fault-cycle N it applies again to every N frames of each direction.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/unit_utils.h"
#include "support/line_simulator.h"

namespace {

constexpr const char* kUsage =
    "usage: vorbel_line_sim [--baud N] [--parity] [--ascii] [--times] [--faults SCRIPT]\n"
    "                       [--fault-cycle N]\n";

int Usage(const std::string& reason) {
  std::cerr << "vorbel_line_sim: " << reason << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vorbel::test;
  TLineSettings settings;
  std::vector<TLineFault> faults;
  bool times = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--parity") {
      settings.Parity = true;
    } else if (arg == "--ascii") {
      settings.Ascii = true;
    } else if (arg == "--times") {
      times = true;
    } else if (arg == "--baud" && hasValue) {
      char* end = nullptr;
      const long baud = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || baud < 50 || baud > 4'000'000) return Usage("bad speed");
      settings.BaudRate = static_cast<std::int32_t>(baud);
    } else if (arg == "--fault-cycle" && hasValue) {
      char* end = nullptr;
      const long cycle = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || cycle < 1 || cycle > 1'000'000'000) return Usage("bad fault cycle");
      settings.FaultCycle = static_cast<int>(cycle);
    } else if (arg == "--faults" && hasValue) {
      try {
        faults = ParseFaultScript(argv[++i]);
      } catch (const std::invalid_argument& e) {
        return Usage(e.what());
      }
    } else {
      return Usage("unknown argument " + std::string(arg));
    }
  }

  // The signals are taken by sigwait below; the simulator's thread inherits the mask.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  try {
    TLineSimulator line(settings, faults);
    std::mutex output;
    line.SetOnFrame([&](const TLineFrame& frame) {
      std::lock_guard lock(output);
      std::printf("%s +%.1f ", frame.Direction == TLineDirection::ToPeer ? "request" : "answer",
                  frame.SilenceChars);
      if (times)
        std::printf("%lld %lld ", static_cast<long long>(frame.Start.count()),
                    static_cast<long long>(frame.End.count()));
      std::printf("%s\n", vorbel::HexDump(frame.Bytes).c_str());
      std::fflush(stdout);
    });
    {
      std::lock_guard lock(output);
      std::printf("READY %s %s\n", line.ProgramPath().c_str(), line.PeerPath().c_str());
      std::fflush(stdout);
    }
    int signal = 0;
    sigwait(&stop, &signal);
  } catch (const std::exception& e) {
    std::cerr << "vorbel_line_sim: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
