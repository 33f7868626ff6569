// vorbel-cli read --csv against the pymodbus slave over TCP, the log read back by Python's own
// csv module: every row of a long run, a run killed in the middle, the rows on standard output
// with each outcome, and a file that cannot be written.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "cli_run.h"
#include "support/peer_process.h"
#include "support/slave_link.h"
#include "support/temp_folder.h"

namespace vorbel::test {
namespace {

using namespace std::chrono_literals;

std::string ReadFile(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::size_t CompleteLines(const std::string& name) {
  const std::string text = ReadFile(name);
  std::size_t lines = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
    ++lines;
  return lines;
}

// The checker's verdict on the file: its "rows N" line, or the fault it found.
std::string CheckWithPython(const std::string& name, int columns, int first, bool killed) {
  std::vector<std::string> argv{"/usr/bin/python3", VORBEL_CSV_CHECK, name, std::to_string(columns),
                                std::to_string(first)};
  if (killed) argv.emplace_back("--killed");
  TPeerProcess checker(argv);
  return checker.WaitForLine("", 60s).value_or("no answer from the checker");
}

class CliCsv : public ::testing::Test {
 protected:
  std::vector<std::string> Read(std::vector<std::string> command) const {
    command.insert(command.begin(), {VORBEL_CLI, "-l", Slave.Address()});
    return command;
  }

  TSlaveOnLink Slave{{"PymodbusTcp", TSlaveSoftware::ssPymodbus, TPeerFraming::pfTcp}};
  TTempFolder Files;
};

TEST_F(CliCsv, TenThousandPollsGiveEveryRowToAForeignReader) {
  const std::string name = Files.File("polls.csv");
  std::vector<std::string> args =
      Read({"read", "3", "0", "10", "--period", "1", "--polls", "10000", "--csv", name, "--quiet"});
  args.erase(args.begin());
  const TCliRun run = RunCli(args, 100s);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(CheckWithPython(name, 10, 4096, false), "rows 10000");
}

// The rows go to the file as they are made: what a SIGKILL leaves is every row before it, whole.
TEST_F(CliCsv, KilledInTheMiddleTheFileHoldsEveryCompleteRow) {
  const std::string name = Files.File("killed.csv");
  TPeerProcess cli(
      Read({"read", "3", "0", "10", "--period", "0", "--polls", "1000000", "--csv", name}));
  constexpr std::size_t kBeforeKill = 500;
  for (int i = 0; i < 3000 && CompleteLines(name) < kBeforeKill; ++i)
    std::this_thread::sleep_for(10ms);
  const std::size_t seen = CompleteLines(name);
  ASSERT_GE(seen, kBeforeKill) << "the run did not get going";
  ASSERT_EQ(::kill(cli.Pid(), SIGKILL), 0);
  cli.Stop();
  const std::string verdict = CheckWithPython(name, 10, 4096, true);
  ASSERT_EQ(verdict.rfind("rows ", 0), 0u) << verdict;
  EXPECT_GE(std::stoul(verdict.substr(5)), seen - 1) << "the header is no row";
}

TEST_F(CliCsv, OnStandardOutputTheRowsAreAllThereIsWithTheirOutcome) {
  struct Row {
    const char* Name;
    std::vector<std::string> Command;
    int ExitCode;
    std::string Tail;  // of the row after its time: device to the values
  };
  for (const Row& row : {
           Row{"answered", {"read", "3", "5", "2"}, 0, ",1,3,ok,"},
           Row{"refused beyond the slave's registers",
               {"read", "3", "99", "2"},
               1,
               ",1,3,exception 02,"},
           Row{"a device that is silent",
               {"-d", "7", "--timeout", "100", "--attempts", "1", "read", "3", "5", "2"},
               1,
               ",7,3,time-out,,0,0"},
       }) {
    SCOPED_TRACE(row.Name);
    std::vector<std::string> args = Read(row.Command);
    args.erase(args.begin());
    args.insert(args.end(), {"--csv", "-"});
    const TCliRun run = RunCli(args);
    EXPECT_EQ(run.ExitCode, row.ExitCode) << run.Err;
    const std::vector<std::string> lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), 2u) << run.Out;
    EXPECT_EQ(lines[0].substr(0, 41), "time,device,function,outcome,response_ms,");
    EXPECT_EQ(lines[1].substr(24, row.Tail.size()), row.Tail) << lines[1];
  }
}

TEST_F(CliCsv, AFileThatCannotBeWrittenEndsTheRunWithItsReason) {
  std::vector<std::string> args =
      Read({"read", "3", "0", "2", "--polls", "3", "--csv", Files.File("none/x.csv")});
  args.erase(args.begin());
  const TCliRun run = RunCli(args);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find("none/x.csv: No such file or directory"), std::string::npos) << run.Err;
}

}  // namespace
}  // namespace vorbel::test
