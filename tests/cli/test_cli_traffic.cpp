// --trace and --capture of vorbel-cli against slaves that nobody here wrote: every frame of a
// read on standard error as the traffic monitor shows it, and a capture that tshark reads with
// the function, address, count, values and exception of each frame.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "cli_run.h"
#include "support/peer_process.h"
#include "support/slave_choices.h"
#include "support/slave_link.h"
#include "support/temp_folder.h"
#include "support/tshark_run.h"

namespace vorbel::test {

inline void PrintTo(const TSlaveChoice& row, std::ostream* out) {
  *out << row.Name;
}

namespace {

#ifdef VORBEL_MODBUS_SLAVE
const std::string kSlaveProgram = VORBEL_MODBUS_SLAVE;
#else
const std::string kSlaveProgram;  // built without libmodbus
#endif

class CliTraffic : public ::testing::TestWithParam<TSlaveChoice> {
 protected:
  void SetUp() override {
    if (GetParam().Software == TSlaveSoftware::ssLibmodbus && kSlaveProgram.empty())
      GTEST_SKIP() << "built without libmodbus";
    Slave = std::make_unique<TSlaveOnLink>(GetParam(), kSlaveProgram);
  }

  TCliRun Run(const std::vector<std::string>& command, const std::string& capture) const {
    std::vector<std::string> args{"-l",      Slave->Address(), "--speed", "115200",
                                  "--trace", "--capture",      capture};
    if (GetParam().Framing == TPeerFraming::pfAscii) args.push_back("--ascii");
    args.insert(args.end(), command.begin(), command.end());
    return RunCli(args);
  }

  // Each Modbus frame of the capture: function, address, count, register values, exception.
  std::string Decoded(const std::string& capture) const {
    const bool tcp = GetParam().Framing == TPeerFraming::pfTcp;
    std::string output;
    EXPECT_TRUE(RunCommand("tshark -n -r '" + capture + "'" +
                               (tcp ? "" : " -o mbrtu.tcp.port:502") +
                               " -Y modbus -T fields -E occurrence=a -E aggregator=,"
                               " -e modbus.func_code -e modbus.reference_num -e modbus.word_cnt"
                               " -e modbus.regval_uint16 -e modbus.exception_code 2>/dev/null",
                           output));
    return output;
  }

  std::unique_ptr<TSlaveOnLink> Slave;
  TTempFolder Files;
};

TEST_P(CliTraffic, ARead) {
  const std::string capture = Files.File("read.pcapng");
  const TCliRun run = Run({"read", "3", "1", "3"}, capture);
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out, "0001\t4097\n0002\t4098\n0003\t4099\n");
  const std::vector<std::string> lines = Lines(run.Err);
  ASSERT_EQ(lines.size(), 2U) << run.Err;
  EXPECT_TRUE(std::regex_search(lines[0], std::regex(R"(  ->  .*  01  registers  .*read 03h )"
                                                     R"(0001h×3  \| )")))
      << lines[0];
  EXPECT_TRUE(std::regex_search(lines[1], std::regex(R"(  <-  .*  01  registers  .*answer 03h )"
                                                     R"(6 bytes  \d+\.\d{3} ms  \| )")))
      << lines[1];
  if (!TsharkRuns()) GTEST_SKIP() << kNoTshark;
  EXPECT_EQ(Decoded(capture), "3\t1\t3\t\t\n3\t\t\t4097,4098,4099\t\n");
}

TEST_P(CliTraffic, AnExceptionReply) {
  const std::string capture = Files.File("exception.pcapng");
  const TCliRun run = Run({"read", "3", "200", "1"}, capture);
  EXPECT_EQ(run.ExitCode, 1) << run.Err;
  EXPECT_TRUE(std::regex_search(run.Err, std::regex(R"(  <-  .*  exception 02 )"))) << run.Err;
  if (!TsharkRuns()) GTEST_SKIP() << kNoTshark;
  EXPECT_EQ(Decoded(capture), "3\t200\t1\t\t\n3\t\t\t\t2\n");
}

// A failed command says which failure it was, in one line after the error page's lines.
TEST_P(CliTraffic, AFailureSaysWhichItWas) {
  struct TRow {
    const char* Name;
    std::vector<std::string> Command;
    std::string Reason;
  };
  const std::vector<TRow> rows = {
      {"time_out",
       {"-d", "2", "--timeout", "200", "--attempts", "2", "read", "3", "0", "1"},
       "vorbel-cli: time-out: no answer to 2 attempts\n"},
      {"exception", {"read", "3", "200", "1"}, "vorbel-cli: exception 02 "},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const TCliRun run = Run(row.Command, Files.File(std::string(row.Name) + ".pcapng"));
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find(row.Reason), std::string::npos) << run.Err;
  }
}

// --json: one object a line, the read's values with their answer's time and response time, the
// ends of the exchanges of send, scan and ping, time-outs among them. The scan goes last: the
// libmodbus slave on a serial line stays deaf a while after a request to another device.
TEST_P(CliTraffic, JsonLines) {
  struct TRow {
    const char* Name;
    std::vector<std::string> Command;
    std::vector<std::string> Lines;  // patterns, after the time and the response time are taken
  };
  const std::string answer =
      R"(,"time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z","response_us":\d+,)"
      R"("outcome":"answer")";
  const std::string timeOut = R"(,"time":"[-0-9T:.]+Z","outcome":"time-out")";
  const std::vector<TRow> rows = {
      {"read",
       {"read", "3", "1", "2", "--json"},
       {R"(\{"address":"0001","value":"4097")" + answer + "\\}",
        R"(\{"address":"0002","value":"4098")" + answer + "\\}"}},
      {"ping",
       {"ping", "--ping-func", "3", "--json"},
       {R"(\{"device":"01")" + answer +
        R"(,"summary":"answer 03h 2 bytes","bytes":"[0-9A-F ]+"\})"}},
      {"send",
       {"send", "01 03 00 02 00 01", "--json"},
       {R"(\{"device":"01")" + answer +
        R"(,"summary":"answer 03h 2 bytes","bytes":"[0-9A-F ]+"\})"}},
      {"scan",
       {"--timeout", "150", "--attempts", "1", "scan", "1", "2", "--ping-func", "3", "--json"},
       {R"(\{"device":"01")" + answer + R"(,"summary":"answer 03h 2 bytes","bytes":"[0-9A-F ]+"\})",
        R"(\{"device":"02")" + timeOut +
            R"(,"summary":"read 03h 0000h×1","bytes":"[0-9A-F ]+"\})"}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    std::vector<std::string> args{"-l", Slave->Address(), "--speed", "115200"};
    if (GetParam().Framing == TPeerFraming::pfAscii) args.push_back("--ascii");
    args.insert(args.end(), row.Command.begin(), row.Command.end());
    const TCliRun run = RunCli(args);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<std::string> lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), row.Lines.size()) << run.Out;
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_TRUE(std::regex_match(lines[i], std::regex(row.Lines[i]))) << lines[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Slaves, CliTraffic, EverySlave(), SlaveChoiceName);

// Another device's answer to the request, from the scripted device.
TEST(CliWrongDevice, SaysAnotherDeviceAnswered) {
  TPeerProcess peer(
      {"/usr/bin/python3", VORBEL_SCRIPTED_TCP_PEER, "send: ID 00 00 00 05 02 03 02 12 34"});
  const auto port = peer.WaitForLine("READY ", std::chrono::seconds(15));
  ASSERT_TRUE(port);
  const TCliRun run = RunCli({"-l", "127.0.0.1:" + *port, "read", "3", "0", "1"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find("vorbel-cli: wrong device: device 02 answered the request to 01\n"),
            std::string::npos)
      << run.Err;
}

}  // namespace
}  // namespace vorbel::test
