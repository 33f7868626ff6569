// vorbel-cli without a device: usage errors with their exit code 2, a one-line reason and the
// pointer to --help; the help and version texts; links that do not open.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/main.h"
#include "cli_run.h"
#include "links/CommConnect.h"

namespace vorbel::test {
namespace {

using namespace std::chrono_literals;

// A table of command lines drives the refusals: each row pairs the arguments with the reason
// expected, and one parameterized test runs them all. The other tests start the program for its
// help and version texts and for links that cannot open. The exit codes keep the cases apart: 2
// for arguments that are refused, 1 for valid arguments whose work failed, 0 for success. Speeds
// and the version are taken from LineSpeeds and VersionText instead of literals, so these tests
// follow a change there.
struct TUsageCase {
  // GoogleTest uses this as the end of the test's name, so it must be unique in the table and hold
  // only ASCII letters, digits and underscores.
  const char* Name;
  // The program's own name is left out, and an empty list is a valid row: it stands for a call
  // without arguments.
  std::vector<std::string> Arguments;
  const char* Reason;  // the first line of standard error, after "vorbel-cli: "
};

// The body below runs once per row, so a failure names the row and a single row can be picked with
// a filter.
class CliUsageErrors : public ::testing::TestWithParam<TUsageCase> {};

TEST_P(CliUsageErrors, ExitWithTwoAndTheReason) {
  // The arguments go in as the row has them and no link is added, so a row that is about something
  // else has to bring its own -l.
  const TCliRun run = RunCli(GetParam().Arguments, 10s);
  EXPECT_EQ(run.ExitCode, 2);
  // Standard output is kept for results. A script that reads it must not find a complaint there.
  EXPECT_TRUE(run.Out.empty()) << run.Out;
  // The whole list is compared, so a third line, a missing pointer to --help or a second reason
  // fails the row as well as a changed wording.
  EXPECT_EQ(Lines(run.Err),
            (std::vector<std::string>{std::string("vorbel-cli: ") + GetParam().Reason,
                                      "Try 'vorbel-cli --help' for more information."}));
}

// The link 127.0.0.1:1 is never opened: every one of these is refused before the link.
const std::string kLink = "127.0.0.1:1";

// A row should hold one mistake, or the expected reason would depend on the order of the program's
// checks. Many rows sit just outside a limit: 65536 and $10000 are the same number, one above 16
// bits, -32769 is one below the signed range, and 1969 coils are one more than 1968. Neighbouring
// rows can differ in their reason: ping function 9 is outside 0 to 8, while 5 is inside that range
// but not among the functions accepted. scan refuses equal ends, whereas the reason of scan-ranges
// only rules out a first address above the last.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CliUsageErrors,
    ::testing::Values(
        TUsageCase{"NoArguments", {}, "the command is missing"},
        TUsageCase{"NoLink", {"ping"}, "the link is missing (-l HOST, HOST:PORT or a device)"},
        TUsageCase{"UnknownCommand", {"-l", kLink, "erase"}, "unknown command 'erase'"},
        TUsageCase{
            "UnknownOption", {"-l", kLink, "--baud", "9600", "ping"}, "unknown option --baud"},
        TUsageCase{"UnknownShortOption", {"-x", "-l", kLink, "ping"}, "unknown option -x"},
        TUsageCase{"OptionWithoutName", {"-l", kLink, "--=x", "ping"}, "unknown option --"},
        TUsageCase{"OptionWithoutValue", {"ping", "-l"}, "option -l needs a value"},
        TUsageCase{
            "FlagWithValue", {"-l", kLink, "--ascii=yes", "ping"}, "option --ascii takes no value"},
        TUsageCase{"OptionOfAnotherCommand",
                   {"-l", kLink, "read", "3", "0", "1", "--single"},
                   "option --single does not go with read"},
        TUsageCase{
            "ReadWithoutCount", {"-l", kLink, "read", "3", "0"}, "read takes FUNC ADDR COUNT"},
        TUsageCase{"ReadFunctionFive",
                   {"-l", kLink, "read", "5", "0", "1"},
                   "function '5' is not a number from 1 to 4"},
        TUsageCase{"ReadAddressBeyond16Bits",
                   {"-l", kLink, "read", "3", "$10000", "1"},
                   "address '$10000' is not a number from 0 to 65535"},
        TUsageCase{"ReadCountZero",
                   {"-l", kLink, "read", "3", "0", "0"},
                   "count '0' is not a number from 1 to 65535"},
        TUsageCase{"ReadBadFormat",
                   {"-l", kLink, "read", "3", "0", "1", "--format", "oct"},
                   "format 'oct' is not one of bin|word|int|hex, u32-O, i32-O, f32-O, hex32-O, "
                   "u64-O, i64-O, f64-O (O: abcd|cdab|badc|dcba), str-hi, str-lo, bcd"},
        TUsageCase{"ReadFormatWithoutOrder",
                   {"-l", kLink, "read", "3", "0", "2", "--format", "f32"},
                   "format 'f32' is not one of bin|word|int|hex, u32-O, i32-O, f32-O, hex32-O, "
                   "u64-O, i64-O, f64-O (O: abcd|cdab|badc|dcba), str-hi, str-lo, bcd"},
        TUsageCase{"ReadBadAddressFormat",
                   {"-l", kLink, "read", "3", "0", "1", "--addr-format", "oct"},
                   "address format 'oct' is not one of bin|dec|hex|dec1|ref"},
        TUsageCase{"ReadNoPolls",
                   {"-l", kLink, "read", "3", "0", "1", "--polls", "0"},
                   "polls '0' is not a number from 1 to 2147483647"},
        TUsageCase{"ReadCsvRotateWithoutAFile",
                   {"-l", kLink, "read", "3", "0", "1", "--csv", "-", "--rotate", "day"},
                   "--rotate needs --csv FILE"},
        TUsageCase{"ReadCsvRotateBadSize",
                   {"-l", kLink, "read", "3", "0", "1", "--csv", "a.csv", "--rotate", "0"},
                   "rotate '0' is not a number from 1 to 2147483647"},
        TUsageCase{"WriteFunctionSeven",
                   {"-l", kLink, "write", "7", "0", "1"},
                   "function '7' is not 5, 6, 15 or 16"},
        TUsageCase{"WriteValueNotANumber",
                   {"-l", kLink, "write", "6", "0", "12x"},
                   "value '12x' is not a number"},
        // The write dialog refuses them too, rather than writing their low 16 bits.
        TUsageCase{"Write06Of65536",
                   {"-l", kLink, "write", "6", "5", "65536"},
                   "value '65536' does not fit in 16 bits: 0 to 65535, or -32768 to -1"},
        TUsageCase{"Write10Of70000",
                   {"-l", kLink, "write", "16", "5", "70000"},
                   "value '70000' does not fit in 16 bits: 0 to 65535, or -32768 to -1"},
        TUsageCase{"Write05WordsBelow16Bits",
                   {"-l", kLink, "write", "5", "3", "-32769", "--coil-words"},
                   "value '-32769' does not fit in 16 bits: 0 to 65535, or -32768 to -1"},
        TUsageCase{"Write0FWordsOfHexadecimal10000",
                   {"-l", kLink, "write", "15", "3", "$10000", "--coil-words"},
                   "value '$10000' does not fit in 16 bits: 0 to 65535, or -32768 to -1"},
        // A standard coil is on or off: a word such as 0001h is no coil state.
        TUsageCase{"Write05OfAWord",
                   {"-l", kLink, "write", "5", "3", "0xFF00"},
                   "coil value '0xFF00' is not on, off, 1 or 0 (--coil-words sends a 16-bit word)"},
        TUsageCase{"Write0FOfNoBits",
                   {"-l", kLink, "write", "15", "3", "1021"},
                   "coils '1021' are not 0 and 1 (--coil-words sends 16-bit words)"},
        TUsageCase{"Write0FOfTooManyBits",
                   {"-l", kLink, "write", "15", "3", std::string(1969, '1')},
                   "write 15 takes at most 1968 coils"},
        TUsageCase{"WriteWordsToRegisters",
                   {"-l", kLink, "write", "6", "3", "1", "--coil-words"},
                   "--coil-words goes with write 5 and 15"},
        TUsageCase{"WriteFormatToCoils",
                   {"-l", kLink, "write", "5", "3", "on", "--format", "bcd"},
                   "--format goes with write 6 and 16"},
        TUsageCase{"WriteFloatWith06",
                   {"-l", kLink, "write", "6", "3", "1.5", "--format", "f32-abcd"},
                   "format f32-abcd is written with function 16"},
        TUsageCase{"WriteFloatBeyondFloat32",
                   {"-l", kLink, "write", "16", "3", "1e39", "--format", "f32-cdab"},
                   "value '1e39' does not fit f32-cdab: -3.4028235e+38 to 3.4028235e+38"},
        TUsageCase{"WriteIntegerBeyondI32",
                   {"-l", kLink, "write", "16", "3", "2147483648", "--format", "i32-abcd"},
                   "value '2147483648' does not fit i32-abcd: -2147483648 to 2147483647"},
        TUsageCase{"WriteFractionAsInteger",
                   {"-l", kLink, "write", "16", "3", "2.5", "--format", "u64-abcd"},
                   "value '2.5' is not a number for u64-abcd"},
        TUsageCase{"WriteEmptyString",
                   {"-l", kLink, "write", "16", "3", "", "--format", "str-hi"},
                   "value '' is no string for str-hi: 1 to 246 characters"},
        TUsageCase{"WriteStringBeyondLatin1",
                   {"-l", kLink, "write", "16", "3", "Жук", "--format", "str-hi"},
                   "value 'Жук' holds a character beyond Latin-1, which str-hi cannot hold"},
        TUsageCase{"WriteBcdAbove9999",
                   {"-l", kLink, "write", "6", "3", "12345", "--format", "bcd"},
                   "value '12345' does not fit bcd: 0 to 9999"},
        TUsageCase{"SendNothing",
                   {"-l", kLink, "send"},
                   "send takes the bytes of a request in hexadecimal"},
        TUsageCase{"DeviceAbove255",
                   {"-l", kLink, "-d", "0x100", "ping"},
                   "device '0x100' is not a number from 0 to 255"},
        TUsageCase{"SpeedOutsideTheList",
                   {"-l", "/dev/ttyS0", "--speed", "14000", "ping"},
                   "speed '14000' is not one of 110, 300, 600, 1200, 2400, 4800, 9600, 14400, "
                   "19200, 38400, 56000, 57600, 115200, 128000, 230400, 256000, 460800, 921600"},
        TUsageCase{"UnknownParity",
                   {"-l", kLink, "--parity", "high", "ping"},
                   "parity 'high' is not one of none|odd|even|mark|space"},
        TUsageCase{"ElevenAttempts",
                   {"-l", kLink, "--attempts", "11", "ping"},
                   "attempts '11' is not a number from 1 to 10"},
        TUsageCase{"NegativeTimeOut",
                   {"-l", kLink, "--timeout", "-1", "ping"},
                   "time-out '-1' is not a number from 0 to 2147483647"},
        TUsageCase{"ConfigReadOf113",
                   {"-l", kLink, "config-read", "f.txt", "3", "0", "113"},
                   "Количество регистров не может быть больше 112!"},
        TUsageCase{"ConfigReadOfNone",
                   {"-l", kLink, "config-read", "f.txt", "3", "0", "0"},
                   "count '0' is not a number from 1 to 112"},
        TUsageCase{"ConfigWriteOfAMissingFile",
                   {"-l", kLink, "config-write", "/nonexistent.txt"},
                   "the configuration file '/nonexistent.txt' does not exist"},
        TUsageCase{"ScanOfOneIdentifier",
                   {"-l", kLink, "scan", "5", "5"},
                   "the first identifier must be below the last"},
        TUsageCase{"PingWithAnArgument", {"-l", kLink, "ping", "1"}, "ping takes no arguments"},
        TUsageCase{"PingFunctionFive",
                   {"-l", kLink, "ping", "--ping-func", "5"},
                   "ping function '5' is not 0 to 4 or 8"},
        TUsageCase{"PingFunctionNine",
                   {"-l", kLink, "ping", "--ping-func", "9"},
                   "ping function '9' is not a number from 0 to 8"},
        TUsageCase{"DetectOnAHost",
                   {"-l", kLink, "scan", "1", "2", "--detect"},
                   "--detect goes with a serial line"},
        TUsageCase{"SpeedsWithoutDetect",
                   {"-l", "/dev/ttyS0", "scan", "1", "2", "--speeds", "9600"},
                   "--speeds and --parities go with --detect"},
        TUsageCase{"DetectOfAnUnknownSpeed",
                   {"-l", "/dev/ttyS0", "scan", "1", "2", "--detect", "--speeds", "9600,14000"},
                   "speed '14000' is not one of 110, 300, 600, 1200, 2400, 4800, 9600, 14400, "
                   "19200, 38400, 56000, 57600, 115200, 128000, 230400, 256000, 460800, 921600"},
        TUsageCase{"DetectOfAnUnknownParity",
                   {"-l", "/dev/ttyS0", "scan", "1", "2", "--detect", "--parities", "none,"},
                   "parity '' is not one of none|odd|even|mark|space"},
        TUsageCase{"IdentOfAnUnknownLevel",
                   {"-l", kLink, "ident", "--level", "full"},
                   "level 'full' is not one of basic|regular|extended"},
        TUsageCase{"LevelWithRead",
                   {"-l", kLink, "read", "3", "0", "1", "--level", "basic"},
                   "option --level does not go with read"},
        TUsageCase{"DiagWithoutSubFunction", {"-l", kLink, "diag"}, "diag takes SUB [DATA]"},
        TUsageCase{"DiagDataBeyond16Bits",
                   {"-l", kLink, "diag", "0", "65536"},
                   "data '65536' is not a number from 0 to 65535"},
        TUsageCase{"MaskWriteWithoutOrMask",
                   {"-l", kLink, "mask-write", "1", "2"},
                   "mask-write takes ADDR AND OR"},
        TUsageCase{"ReadWriteOfTooMany",
                   {"-l", kLink, "read-write", "0", "126", "0", "1"},
                   "read count '126' is not a number from 1 to 125"},
        TUsageCase{"ReadWriteWithoutValues",
                   {"-l", kLink, "read-write", "0", "1", "0"},
                   "read-write takes RADDR RCOUNT WADDR VALUES..."},
        TUsageCase{"ScanRangesDownwards",
                   {"-l", kLink, "scan-ranges", "3", "10", "5"},
                   "the first address must not be above the last"},
        TUsageCase{"ScanRangesOfAWrite",
                   {"-l", kLink, "scan-ranges", "6", "0", "5"},
                   "function '6' is not a number from 1 to 4"},
        // Addresses that the socket could only refuse.
        TUsageCase{"LinkEmpty", {"-l", "", "ping"}, "link '' names no host"},
        TUsageCase{"LinkWithoutHost", {"-l", ":502", "ping"}, "link ':502' names no host"},
        TUsageCase{"LinkOfEmptyBrackets", {"-l", "[]:502", "ping"}, "link '[]:502' names no host"},
        TUsageCase{"LinkWithoutPort",
                   {"-l", "host:", "ping"},
                   "link 'host:' has no TCP port from 1 to 65535 after the colon"},
        TUsageCase{"LinkPortZero",
                   {"-l", "host:0", "ping"},
                   "link 'host:0' has no TCP port from 1 to 65535 after the colon"},
        TUsageCase{"LinkPortNotANumber",
                   {"-l", "host:abc", "ping"},
                   "link 'host:abc' has no TCP port from 1 to 65535 after the colon"},
        TUsageCase{"LinkPortBeyond16Bits",
                   {"-l", "[::1]:65536", "ping"},
                   "link '[::1]:65536' has no TCP port from 1 to 65535 after the colon"},
        TUsageCase{"RunWithoutProject", {"run"}, "run takes PROJECT"},
        TUsageCase{"JunitWithRead",
                   {"-l", kLink, "read", "3", "0", "1", "--junit", "x.xml"},
                   "option --junit does not go with read"},
        TUsageCase{"DryRunAndVerify",
                   {"-l", kLink, "config-write", "f.txt", "--dry-run", "--verify"},
                   "--dry-run and --verify do not go together"},
        TUsageCase{"ProjectWithTheDesignedWrite",
                   {"-l", kLink, "config-write", "f.txt", "--project", "p.vproj"},
                   "--project goes with --dry-run and --verify"},
        TUsageCase{"CaWithoutTls",
                   {"-l", kLink, "--ca", "ca.pem", "ping"},
                   "--ca, --cert and --key go with --tls"},
        TUsageCase{"TlsOnASerialLine",
                   {"-l", "/dev/ttyS0", "--tls", "ping"},
                   "--tls goes with a host link"},
        TUsageCase{"TlsOverUdp",
                   {"-l", kLink, "--framing", "udp", "--tls", "ping"},
                   "--tls does not go with --framing udp: datagrams are never secured"},
        TUsageCase{"CertificateWithoutKey",
                   {"-l", kLink, "--tls", "--cert", "client.pem", "ping"},
                   "--cert and --key go together: the certificate and its private key"},
        TUsageCase{"KeyWithoutCertificate",
                   {"-l", kLink, "--tls", "--key", "client.key", "ping"},
                   "--cert and --key go together: the certificate and its private key"},
        TUsageCase{"SnapshotWithoutFile", {"snapshot", "p.vproj"}, "snapshot takes PROJECT FILE"},
        TUsageCase{"DiffOfThree", {"diff", "a", "b", "c"}, "diff takes OLD [NEW]"},
        TUsageCase{"DiffWithDeviceNeedsALink",
                   {"diff", "a"},
                   "the link is missing (-l HOST, HOST:PORT or a device)"},
        TUsageCase{
            "MapImportWithoutCsv", {"map-import", "p.vproj"}, "map-import takes PROJECT CSV"}),
    [](const ::testing::TestParamInfo<TUsageCase>& row) { return row.param.Name; });

TEST(CliTexts, HelpNamesEverySpeedThatTheSpeedOptionTakes) {
  const std::string help = RunCli({"--help"}, 10s).Out;
  // The entry of --speed is cut out of the help, from its own name up to the name of --parity. A
  // number printed elsewhere in the text therefore cannot stand in for a speed missing from the
  // list.
  const std::size_t begin = help.find("--speed");
  const std::size_t end = help.find("--parity");
  // If --speed is not found, begin is npos, the largest value there is, and the test stops here;
  // substr would throw on such a start. The check also requires that --speed is described before
  // --parity.
  ASSERT_LT(begin, end);
  std::string entry = help.substr(begin, end - begin);
  // Separators become spaces, so that each speed stands between two spaces wherever it is in the
  // list: "(110, 300)" turns into " 110  300 ". Line ends are included because the list may be
  // wrapped.
  for (char& c : entry) {
    if (c == ',' || c == '\n' || c == '(' || c == ')') c = ' ';
  }
  // The list comes from the code, so a speed added there without a word in the help fails this
  // test.
  for (const std::int32_t speed : LineSpeeds()) {
    // The spaces on both sides make it a search for the whole number. Without them 600 would be
    // found inside 9600 and its absence would go unnoticed.
    EXPECT_NE(entry.find(" " + std::to_string(speed) + " "), std::string::npos) << speed;
  }
}

// A full disk or a closed file: the help and the version are results too.
TEST(CliTexts, AHelpOrVersionThatCannotBeWrittenEndsWithOne) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    // On Linux every write to /dev/full fails with "No space left on device". Buffered text may
    // meet that error only when it is flushed, so the program has to check the flush before it
    // settles its exit code.
    const TCliRun run = RunCli({option}, 10s, "/dev/full");
    // The arguments are valid, so this is a failure of the work and not the 2 of a usage error.
    EXPECT_EQ(run.ExitCode, 1);
    // The full text is compared: one reason, and no pointer to --help after it.
    EXPECT_EQ(run.Err,
              "vorbel-cli: the results could not be written to standard output: No space left on "
              "device\n");
  }
}

TEST(CliTexts, HelpAndVersionGoToStandardOutput) {
  for (const char* help : {"-h", "--help"}) {
    // The command read lacks both its link and its arguments here, which would otherwise be a
    // usage error. The help option has to win over these checks and end with 0.
    const TCliRun run = RunCli({help, "read"}, 10s);
    EXPECT_EQ(run.ExitCode, 0);
    // Searching backwards from position 0 can only match there, so the usage line must be the very
    // first text.
    EXPECT_EQ(run.Out.rfind("Usage: vorbel-cli [LINK OPTIONS] COMMAND [ARGUMENTS]\n", 0), 0U);
    // These seven are a selection; the table above also uses commands such as diag and ident,
    // whose help is not checked here.
    for (const char* command :
         {"read", "write", "send", "config-write", "config-read", "scan", "ping"}) {
      // The line end and two spaces in front, with a space behind, tie the match to an entry of
      // the command list. "read" is thus not satisfied by config-read or read-write, nor by the
      // word in running text.
      EXPECT_NE(run.Out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
    }
    EXPECT_TRUE(run.Err.empty());
  }
  const TCliRun version = RunCli({"--version"}, 10s);
  EXPECT_EQ(version.ExitCode, 0);
  // The comparison covers all of the output, so the version must stand alone on one line.
  EXPECT_EQ(version.Out, "vorbel-cli " + VersionText() + "\n");
}

// A loopback port that nobody listens on: bound, then closed again.
std::string ClosedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The braces set every field to zero. Port 0 asks the system for a free port, so no fixed number
  // can collide with another program.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Only the loopback interface is used, and the address has to be in network byte order.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The size is passed by value to bind but by pointer to getsockname, which reads it as the room
  // available and writes back the length used.
  socklen_t size = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  // getsockname has replaced port 0 with the number chosen, again in network byte order, hence
  // ntohs. The structure keeps it after the socket is closed. As listen was never called, a
  // connection to the port is refused instead of waiting for an answer.
  return "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

TEST(CliLinks, ALinkThatDoesNotOpenEndsWithOneAndItsReason) {
  // The port is chosen once and kept, because the same text is both the link argument and part of
  // the expected message.
  const std::string refused = ClosedLoopbackPort();
  struct TCase {
    std::string Link;
    // All lines of standard error in their order, without time stamps.
    std::vector<std::string> Reasons;
  };
  // One link is a TCP address and the other a device path, so both ways of opening are covered.
  // Each must give two lines: the cause, then the program's own line naming the link. No pointer
  // to --help follows, since the arguments were right.
  const std::vector<TCase> cases = {
      {refused,
       {"Не удаётся подключиться: соединение отклонено",
        "vorbel-cli: the link to " + refused + " could not be opened"}},
      // The port's reason is an error line, time-stamped.
      {"/dev/vorbel-no-such-port",
       {"Нет такого порта: /dev/vorbel-no-such-port",
        "vorbel-cli: the link to /dev/vorbel-no-such-port could not "
        "be opened"}},
  };
  for (const TCase& c : cases) {
    // A short time-out and a single attempt keep the failure quick. The ping itself is never
    // answered; it is there because a command is required.
    const TCliRun run = RunCli({"-l", c.Link, "--timeout", "100", "--attempts", "1", "ping"}, 10s);
    EXPECT_EQ(run.ExitCode, 1) << c.Link;
    EXPECT_TRUE(run.Out.empty()) << run.Out;
    std::vector<std::string> lines = Lines(run.Err);
    // The loop takes references, so the lines are shortened in place before the comparison.
    for (std::string& line : lines) {
      // A time stamp changes with every run and is cut off. In "[t] x" the "] " is found at 2, so
      // 4 characters go and "x" remains. Lines that do not begin with a bracket, such as the
      // program's own, stay whole.
      if (line.starts_with("[") && line.find("] ") != std::string::npos)
        line.erase(0, line.find("] ") + 2);
    }
    // Comparing the lists checks the order and the number of lines too, so an extra message fails
    // the case.
    EXPECT_EQ(lines, c.Reasons);
  }
}

}  // namespace
}  // namespace vorbel::test
