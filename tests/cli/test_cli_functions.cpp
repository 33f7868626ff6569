// The commands of the functions beyond reads and writes, and the register-range scan, run as a
// program against slaves that nobody here wrote: every slave of the command tests for what each
// one knows, and a pymodbus device with an identity and a table with holes over each host
// framing, for the decoding field by field.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli_run.h"
#include "support/modbus_peers.h"
#include "support/peer_process.h"
#include "support/slave_choices.h"
#include "support/slave_link.h"

namespace vorbel::test {
namespace {

using namespace std::chrono_literals;

#ifdef VORBEL_MODBUS_SLAVE
const std::string kSlaveProgram = VORBEL_MODBUS_SLAVE;
#else
const std::string kSlaveProgram;  // built without libmodbus
#endif

struct TExpected {
  const char* Name;
  std::vector<std::string> Command;
  int ExitCode;
  std::string Out;     // all of standard output
  std::string Reason;  // a part of standard error ("" for none at all)
};

void Check(const std::vector<std::string>& link, const TExpected& row) {
  SCOPED_TRACE(row.Name);
  std::vector<std::string> args = link;
  args.insert(args.end(), row.Command.begin(), row.Command.end());
  const TCliRun run = RunCli(args);
  EXPECT_EQ(run.ExitCode, row.ExitCode) << run.Err;
  EXPECT_EQ(run.Out, row.Out);
  if (row.Reason.empty())
    EXPECT_EQ(run.Err, "");
  else
    EXPECT_NE(run.Err.find(row.Reason), std::string::npos) << run.Err;
}

class SlaveFunctions : public ::testing::TestWithParam<TSlaveChoice> {};

// Device 1's holding register n holds 1000h + n, 0 to 99. Each write is read back in the same
// run, so that the write is seen to have reached the device as it was meant.
TEST_P(SlaveFunctions, WritesReadBackAndUnknownFunctionsFail) {
  if (GetParam().Software == TSlaveSoftware::ssLibmodbus && kSlaveProgram.empty())
    GTEST_SKIP() << "built without libmodbus";
  const TSlaveOnLink slave(GetParam(), kSlaveProgram);
  std::vector<std::string> link{"-l", slave.Address(), "--speed", "115200"};
  if (GetParam().Framing == TPeerFraming::pfAscii) link.push_back("--ascii");
  const bool libmodbus = GetParam().Software == TSlaveSoftware::ssLibmodbus;
  const std::vector<TExpected> rows{
      // (100Ah AND 00F0h) OR (0F05h AND NOT 00F0h) = 0000h OR 0F05h
      {"mask-write",
       {"mask-write", "10", "0x00F0", "0x0F05"},
       0,
       "echo 000A and 00F0 or 0F05\n",
       ""},
      {"mask-write read back", {"read", "3", "10", "1"}, 0, "000A\t3845\n", ""},
      // The write goes first: reading the registers written gives the new values.
      {"read-write",
       {"read-write", "20", "3", "21", "7", "8"},
       0,
       "0014\t4116\n0015\t7\n0016\t8\n",
       ""},
      {"read-write beyond the table", {"read-write", "98", "3", "0", "1"}, 1, "", "] 97 02 "},
      // libmodbus cannot tell the length of a request of 08h or 2Bh and stays silent.
      libmodbus ? TExpected{"diag",
                            {"--attempts", "1", "diag", "0", "0x1234"},
                            1,
                            "",
                            "] Time out 00 on fnc=08 "}
                : TExpected{"diag", {"diag", "0", "0x1234"}, 0, "1234\t4660\n", ""},
      libmodbus
          ? TExpected{"ident", {"--attempts", "1", "ident"}, 1, "", "] Time out 00 on fnc=2B "}
          // pymodbus without an identity has no object to show.
          : TExpected{"ident", {"ident"}, 0, "", ""},
  };
  for (const TExpected& row : rows)
    Check(link, row);

  // What each slave says of itself differs; it comes back whole.
  std::vector<std::string> serverId = link;
  serverId.push_back("server-id");
  const TCliRun run = RunCli(serverId);
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  // libmodbus: its constant B4h, run, "LMB" and its version; pymodbus: "Pymodbus".
  EXPECT_EQ(run.Out.substr(0, 12), libmodbus ? "B4 FF 4C 4D " : "50 79 6D 6F ");
}

INSTANTIATE_TEST_SUITE_P(Slaves, SlaveFunctions, EverySlave(), SlaveChoiceName);

// functions_peer.py in one of its host modes.
class TFunctionsPeer {
 public:
  explicit TFunctionsPeer(const std::string& mode)
      : FProcess({"/usr/bin/python3", VORBEL_FUNCTIONS_PEER, mode, "0"}) {
    const auto port = FProcess.WaitForLine("READY ", 20s);
    if (!port) throw std::runtime_error("the pymodbus device did not get ready");
    FAddress = "127.0.0.1:" + *port;
  }
  const std::string& Address() const { return FAddress; }

 private:
  TPeerProcess FProcess;
  std::string FAddress;
};

class IdentifiedDevice : public ::testing::TestWithParam<const char*> {};

const std::string kRegular =
    "VendorName\tVorbel Test Works\nProductCode\tVT-17\nMajorMinorRevision\t2.4.1\n"
    "VendorUrl\thttp://example.org/vt17\nProductName\tTest Device\nModelName\tVT-17 Mk II\n"
    "UserApplicationName\tregister peer\n";

TEST_P(IdentifiedDevice, IdentificationFieldByFieldAndTheExactRanges) {
  const TFunctionsPeer peer(GetParam());
  const std::vector<std::string> link{"-l", peer.Address(), "--framing", GetParam()};
  const std::vector<TExpected> rows{
      {"basic", {"ident"}, 0, kRegular.substr(0, kRegular.find("VendorUrl")), ""},
      {"regular", {"ident", "--level", "regular"}, 0, kRegular, ""},
      // 80h and 81h, 122 bytes each with their id and length, do not both fit one answer: the
      // second request asks from 81h on.
      {"extended, across more follows",
       {"ident", "--level", "extended"},
       0,
       kRegular + "Object 80h\t" + std::string(120, 'A') + "\nObject 81h\t" +
           std::string(120, 'B') + "\n",
       ""},
      {"diagnostics echo", {"diag", "0", "0xA537"}, 0, "A537\t42295\n", ""},
      // The holes are 100-109 and 200; nothing beyond 299. The refusals that tell them are not
      // errors of the run.
      {"ranges", {"scan-ranges", "3", "0", "400"}, 0, "0000-0063\n006E-00C7\n00C9-012B\n", ""},
      {"no range", {"scan-ranges", "3", "300", "310"}, 1, "", "no address of the range exists"},
  };
  for (const TExpected& row : rows)
    Check(link, row);
}

INSTANTIATE_TEST_SUITE_P(HostFramings, IdentifiedDevice, ::testing::Values("tcp", "rtu-tcp", "udp"),
                         [](const ::testing::TestParamInfo<const char*>& row) {
                           std::string name = row.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace vorbel::test
