// The project commands of vorbel-cli run as a program: the checks of a project against the
// pymodbus slave (device 1, holding register n holds 1000h + n for n below 100, exception 02
// beyond), their JUnit file read by Python's XML parser, snapshots and their diff, the dry run
// and the verified configuration write, the latter against the scripted device refusing a run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli_run.h"
#include "support/modbus_peers.h"
#include "support/peer_process.h"
#include "support/sample_project.h"
#include "support/temp_folder.h"

namespace vorbel::test {
namespace {

using namespace std::chrono_literals;

// Each test writes its project, map or configuration file into a temporary folder of its own, runs
// the program on it through RunCli and compares exit codes and printed text. Where a device is
// needed, the peer starts first, because its port goes into the project or the link argument.
// Registers are changed by a separate write command, and the peer keeps the new value for the runs
// that follow. Exit code 0 means success, 1 a failed check or a refused write, and 2 input that
// could not be used.
void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// Python's XML parser reads the JUnit file: whether the suite and its cases carry every field
// the JUnit schema asks for, the counts, and the failing cases' names.
std::string JunitReading(const std::string& fileName) {
  // The script prints one line: root tag, True or False for the fields, both counts and the list
  // of failing names. Elements are compared with None because ElementTree treats an element
  // without children as false, and an empty system-out is still present.
  const std::string script =
      "import sys, xml.etree.ElementTree as E\n"
      "r = E.parse(sys.argv[1]).getroot()\n"
      "s = r.find('testsuite')\n"
      "need = ['name', 'tests', 'failures', 'errors', 'time', 'timestamp', 'hostname', 'id', "
      "'package']\n"
      "ok = all(s.get(a) is not None for a in need)\n"
      "ok = ok and all(s.find(e) is not None for e in ['properties', 'system-out', "
      "'system-err'])\n"
      "cases = s.findall('testcase')\n"
      "ok = ok and all(c.get(a) is not None for c in cases for a in ['name', 'classname', "
      "'time'])\n"
      "print(r.tag, ok, s.get('tests'), s.get('failures'), "
      "[c.get('name') for c in cases if c.find('failure') is not None])\n";
  std::string out;
  // The script travels in an environment variable, so its quotes and line ends need no escaping.
  // The double quotes around the variable keep it one argument of -c.
  const std::string command = "/usr/bin/python3 -c \"$VORBEL_JUNIT_SCRIPT\" " + fileName;
  ::setenv("VORBEL_JUNIT_SCRIPT", script.c_str(), 1);
  // If the shell cannot be started, the result stays empty and the caller's comparison fails.
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    // A line longer than 511 characters arrives in pieces, which the appending joins again.
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
      out += buffer;
    ::pclose(pipe);
  }
  return out;
}

TEST(CliProject, TenChecksPassAndOneChangedRegisterFailsExactlyItsCheck) {
  TPymodbusPeer peer(TPeerFraming::pfTcp);
  TTempFolder folder;
  const std::string project = folder.File("device.vproj");
  WriteFile(project, TenChecksProject(peer.Port()));

  // The run before the change shows that all ten checks hold, so the later failure comes from the
  // write alone.
  const TCliRun passed = RunCli({"run", project});
  EXPECT_EQ(passed.ExitCode, 0) << passed.Out << passed.Err;
  // The capitals and the space keep the summary's "passed" out of the count.
  EXPECT_EQ(CountOf(passed.Out, "PASS "), 10) << passed.Out;
  EXPECT_NE(passed.Out.find("10 checks, 10 passed, 0 failed"), std::string::npos);

  const std::string link = "127.0.0.1:" + std::to_string(peer.Port());
  // Register 5 held 1000h + 5 = 4101, which the check named limit expects; it now holds 7.
  ASSERT_EQ(RunCli({"-l", link, "write", "6", "5", "7"}).ExitCode, 0);
  const std::string junit = folder.File("report.xml");
  const TCliRun failed = RunCli({"run", project, "--junit", junit});
  EXPECT_EQ(failed.ExitCode, 1) << failed.Out << failed.Err;
  EXPECT_EQ(CountOf(failed.Out, "FAIL "), 1) << failed.Out;
  EXPECT_NE(failed.Out.find("FAIL limit: 3:5 = 7, expected 4101"), std::string::npos) << failed.Out;
  // True is Python's own spelling, and the line end comes from its print.
  EXPECT_EQ(JunitReading(junit), "testsuites True 10 1 ['limit']\n");

  // The device still holds 7, so the third run splits the ten checks into 9 and 1 again.
  const TCliRun json = RunCli({"run", project, "--json"});
  EXPECT_EQ(json.ExitCode, 1);
  EXPECT_NE(json.Out.find("\"passed\": 9, \"failed\": 1}"), std::string::npos) << json.Out;
}

TEST(CliProject, ABadProjectExitsWithTwoAndItsLine) {
  TTempFolder folder;
  const std::string project = folder.File("bad.vproj");
  WriteFile(project, "[link]\naddress = 127.0.0.1:1\n\n[check a]\nread = 3:x\n");
  const TCliRun run = RunCli({"run", project});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_NE(run.Err.find(project + ":5: read is FUNCTION:ADDRESS [COUNT]"), std::string::npos)
      << run.Err;
  // A project that does not exist ends like one that cannot be parsed.
  EXPECT_EQ(RunCli({"run", folder.File("missing.vproj")}).ExitCode, 2);
}

TEST(CliProject, SnapshotAndDiffShowTheRegisterThatChanged) {
  TPymodbusPeer peer(TPeerFraming::pfTcp);
  TTempFolder folder;
  const std::string project = folder.File("device.vproj");
  WriteFile(project, TenChecksProject(peer.Port()));
  const std::string before = folder.File("before.txt");
  // The snapshot has to be taken before the write below, as it supplies the old values.
  const TCliRun snapshot = RunCli({"snapshot", project, before});
  ASSERT_EQ(snapshot.ExitCode, 0) << snapshot.Err;
  EXPECT_EQ(snapshot.Out, "10 registers in " + before + "\n");

  const std::string link = "127.0.0.1:" + std::to_string(peer.Port());
  ASSERT_EQ(RunCli({"-l", link, "write", "6", "0", "235"}).ExitCode, 0);
  // With one file, diff compares it with the device as it is now. The project supplies the link,
  // the register's name and its scale: raw 235 is shown as 23.5 °C. Differences alone leave the
  // exit code at 0.
  const TCliRun now = RunCli({"diff", before, "--project", project});
  EXPECT_EQ(now.ExitCode, 0) << now.Err;
  EXPECT_EQ(now.Out,
            "3:0 Temperature: 409.6 °C -> 23.5 °C (raw 4096 -> 235)\n1 registers differ\n");

  const std::string after = folder.File("after.txt");
  // The range covers registers 0 and 1, so 8 of the 10 older ones have no partner.
  ASSERT_EQ(RunCli({"snapshot", project, after, "--range", "3:0-1"}).ExitCode, 0);
  const TCliRun files = RunCli({"diff", before, after});
  EXPECT_EQ(files.ExitCode, 0) << files.Err;
  // Registers 2 to 9 stand in the older snapshot only.
  EXPECT_EQ(CountOf(files.Out, " -> -"), 8) << files.Out;
  // Without a project there is no name or unit, and raw values are shown.
  EXPECT_NE(files.Out.find("3:0: 4096 -> 235"), std::string::npos) << files.Out;
}

TEST(CliProject, AMapExportedAsCsvAndImportedAgainIsTheSame) {
  TTempFolder folder;
  const std::string project = folder.File("device.vproj");
  // No peer is started here; the port is only text in the file.
  WriteFile(project, TenChecksProject(1502));
  const std::string csv = folder.File("map.csv");
  const TCliRun exported = RunCli({"map-export", project, csv});
  ASSERT_EQ(exported.ExitCode, 0) << exported.Err;
  EXPECT_EQ(exported.Out, "3 map entries in " + csv + "\n");

  const std::string bare = folder.File("bare.vproj");
  // This project has no map of its own, so whatever the second export writes came from the CSV.
  WriteFile(bare, "[tab]\ncount = 4\n");
  const TCliRun imported = RunCli({"map-import", bare, csv});
  ASSERT_EQ(imported.ExitCode, 0) << imported.Err;
  ASSERT_EQ(RunCli({"map-export", bare, folder.File("again.csv")}).ExitCode, 0);
  std::ifstream first(csv, std::ios::binary);
  std::ifstream second(folder.File("again.csv"), std::ios::binary);
  // Both files are opened as binary, so a difference in line ends alone would fail the test.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}),
            std::string(std::istreambuf_iterator<char>(second), {}));

  WriteFile(csv, "address,name\n40001,A\n4x0002,B\n");
  const TCliRun bad = RunCli({"map-import", bare, csv});
  EXPECT_EQ(bad.ExitCode, 2);
  EXPECT_NE(bad.Err.find(csv + ":3: address '4x0002'"), std::string::npos) << bad.Err;
}

TEST(CliProject, ADryRunReadsAndTellsWithoutWriting) {
  TPymodbusPeer peer(TPeerFraming::pfTcp);
  TTempFolder folder;
  const std::string config = folder.File("dev_config.txt");
  // Register 6 already holds 4102 (1000h + 6), so only register 5 counts as a change.
  WriteFile(config, "[3]\r\n5=77\r\n6=4102\r\n");
  const std::string link = "127.0.0.1:" + std::to_string(peer.Port());
  const TCliRun dry = RunCli({"-l", link, "config-write", config, "--dry-run"});
  EXPECT_EQ(dry.ExitCode, 0) << dry.Err;
  EXPECT_EQ(dry.Out, "3:5: 4101 -> 77 (would change)\n1 registers would change\n");
  // A separate read proves that the dry run left 4101 in the device.
  const TCliRun read = RunCli({"-l", link, "read", "3", "5", "1", "--addr-format", "dec"});
  EXPECT_EQ(read.Out, "5\t4101\n");

  // Registers 5 and 6 are neighbours and go out in one request.
  const TCliRun verified = RunCli({"-l", link, "config-write", config, "--verify"});
  EXPECT_EQ(verified.ExitCode, 0) << verified.Out << verified.Err;
  EXPECT_EQ(verified.Out, "1 write requests, 0 refused; 0 registers differ after the write\n");
}

// The scripted device echoes the first run, refuses the second with exception 02 and answers
// the reads back with the file's values: the report names that run alone.
TEST(CliProject, AVerifiedWriteReportsExactlyTheRefusedRun) {
  // Registers 10 and 11 form one run and 20 another, which gives two writes and then two reads.
  // 90h is function 10h with the exception bit 80h set. The length before each answer counts from
  // the device number: 01 90 02 is 3 bytes.
  TPeerProcess peer({"/usr/bin/python3", VORBEL_SCRIPTED_TCP_PEER,
                     "send: ID 00 00 00 06 01 10 00 0A 00 02", "send: ID 00 00 00 03 01 90 02",
                     "send: ID 00 00 00 07 01 03 04 00 01 00 02",
                     "send: ID 00 00 00 05 01 03 02 00 03"});
  const std::optional<std::string> port = peer.WaitForLine("READY ", 10s);
  ASSERT_TRUE(port);
  TTempFolder folder;
  const std::string config = folder.File("dev_config.txt");
  WriteFile(config, "[3]\r\n10=1\r\n11=2\r\n20=3\r\n");
  // One attempt per request keeps the four scripted answers in step with the four requests.
  const TCliRun run =
      RunCli({"-l", "127.0.0.1:" + *port, "--attempts", "1", "config-write", config, "--verify"});
  EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
  const std::vector<std::string> lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 2U) << run.Out;
  // Searching backwards from position 0 matches only at the start, so the wording after the code
  // is left open.
  EXPECT_EQ(lines[0].rfind("run 3:20 refused: exception 02", 0), 0U) << lines[0];
  // The reads return the file's values even for the refused run, so the exit code of 1 comes from
  // the refusal.
  EXPECT_EQ(lines[1], "2 write requests, 1 refused; 0 registers differ after the write");
}

}  // namespace
}  // namespace vorbel::test
