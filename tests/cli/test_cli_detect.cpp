// scan --detect against a pymodbus RTU device set to 19200 bit/s, 8E1, behind the line simulator,
// which lets a request reach the device only when the program's end of the line is set as the
// device's: the speed as the pty holds it, and the parity as the program says it is trying it
// (a pty drops the parity bit from its settings).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_run.h"
#include "support/line_simulator.h"
#include "support/peer_process.h"

namespace vorbel::test {
namespace {

using namespace std::chrono_literals;

const std::string kTrying = "vorbel-cli: trying ";

// The settings that standard error says were tried, in order.
std::vector<std::string> Tried(const std::string& err) {
  std::vector<std::string> tried;
  for (std::size_t at = err.find(kTrying); at != std::string::npos;
       at = err.find(kTrying, at + 1)) {
    const std::size_t from = at + kTrying.size();
    tried.push_back(err.substr(from, err.find('\n', from) - from));
  }
  return tried;
}

TEST(SerialDetection, StopsAtTheFirstSettingWhereTheDeviceAnswers) {
  struct TRow {
    const char* Name;
    std::vector<std::string> Scan;
    std::string Out;
    std::vector<std::string> Tried;
  };
  // Every speed below 19200, slowest first, each with none, even and odd.
  std::vector<std::string> below;
  for (const char* speed : {"110", "300", "600", "1200", "2400", "4800", "9600", "14400"}) {
    for (const char* parity : {" none", " even", " odd"})
      below.push_back(std::string(speed) + parity);
  }
  below.insert(below.end(), {"19200 none", "19200 even"});
  const std::vector<TRow> rows{
      {"every speed, none, even, odd",
       {"scan", "1", "1", "--detect"},
       "settings 19200 even\n01 \n",
       below},
      {"a range of identifiers, speeds and parities chosen",
       {"scan", "1", "3", "--detect", "--speeds", "38400,19200", "--parities", "odd,even"},
       "settings 19200 even\n01 \n",
       {"38400 odd", "38400 even", "19200 odd", "19200 even"}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TLineSettings settings;
    settings.BaudRate = 19200;
    settings.Parity = true;
    TLineSimulator line(settings);
    line.SetDeviceLine({19200, 'E'});
    TPeerProcess peer({"/usr/bin/python3", VORBEL_FUNCTIONS_PEER, "rtu", line.PeerPath(), "19200"});
    ASSERT_TRUE(peer.WaitForLine("READY ", 20s));

    std::vector<std::string> args{"-l", line.ProgramPath(), "--timeout", "100", "--attempts", "3"};
    args.insert(args.end(), row.Scan.begin(), row.Scan.end());
    const auto follow = [&](const std::string& err) {
      const std::vector<std::string> tried = Tried(err);
      if (tried.empty()) return;
      const std::string& parity = tried.back().substr(tried.back().find(' ') + 1);
      line.SetProgramParity(parity == "even" ? 'E' : parity == "odd" ? 'O' : 'N');
    };
    const TCliRun run = RunCli(args, 120s, nullptr, follow);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, row.Out);
    EXPECT_EQ(Tried(run.Err), row.Tried);
  }
}

}  // namespace
}  // namespace vorbel::test
