// The exit code of each command of vorbel-cli by how its requests ended: 0 only when every
// request delivered what it was sent for. Over TCP against a device that answers with scripted
// bytes (tests/peers/scripted_tcp_peer.py; every request it is not told otherwise about gets the
// proper read answer of device 1, holding register n holding 1000h + n), and over a serial line
// to device 0, which is every device and which none answers.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "cli_run.h"
#include "engine/unit_utils.h"
#include "support/peer_process.h"
#include "support/pty_pair.h"
#include "support/temp_folder.h"

namespace vorbel::test {
namespace {

using namespace std::chrono_literals;

// A configuration file of one register for config-write, and what the target of config-read
// holds before each run.
const std::string kConfig = "[3]\r\n5=42\r\n";
const std::string kEarlierFile = "[3]\r\n1=1\r\n";

std::string ReadFile(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

std::string Replaced(std::string text, const std::string& mark, const std::string& by) {
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
    text.replace(at, mark.size(), by);
  return text;
}

// A command line with {CONFIG} and {READ} standing for the two files, and what it ends with.
struct TExitRow {
  const char* Name;
  std::vector<std::string> Steps;  // the device's answers, one step per request
  std::vector<std::string> Command;
  int ExitCode;
  std::string Out;                      // all of standard output
  std::vector<std::string> ErrParts{};  // parts of standard error; none: it stays empty
  std::string ReadFileAfter = kEarlierFile;
};

void PrintTo(const TExitRow& row, std::ostream* out) {
  *out << row.Name;
}

class CliExitCodes : public ::testing::TestWithParam<TExitRow> {
 protected:
  CliExitCodes() {
    WriteFile(Config, kConfig);
    WriteFile(Read, kEarlierFile);
  }

  std::vector<std::string> Expanded(const std::vector<std::string>& words) const {
    std::vector<std::string> expanded;
    for (const std::string& word : words)
      expanded.push_back(Replaced(Replaced(word, "{CONFIG}", Config), "{READ}", Read));
    return expanded;
  }

  // The run's standard output and error, and the file config-read writes, against the row.
  void Check(const TCliRun& run) const {
    const TExitRow& row = GetParam();
    EXPECT_EQ(run.ExitCode, row.ExitCode) << run.Err;
    EXPECT_EQ(run.Out, Replaced(row.Out, "{READ}", Read));
    if (row.ErrParts.empty()) {
      EXPECT_EQ(run.Err, "");
    }
    for (const std::string& part : row.ErrParts)
      EXPECT_NE(run.Err.find(part), std::string::npos) << part << " in\n" << run.Err;
    EXPECT_EQ(ReadFile(Read), row.ReadFileAfter);
  }

  TTempFolder Files;
  const std::string Config = Files.File("config.txt");
  const std::string Read = Files.File("read.txt");
};

class CliExitCodesOnTcp : public CliExitCodes {};

TEST_P(CliExitCodesOnTcp, FollowWhatTheRequestsDelivered) {
  std::vector<std::string> argv{"/usr/bin/python3", VORBEL_SCRIPTED_TCP_PEER};
  argv.insert(argv.end(), GetParam().Steps.begin(), GetParam().Steps.end());
  TPeerProcess peer(argv);
  const auto port = peer.WaitForLine("READY ", 15s);
  ASSERT_TRUE(port);
  // One attempt of 200 ms: an answer that is not the request's leaves it to its time-out.
  std::vector<std::string> args{"-l", "127.0.0.1:" + *port, "--timeout", "200", "--attempts", "1"};
  const std::vector<std::string> command = Expanded(GetParam().Command);
  args.insert(args.end(), command.begin(), command.end());
  Check(RunCli(args));
}

// The requests of the commands' arguments below, and their echoes.
constexpr const char* kEcho06 = "send: ID 00 00 00 06 01 06 00 05 00 2A";  // write 6 5 42
constexpr const char* kEcho05 = "send: ID 00 00 00 06 01 05 00 03 FF 00";  // write 5 3 on
constexpr const char* kEcho0F = "send: ID 00 00 00 06 01 0F 00 03 00 01";  // write 15 3 1
constexpr const char* kEcho10 = "send: ID 00 00 00 06 01 10 00 07 00 01";  // write 16 7 1
constexpr const char* kConfigEcho = "send: ID 00 00 00 06 01 10 00 05 00 01";
constexpr const char* kDeclined = "send: ID 00 00 00 03 02 83 02";  // another device, 83h
const std::string kDeclinedLine = "vorbel-cli: another device answered in its place (83h)";

std::vector<TExitRow> TcpRows() {
  const std::vector<std::string> write06{"write", "6", "5", "42"};
  const std::vector<std::string> write05{"write", "5", "3", "on"};
  const std::vector<std::string> write0F{"write", "15", "3", "1"};
  const std::vector<std::string> write10{"write", "16", "7", "1"};
  const std::vector<std::string> configRead{"config-read", "{READ}", "3", "0", "2"};
  return {
      {"read_answered", {"good"}, {"read", "3", "0", "2"}, 0, "0000\t4096\n0001\t4097\n"},
      {"write_06_echoed", {kEcho06}, write06, 0, "echo 0005=002A\n"},
      {"write_05_echoed", {kEcho05}, write05, 0, ""},
      {"write_0F_echoed", {kEcho0F}, write0F, 0, ""},
      {"write_10_echoed", {kEcho10}, write10, 0, ""},
      {"send_answered",
       {"good"},
       {"send", "01 03 00 00 00 01"},
       0,
       "-> 00 00 00 00  00 06 01 03  00 00 00 01  \n<- 01 03 02 10  00 \n"},
      {"config_write_answered",
       {kConfigEcho},
       {"config-write", "{CONFIG}"},
       0,
       "1 write requests answered\n"},
      {"config_read_answered",
       {"good"},
       configRead,
       0,
       "Файл конфигурации создан\n{READ}\n",
       {},
       "[3]\r\n0=4096\r\n1=4097\r\n"},
      // The identifier as the device field reads it; on TCP unit 0 is the server itself.
      {"device_in_hexadecimal",
       {"send: ID 00 00 00 05 11 03 02 12 34"},
       {"-d", "0x11", "read", "3", "0", "1"},
       0,
       "0000\t4660\n"},
      {"unit_0_answers_on_tcp",
       {"send: ID 00 00 00 06 00 06 00 05 00 2A"},
       {"-d", "0", "write", "6", "5", "42"},
       0,
       "echo 0005=002A\n"},

      // Answers that do not fit their request are refused; the request then times out.
      {"read_with_two_registers_more",
       {"send: ID 00 00 00 0D 01 03 0A 10 00 10 01 10 02 10 03 10 04"},
       {"read", "3", "0", "3"},
       1,
       "",
       {"] 01 03 0A 10  00 10 01 10  02 10 03 10  04  on fnc=03", "] Time out 00 "}},
      {"read_without_byte_count",
       {"send: ID 00 00 00 02 01 03"},
       {"read", "3", "0", "1"},
       1,
       "",
       {"] 01 03  on fnc=03", "] Time out 00 "}},
      {"config_read_without_byte_count_keeps_the_file",
       {"send: ID 00 00 00 02 01 03"},
       configRead,
       1,
       "",
       {"] 01 03  on fnc=03", "] Time out 00 "}},
      {"write_05_echo_of_another_value",
       {"send: ID 00 00 00 06 01 05 00 03 00 00"},
       write05,
       1,
       "",
       {"] Time out 00 on fnc=05 "}},
      {"write_0F_echo_of_another_quantity",
       {"send: ID 00 00 00 06 01 0F 00 03 00 02"},
       write0F,
       1,
       "",
       {"] Time out 00 on fnc=0F "}},
      {"write_10_echo_of_another_address",
       {"send: ID 00 00 00 06 01 10 00 08 00 01"},
       write10,
       1,
       "",
       {"] Time out 00 on fnc=10 "}},
      {"write_06_echo_of_another_register",
       {"send: ID 00 00 00 06 01 06 00 06 00 2A"},
       write06,
       1,
       "",
       {"] Time out 00 on fnc=06 "}},
      {"write_06_echo_of_another_value",
       {"send: ID 00 00 00 06 01 06 00 05 00 2B"},
       write06,
       1,
       "echo 0005 differs from 002A\n",
       {"vorbel-cli: the device echoed another value than the one written"}},

      // Another device answers in the request's place with 83h: ended without a line.
      {"read_declined_by_another_device",
       {kDeclined},
       {"read", "3", "0", "1"},
       1,
       "",
       {kDeclinedLine}},
      {"write_05_declined_by_another_device", {kDeclined}, write05, 1, "", {kDeclinedLine}},
      {"write_0F_declined_by_another_device", {kDeclined}, write0F, 1, "", {kDeclinedLine}},
      {"write_10_declined_by_another_device", {kDeclined}, write10, 1, "", {kDeclinedLine}},
      {"config_write_declined_by_another_device",
       {kDeclined},
       {"config-write", "{CONFIG}"},
       1,
       "",
       {kDeclinedLine, "vorbel-cli: 1 of 1 write requests not answered"}},
      {"config_read_declined_by_another_device", {kDeclined}, configRead, 1, "", {kDeclinedLine}},
      {"ping_declined_by_another_device",
       {kDeclined},
       {"ping", "--ping-func", "3"},
       1,
       "ping 1: undefined answer\n"},
  };
}

// Within the default five attempts another device asks for the read again each time: the read
// ends as an answer from another device, and a sixth transmission, which the device would
// answer, never goes out.
TEST(CliAskedAgain, AReadAskedForAgainAtEveryAttemptEndsWithOne) {
  std::vector<std::string> argv{"/usr/bin/python3", VORBEL_SCRIPTED_TCP_PEER};
  for (int attempt = 0; attempt < 5; ++attempt)
    argv.push_back("send: ID 00 00 00 03 02 05 00");
  TPeerProcess peer(argv);
  const auto port = peer.WaitForLine("READY ", 15s);
  ASSERT_TRUE(port);
  const TCliRun run = RunCli({"-l", "127.0.0.1:" + *port, "read", "3", "0", "1"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, "");
  const std::vector<std::string> lines = Lines(run.Err);
  ASSERT_EQ(lines.size(), 2U) << run.Err;
  EXPECT_NE(lines[0].find("] 02 05 00  on fnc=03"), std::string::npos) << run.Err;
  EXPECT_EQ(lines[1], "vorbel-cli: wrong device: device 02 answered the request to 01");
}

// A device one answer behind, which answers each request when the next one comes and under the
// next one's transaction id: the first answer fits the second request (the same count) and is
// taken for it, the second does not fit the third (26 registers), and no value is stored beyond
// the range read.
TEST(CliShiftedIds, NoValueLandsOutsideTheRangeRead) {
  TPeerProcess peer({"/usr/bin/python3", VORBEL_SCRIPTED_TCP_PEER, "next", "next", "next"});
  const auto port = peer.WaitForLine("READY ", 15s);
  ASSERT_TRUE(port);
  const TCliRun run = RunCli(
      {"-l", "127.0.0.1:" + *port, "--timeout", "200", "--attempts", "1", "read", "3", "0", "250"});
  EXPECT_EQ(run.ExitCode, 1);
  for (const std::string& line : Lines(run.Out)) {
    SCOPED_TRACE(line);
    const TBytes address = HexToBytes(line.substr(0, 4));
    ASSERT_EQ(address.size(), 2U);
    EXPECT_LT((address[0] << 8) | address[1], 250);
  }
}

// Results that cannot be written (a full disk here) end a run that went well with one and the
// reason, whichever way they come: entries, a summary, an echo, the text of a box.
TEST(CliFullStandardOutput, ResultsThatCannotBeWrittenEndWithOne) {
  struct TRow {
    const char* Name;
    std::vector<std::string> Steps;
    std::vector<std::string> Command;
  };
  TTempFolder files;
  const std::vector<TRow> rows = {
      {"entries", {"good"}, {"read", "3", "0", "2"}},
      {"summary", {"good", "good"}, {"read", "3", "0", "2", "--polls", "2", "--quiet"}},
      {"echo", {kEcho06}, {"write", "6", "5", "42"}},
      {"box", {"good"}, {"config-read", files.File("read.txt"), "3", "0", "2"}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    std::vector<std::string> argv{"/usr/bin/python3", VORBEL_SCRIPTED_TCP_PEER};
    argv.insert(argv.end(), row.Steps.begin(), row.Steps.end());
    TPeerProcess peer(argv);
    const auto port = peer.WaitForLine("READY ", 15s);
    ASSERT_TRUE(port);
    std::vector<std::string> args{"-l", "127.0.0.1:" + *port};
    args.insert(args.end(), row.Command.begin(), row.Command.end());
    const TCliRun run = RunCli(args, 30s, "/dev/full");
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err,
              "vorbel-cli: the results could not be written to standard output: No space left on "
              "device\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Scripted, CliExitCodesOnTcp, ::testing::ValuesIn(TcpRows()),
                         [](const ::testing::TestParamInfo<TExitRow>& row) {
                           return std::string(row.param.Name);
                         });

// Device 0 of a serial line: the request goes on the line once and is done as sent, which is all
// a write can have and nothing a read or a ping can.
class CliBroadcast : public CliExitCodes {};

TEST_P(CliBroadcast, IsSentOnceAndDeliversOnlyAWrite) {
  TPtyPair line;
  std::vector<std::string> args{"-l", line.Path(), "--speed",   "115200",
                                "-d", "0",         "--timeout", "100"};
  const std::vector<std::string> command = Expanded(GetParam().Command);
  args.insert(args.end(), command.begin(), command.end());
  const TCliRun run = RunCli(args);
  Check(run);
  EXPECT_EQ(run.Err.find("Time out"), std::string::npos) << run.Err;

  // Its one frame, as the RTU framing puts it on the line.
  TBytes frame = HexToBytes(KeepHexDigits(GetParam().Steps.at(0)));
  const std::uint16_t crc = Crc16(frame);
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  EXPECT_EQ(HexDump(line.Far().ReadFor(100ms)), HexDump(frame));
}

// Steps: the frame that goes on the line, without its CRC.
INSTANTIATE_TEST_SUITE_P(
    SerialDeviceZero, CliBroadcast,
    ::testing::Values(
        TExitRow{
            "write", {"00 06 00 05 00 2A"}, {"write", "6", "5", "42"}, 0, "broadcast 0005=002A\n"},
        TExitRow{"config_write",
                 {"00 10 00 05 00 01 02 00 2A"},
                 {"config-write", "{CONFIG}"},
                 0,
                 "1 write requests broadcast\n"},
        TExitRow{"send",
                 {"00 06 00 05 00 2A"},
                 {"send", "00 06 00 05 00 2A"},
                 0,
                 "-> 00 06 00 05  00 2A 19 C5  \n"},
        TExitRow{"read",
                 {"00 03 00 00 00 01"},
                 {"read", "3", "0", "1"},
                 1,
                 "",
                 {"vorbel-cli: no device answers a broadcast to device 0"}},
        TExitRow{"ping",
                 {"00 03 00 00 00 01"},
                 {"ping", "--ping-func", "3"},
                 1,
                 "ping 1: broadcast, no device answers\n"}),
    [](const ::testing::TestParamInfo<TExitRow>& row) { return std::string(row.param.Name); });

}  // namespace
}  // namespace vorbel::test
