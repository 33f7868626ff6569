// A serial line that echoes each request (an RS-485 adapter that hears itself), between
// vorbel-cli and a pymodbus RTU device behind the line simulator: without --echo the echo is a
// frame of the device's address that does not fit the read, counted as undefined and logged
// before the answer is taken; with --echo it is skipped and the exchange is clean. Either way the
// read succeeds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_run.h"
#include "support/line_simulator.h"
#include "support/peer_process.h"

namespace vorbel::test {
namespace {

using namespace std::chrono_literals;

TEST(EchoingLine, TheEchoIsAWrongAnswerUnlessSkipped) {
  struct TRow {
    const char* Name;
    std::vector<std::string> Options;
    std::string Err;  // the part of standard error that follows the time stamp
  };
  const std::vector<TRow> rows{
      {"without --echo", {}, "] 01 03 00 00  00 02  on fnc=03\n"},
      {"with --echo", {"--echo"}, ""},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TLineSettings settings;
    settings.BaudRate = 19200;
    TLineSimulator line(settings);
    line.SetEcho(true);
    TPeerProcess peer({"/usr/bin/python3", VORBEL_FUNCTIONS_PEER, "rtu", line.PeerPath(), "19200"});
    ASSERT_TRUE(peer.WaitForLine("READY ", 20s));
    std::vector<std::string> args{"-l", line.ProgramPath(), "--speed", "19200", "--attempts", "2"};
    args.insert(args.end(), row.Options.begin(), row.Options.end());
    args.insert(args.end(), {"read", "3", "0", "2"});
    const TCliRun run = RunCli(args);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "0000\t0\n0001\t1\n");
    // Without --echo, an I/O thread that falls behind on a loaded machine reads the echo and the
    // answer in one chunk, where the answer is found at its end and nothing is refused; when it
    // keeps up the echo is refused with its line.
    if (row.Err.empty()) {
      EXPECT_EQ(run.Err, "");
    } else if (!run.Err.empty()) {
      EXPECT_EQ(run.Err.substr(run.Err.find(']')), row.Err);
    }
  }
}

}  // namespace
}  // namespace vorbel::test
