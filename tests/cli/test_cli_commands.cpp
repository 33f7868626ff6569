// Every command of vorbel-cli run as a program against Modbus slaves that nobody here wrote:
// pymodbus over TCP on the loopback and over socat pty pairs in RTU and ASCII framing, and the
// libmodbus slave over TCP and RTU when it was built. Each row gets its own slave on a fresh
// link: device 1 with holding register n holding 1000h + n, registers 0 to 99; the exception
// reply 02 beyond them; silence for every other device identifier.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "cli_run.h"
#include "support/modbus_peers.h"
#include "support/modbus_tcp_peer.h"
#include "support/slave_choices.h"
#include "support/slave_link.h"
#include "support/temp_folder.h"

namespace vorbel::test {

inline void PrintTo(const TSlaveChoice& row, std::ostream* out) {
  *out << row.Name;
}

namespace {

using namespace std::chrono_literals;

#ifdef VORBEL_MODBUS_SLAVE
const std::string kSlaveProgram = VORBEL_MODBUS_SLAVE;
#else
const std::string kSlaveProgram;  // built without libmodbus
#endif

// Time-out and attempts of the runs that meet a silent device, and what such a run may take at
// most: its requests' attempts and the start of a program on a loaded machine.
constexpr int kShortTimeOut = 200;
constexpr int kShortAttempts = 2;
constexpr std::chrono::milliseconds kStartMargin{2000};

std::string ReadFile(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

class CliCommands : public ::testing::TestWithParam<TSlaveChoice> {
 protected:
  void SetUp() override {
    if (GetParam().Software == TSlaveSoftware::ssLibmodbus && kSlaveProgram.empty())
      GTEST_SKIP() << "built without libmodbus";
    Slave = std::make_unique<TSlaveOnLink>(GetParam(), kSlaveProgram);
  }

  // The link options for the slave, then the command.
  std::vector<std::string> Args(const std::vector<std::string>& command) const {
    std::vector<std::string> args{"-l", Slave->Address(), "--speed", "115200"};
    if (GetParam().Framing == TPeerFraming::pfAscii) args.push_back("--ascii");
    args.insert(args.end(), command.begin(), command.end());
    return args;
  }

  // A run that must succeed: exit code 0 and nothing on standard error.
  std::string Succeed(const std::vector<std::string>& command) const {
    const TCliRun run = RunCli(Args(command));
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    return run.Out;
  }

  std::unique_ptr<TSlaveOnLink> Slave;
  TTempFolder Files;
};

TEST_P(CliCommands, ReadPrintsEveryEntryInTheGridsFormats) {
  EXPECT_EQ(Succeed({"read", "3", "0", "3"}), "0000\t4096\n0001\t4097\n0002\t4098\n");
  EXPECT_EQ(Succeed({"read", "3", "x62", "2", "--format", "hex", "--addr-format", "dec"}),
            "98\t1062\n99\t1063\n");
}

TEST_P(CliCommands, ReadPollsOnePeriodApartOrBackToBackWithASummary) {
  const TCliRun run = RunCli(Args({"read", "3", "7", "2", "--polls", "3", "--period", "150"}));
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  const std::string poll = "0007\t4103\n0008\t4104\n\n";
  EXPECT_EQ(run.Out, poll + poll + poll);
  EXPECT_GE(run.Elapsed, 300ms);

  const std::string summary =
      Succeed({"read", "3", "0", "100", "--polls", "20", "--period", "0", "--quiet"});
  EXPECT_TRUE(std::regex_match(
      summary, std::regex(R"(20 polls, 20 exchanges, \d+\.\d{3} s, \d+\.\d exchanges/s\n)")))
      << summary;
}

TEST_P(CliCommands, WriteTakesTheDialogsRequestsAndPrintsTheEchoOf06) {
  EXPECT_EQ(Succeed({"write", "6", "5", "42"}), "echo 0005=002A\n");
  EXPECT_EQ(Succeed({"write", "16", "6", "-1"}), "");
  EXPECT_EQ(Succeed({"write", "0x10", "7", "-32768"}), "");  // the least signed word, 8000h
  EXPECT_EQ(Succeed({"read", "3", "5", "3"}), "0005\t42\n0006\t65535\n0007\t32768\n");
}

// The orders as the words they put on the wire: 1.23 is 3F9D70A4h.
TEST_P(CliCommands, AFloatWrittenInEachOrderReadsBackAndLiesOnTheWireInThatOrder) {
  const std::vector<std::pair<std::string, std::string>> orders{{"abcd", "3F9D\t70A4"},
                                                                {"cdab", "70A4\t3F9D"},
                                                                {"badc", "9D3F\tA470"},
                                                                {"dcba", "A470\t9D3F"}};
  int address = 10;
  for (const auto& [order, words] : orders) {
    SCOPED_TRACE(order);
    const std::string at = std::to_string(address);
    EXPECT_EQ(Succeed({"write", "16", at, "1.23", "--format", "f32-" + order}), "");
    EXPECT_EQ(Succeed({"read", "3", at, "2", "--format", "f32-" + order, "--addr-format", "dec"}),
              at + "\t1.23\n");
    const std::vector<std::string> lines =
        Lines(Succeed({"read", "3", at, "2", "--format", "hex"}));
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].substr(5) + "\t" + lines[1].substr(5), words);
    address += 2;
  }
}

TEST_P(CliCommands, SendPrintsTheConsoleLines) {
  // Each framing as it stands on the line: the TCP header, the CRC, the ASCII characters; the
  // answer as the device sent it.
  struct TLines {
    TPeerFraming Framing;
    std::string Out;
  };
  const std::vector<TLines> expected = {
      {TPeerFraming::pfTcp, "-> 00 00 00 00  00 06 01 03  00 00 00 01  \n<- 01 03 02 10  00 \n"},
      {TPeerFraming::pfRtu, "-> 01 03 00 00  00 01 84 0A  \n<- 01 03 02 10  00 B5 84 \n"},
      {TPeerFraming::pfAscii,
       "-> 3A 30 31 30  33 30 30 30  30 30 30 30  31 46 42 0D  0A \n<- 01 03 02 10  00 EA \n"},
  };
  for (const TLines& lines : expected) {
    if (lines.Framing == GetParam().Framing) {
      EXPECT_EQ(Succeed({"send", "01 03", "0000", "00", "01"}), lines.Out);
    }
  }
}

TEST_P(CliCommands, ConfigWriteWaitsForEveryWriteAndConfigReadMakesTheFile) {
  const std::string config = Files.File("dev_config.txt");
  WriteFile(config, "[3]\r\n10=1\r\n11=500\r\n12=0\r\n20=7\r\n");
  EXPECT_EQ(Succeed({"config-write", config}), "2 write requests answered\n");
  EXPECT_EQ(Succeed({"config-write", config, "--single"}), "4 write requests answered\n");

  const std::string read = Files.File("read.txt");
  EXPECT_EQ(Succeed({"config-read", read, "3", "10", "4", "--nonzero"}),
            "Файл конфигурации создан\n" + read + "\n");
  EXPECT_EQ(ReadFile(read), "[3]\r\n10=1\r\n11=500\r\n13=4109\r\n");
}

// Both slaves start with every coil off. The coils go out and back with a key per coil: all 40
// come back, where the designed 16 coils to a key would bring back the first of each 16.
TEST_P(CliCommands, FortyCoilsMakeTheRoundTripThroughAConfigurationFileWithAKeyPerCoil) {
  const std::string pattern = "1011001110001111000001101010010011100101";
  ASSERT_EQ(pattern.size(), 40U);
  EXPECT_EQ(Succeed({"write", "15", "10", pattern}), "");
  const std::string saved = Files.File("coils.txt");
  EXPECT_EQ(Succeed({"config-read", saved, "1", "10", "40", "--per-coil"}),
            "Файл конфигурации создан\n" + saved + "\n");
  std::string expected = "[1]\r\n";
  for (std::size_t i = 0; i < pattern.size(); ++i)
    expected += std::to_string(10 + i) + "=" + pattern[i] + "\r\n";
  EXPECT_EQ(ReadFile(saved), expected);

  EXPECT_EQ(Succeed({"write", "15", "10", std::string(40, '0')}), "");
  EXPECT_EQ(Succeed({"config-write", saved, "--per-coil"}), "1 write requests answered\n");
  const std::string again = Files.File("again.txt");
  Succeed({"config-read", again, "1", "10", "40", "--per-coil"});
  EXPECT_EQ(ReadFile(again), expected);

  // One coil at a time, with 05h.
  EXPECT_EQ(Succeed({"write", "15", "10", std::string(40, '0')}), "");
  EXPECT_EQ(Succeed({"config-write", saved, "--per-coil", "--single"}),
            "40 write requests answered\n");
  Succeed({"config-read", again, "1", "10", "40", "--per-coil"});
  EXPECT_EQ(ReadFile(again), expected);
}

// The libmodbus slave refuses coils from 100 on (pymodbus holds every coil): a refused write
// fails the command in either layout.
TEST_P(CliCommands, ARefusedCoilWriteOfAConfigurationEndsWithOne) {
  if (GetParam().Software != TSlaveSoftware::ssLibmodbus) GTEST_SKIP() << "holds every coil";
  const std::string config = Files.File("config.txt");
  WriteFile(config, "[1]\r\n100=1\r\n");
  for (const std::vector<std::string>& layout :
       {std::vector<std::string>{}, std::vector<std::string>{"--per-coil"}}) {
    std::vector<std::string> command{"config-write", config};
    command.insert(command.end(), layout.begin(), layout.end());
    SCOPED_TRACE(layout.empty() ? "16 coils to a key" : "a key per coil");
    const TCliRun run = RunCli(Args(command));
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find("] 8F 0"), std::string::npos) << run.Err;
  }
}

TEST_P(CliCommands, PingAndScanPrintTheirOutcomes) {
  const std::string pings = Succeed({"ping", "--count", "3", "--ping-func", "3"});
  EXPECT_TRUE(std::regex_match(pings, std::regex(R"((ping [1-3]: answered in \d+ ms\n){3})")))
      << pings;

  // Identifiers 2 and 3 stay silent; their time-outs are on the error page.
  const TCliRun scan = RunCli(Args({"--timeout", std::to_string(kShortTimeOut), "--attempts", "1",
                                    "scan", "1", "3", "--ping-func", "3"}));
  EXPECT_EQ(scan.ExitCode, 0) << scan.Err;
  EXPECT_EQ(scan.Out, "01 \n");
  EXPECT_EQ(CountOf(scan.Err, "] Time out "), 2) << scan.Err;
}

struct TFailingCommand {
  const char* Name;
  std::vector<std::string> Command;
  std::string Out;     // all of standard output
  std::string Reason;  // a part of standard error
  int Requests = 1;    // requests that meet the silence one after another
};

TEST_P(CliCommands, ASilentDeviceEndsEveryCommandWithOneWithinItsAttempts) {
  const std::string config = Files.File("config.txt");
  WriteFile(config, "[3]\r\n1=1\r\n");
  const std::vector<TFailingCommand> commands = {
      {"read", {"read", "3", "0", "1"}, "", "] Time out 01 on fnc=03 query: 03 00 00 00  01 "},
      {"write", {"write", "6", "0", "1"}, "", "] Time out 01 on fnc=06 query: 06 00 00 00  01 "},
      {"send",
       {"send", "02 03 00 00 00 01"},
       "",
       "] Time out 00 on fnc=02 query: 02 03 00 00  00 01 "},
      {"config-write", {"config-write", config}, "", "] Time out 01 on fnc=10 query: "},
      {"config-read", {"config-read", Files.File("out.txt"), "3", "0", "1"}, "", "] Time out 01 "},
      {"ping", {"ping", "--ping-func", "3"}, "ping 1: no answer\n", "] Time out 01 on fnc=03 "},
      {"scan", {"scan", "2", "3", "--ping-func", "3"}, "", "vorbel-cli: no device answered", 2},
  };
  for (const TFailingCommand& c : commands) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> command = {"-d",         "2",
                                        "--timeout",  std::to_string(kShortTimeOut),
                                        "--attempts", std::to_string(kShortAttempts)};
    command.insert(command.end(), c.Command.begin(), c.Command.end());
    const TCliRun run = RunCli(Args(command));
    EXPECT_EQ(run.ExitCode, 1);
    // The console sends what is typed, for device 02 here, and shows what went out.
    if (c.Command[0] != "send") {
      EXPECT_EQ(run.Out, c.Out);
    }
    EXPECT_NE(run.Err.find(c.Reason), std::string::npos) << run.Err;
    EXPECT_LT(run.Elapsed, std::chrono::milliseconds(c.Requests * kShortTimeOut * kShortAttempts) +
                               kStartMargin);
  }
}

TEST_P(CliCommands, AnExceptionReplyEndsEveryCommandWithOneAndItsErrorLine) {
  const std::string config = Files.File("config.txt");
  WriteFile(config, "[3]\r\n99=1\r\n100=1\r\n");
  const std::vector<TFailingCommand> commands = {
      {"read", {"read", "3", "98", "3"}, "", "] 83 02 "},
      {"write", {"write", "6", "100", "1"}, "", "] 86 02 "},
      {"send",
       {"send", "01 03 00 64 00 01"},
       "",
       "vorbel-cli: the device answered with an exception reply"},
      {"config-write", {"config-write", config}, "", "] 90 02 "},
      {"config-read", {"config-read", Files.File("out.txt"), "3", "100", "1"}, "", "] 83 02 "},
  };
  for (const TFailingCommand& c : commands) {
    SCOPED_TRACE(c.Name);
    const TCliRun run = RunCli(Args(c.Command));
    EXPECT_EQ(run.ExitCode, 1);
    if (c.Command[0] == "send") {
      EXPECT_NE(run.Out.find("\n<- 01 83 02 "), std::string::npos) << run.Out;
    } else {
      EXPECT_EQ(run.Out, c.Out);
    }
    EXPECT_NE(run.Err.find(c.Reason), std::string::npos) << run.Err;
  }
  EXPECT_FALSE(std::filesystem::exists(Files.File("out.txt")));
}

// An exception reply comes from a device that is there: the ping and the scan count it as found,
// with its error line. Of the slaves, only pymodbus over TCP and ASCII answers the 00h ping at
// all, with exception 01 (illegal function); every slave refuses a read beyond its registers.
TEST_P(CliCommands, AnExceptionReplyToThePingProvesTheDevice) {
  const bool pingZeroRefused = GetParam().Software == TSlaveSoftware::ssPymodbus &&
                               GetParam().Framing != TPeerFraming::pfRtu;
  struct TRow {
    const char* Name;
    std::vector<std::string> Command;
    std::string Out;  // the beginning of standard output
    std::string Reason;
  };
  std::vector<TRow> rows;
  if (pingZeroRefused) {
    rows.push_back(
        {"ping 00h", {"ping", "--ping-func", "0"}, "ping 1: exception reply in ", "] 80 01 "});
    rows.push_back({"scan 00h", {"scan", "1", "2", "--ping-func", "0"}, "01 \n", "] 80 01 "});
  }
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const TCliRun run = RunCli(Args(row.Command));
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out.rfind(row.Out, 0), 0U) << run.Out;
    EXPECT_NE(run.Err.find(row.Reason), std::string::npos) << run.Err;
  }
}

INSTANTIATE_TEST_SUITE_P(Slaves, CliCommands, EverySlave(), SlaveChoiceName);

// What does not depend on the link, against pymodbus over TCP, whose slave has every table.
class CliOnPymodbusTcp : public ::testing::Test {
 protected:
  CliOnPymodbusTcp() : Slave({"PymodbusTcp", TSlaveSoftware::ssPymodbus, TPeerFraming::pfTcp}) {}

  std::string Succeed(std::vector<std::string> command) const {
    command.insert(command.begin(), {"-l", Slave.Address()});
    const TCliRun run = RunCli(command);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    return run.Out;
  }

  TSlaveOnLink Slave;
};

TEST_F(CliOnPymodbusTcp, TheFormatsAreTheGrids) {
  struct TFormat {
    std::vector<std::string> Options;
    std::string Line;  // of register 1, 1001h
  };
  const std::vector<TFormat> formats = {
      {{}, "0001\t4097"},
      {{"--format", "int", "--addr-format", "dec"}, "1\t4097"},
      {{"--format", "hex"}, "0001\t1001"},
      {{"--format", "bin", "--addr-format", "bin"}, "0000000000000001\t0001000000000001"},
  };
  for (const TFormat& format : formats) {
    std::vector<std::string> command = {"read", "3", "1", "1"};
    command.insert(command.end(), format.Options.begin(), format.Options.end());
    EXPECT_EQ(Succeed(command), format.Line + "\n");
  }
  EXPECT_EQ(Succeed({"write", "6", "2", "-2"}), "echo 0002=FFFE\n");
  EXPECT_EQ(Succeed({"read", "3", "2", "1", "--format", "int"}), "0002\t-2\n");
}

TEST_F(CliOnPymodbusTcp, ALongRangeIsReadIn112RegistersPerRequest) {
  // pymodbus refuses more than 125 registers in one read, so every line here came in a chunk.
  const std::vector<std::string> lines = Lines(Succeed({"read", "4", "0", "250"}));
  ASSERT_EQ(lines.size(), 250U);
  EXPECT_EQ(lines.front(), "0000\t0");
  EXPECT_EQ(lines[112], "0070\t0");
  EXPECT_EQ(lines.back(), "00F9\t0");
}

TEST_F(CliOnPymodbusTcp, CoilsComeSixteenToAnEntry) {
  EXPECT_EQ(Succeed({"write", "5", "3", "on"}), "");
  // Twenty coils are three bytes: an entry of the first two, and one of the third alone.
  EXPECT_EQ(Succeed({"read", "1", "0", "20", "--format", "hex"}), "0000\t0800\n0001\t0000\n");
}

TEST_F(CliOnPymodbusTcp, WideFormatsPrintEachValueAtItsFirstAddress) {
  struct TRow {
    std::string Format;
    std::string Value;  // written at 20 with 16
    std::string Count;
    std::string Out;
  };
  const std::vector<TRow> rows{
      {"u32-abcd", "4294967295", "4", "0014\t4294967295\n0016\t269881367\n"},
      {"i32-cdab", "-2", "2", "0014\t-2\n"},
      {"hex32-badc", "12345678", "2", "0014\t12345678\n"},
      {"u64-dcba", "18446744073709551615", "4", "0014\t18446744073709551615\n"},
      {"i64-abcd", "-9223372036854775808", "4", "0014\t-9223372036854775808\n"},
      {"f64-cdab", "-0", "4", "0014\t-0\n"},
      {"f32-abcd", "nan", "2", "0014\tNaN\n"},
      // A value whose registers run past the range is not printed.
      {"f64-abcd", "inf", "5", "0014\tInf\n"},
      {"str-hi", "Pump", "2", "0014\tPump\n"},
      {"str-lo", "odd", "2", "0014\todd\n"},
      {"bcd", "1234", "1", "0014\t1234\n"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Format);
    EXPECT_EQ(Succeed({"write", "16", "20", row.Value, "--format", row.Format}), "");
    EXPECT_EQ(Succeed({"read", "3", "20", row.Count, "--format", row.Format}), row.Out);
  }
  // The register after the value, as the slave holds it: 1000h + 24.
  EXPECT_EQ(Succeed({"read", "3", "24", "1", "--format", "hex"}), "0018\t1018\n");
}

TEST_F(CliOnPymodbusTcp, AddressesCountFromOneOrInTheReferenceNotation) {
  EXPECT_EQ(Succeed({"read", "3", "0", "2", "--addr-format", "ref"}), "40001\t4096\n40002\t4097\n");
  EXPECT_EQ(Succeed({"read", "4", "9998", "2", "--addr-format", "ref"}), "39999\t0\n310000\t0\n");
  EXPECT_EQ(Succeed({"read", "3", "0", "1", "--addr-format", "dec1"}), "1\t4096\n");
  EXPECT_EQ(Succeed({"read", "1", "0", "16", "--addr-format", "ref"}), "00001\t0\n");
}

// The slave's coils start all off.
TEST_F(CliOnPymodbusTcp, StandardCoilWritesChangeExactlyTheirCoils) {
  EXPECT_EQ(Succeed({"write", "5", "17", "on"}), "");
  EXPECT_EQ(Succeed({"read", "1", "16", "16", "--format", "bin"}), "0010\t0000001000000000\n");
  EXPECT_EQ(Succeed({"write", "5", "17", "off"}), "");
  // Ten coils from 20 packed as CD 01: 1011001110.
  EXPECT_EQ(Succeed({"write", "15", "20", "10110011", "1", "0"}), "");
  EXPECT_EQ(Succeed({"read", "1", "16", "16", "--format", "bin"}), "0010\t1101000000011100\n");
  EXPECT_EQ(Succeed({"read", "1", "32", "16", "--format", "bin"}), "0020\t0000000000000000\n");
  // The 16-coils-per-entry view's words, on request: 05h sends the word as typed.
  EXPECT_EQ(Succeed({"write", "5", "40", "0xFF00", "--coil-words"}), "");
  EXPECT_EQ(Succeed({"read", "1", "32", "16", "--format", "bin"}), "0020\t0000000000000001\n");
}

TEST(CliLinkLoss, AConnectionThatClosesEndsTheCommandWithOne) {
  TModbusTcpPeer peer;
  const TCliRun run = RunCli({"-l", "127.0.0.1:" + std::to_string(peer.Port()), "read", "3",
                              std::to_string(TModbusTcpPeer::kCloseAddress), "1"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err,
            "vorbel-cli: the link to 127.0.0.1:" + std::to_string(peer.Port()) + " closed\n");
}

}  // namespace
}  // namespace vorbel::test
