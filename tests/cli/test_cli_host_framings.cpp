// vorbel-cli over the framings of a host link against pymodbus: RTU and ASCII frames in a TCP
// stream and Modbus over UDP, with the bytes of the wire checked; and RTU over TCP through a
// gateway that serves one request at a time, which loses every request sent while it is busy.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli_run.h"
#include "support/peer_process.h"
#include "support/pty_pair.h"

namespace vorbel::test {
namespace {

using namespace std::chrono_literals;

const char* const kPython = "/usr/bin/python3";
constexpr std::chrono::seconds kPeerStart{20};

// A pymodbus device of modbus_peer.py with 400 holding registers (n holds 1000h + n below 100,
// 0 above) in one of its host modes.
class THostPeer {
 public:
  explicit THostPeer(const std::string& mode)
      : FProcess({kPython, VORBEL_PYMODBUS_PEER, "--registers", "400", mode, "0"}) {
    const auto port = FProcess.WaitForLine("READY ", kPeerStart);
    if (!port) throw std::runtime_error("the pymodbus device did not get ready");
    FAddress = "127.0.0.1:" + *port;
  }
  const std::string& Address() const { return FAddress; }

 private:
  TPeerProcess FProcess;
  std::string FAddress;
};

struct TFramingRow {
  const char* Name;
  const char* Framing;  // --framing
  const char* Mode;     // of modbus_peer.py
  const char* Sent;     // the console's line of "send 01 03 00 00 00 02"
  const char* Answer;   // and of its answer: registers 0 and 1, 1000h and 1001h
};

const TFramingRow kFramings[] = {
    {"rtu_over_tcp", "rtu-tcp", "rtu-tcp", "-> 01 03 00 00  00 02 C4 0B  ",
     "<- 01 03 04 10  00 10 01 32  F3 "},
    {"ascii_over_tcp", "ascii-tcp", "ascii-tcp",
     "-> 3A 30 31 30  33 30 30 30  30 30 30 30  32 46 41 0D  0A ", "<- 01 03 04 10  00 10 01 D7  "},
    {"udp", "udp", "udp", "-> 00 00 00 00  00 06 01 03  00 00 00 02  ",
     "<- 01 03 04 10  00 10 01 "},
};

void PrintTo(const TFramingRow& row, std::ostream* out) {
  *out << row.Name;
}

class HostFramings : public ::testing::TestWithParam<TFramingRow> {};

TEST_P(HostFramings, FramesOnTheWireAndReadsOfEveryChunk) {
  const THostPeer peer(GetParam().Mode);
  const std::vector<std::string> link{"-l", peer.Address(), "--framing", GetParam().Framing};
  const auto args = [&](std::vector<std::string> command) {
    command.insert(command.begin(), link.begin(), link.end());
    return command;
  };
  const TCliRun send = RunCli(args({"send", "01", "03", "00", "00", "00", "02"}));
  EXPECT_EQ(send.ExitCode, 0) << send.Err;
  EXPECT_EQ(Lines(send.Out), (std::vector<std::string>{GetParam().Sent, GetParam().Answer}));

  // 250 registers are three requests of at most 112.
  const TCliRun read = RunCli(args({"read", "3", "98", "250"}));
  EXPECT_EQ(read.ExitCode, 0) << read.Err;
  const std::vector<std::string> lines = Lines(read.Out);
  ASSERT_EQ(lines.size(), 250U);
  EXPECT_EQ(lines[0], "0062\t4194");
  EXPECT_EQ(lines[1], "0063\t4195");
  EXPECT_EQ(lines[249], "015B\t0");

  // An exception reply (register 400 is beyond the device) fails the read in every framing.
  const TCliRun beyond = RunCli(args({"--attempts", "1", "read", "3", "399", "2"}));
  EXPECT_EQ(beyond.ExitCode, 1);
  EXPECT_NE(beyond.Err.find("83 02 "), std::string::npos) << beyond.Err;
}

INSTANTIATE_TEST_SUITE_P(Framings, HostFramings, ::testing::ValuesIn(kFramings),
                         [](const auto& row) { return std::string(row.param.Name); });

// A pymodbus RTU device on a pty pair behind the gateway of rtu_gateway.py.
class OneAtATimeGateway : public ::testing::Test {
 protected:
  void SetUp() override {
    FDevice = std::make_unique<TPeerProcess>(std::vector<std::string>{
        kPython, VORBEL_PYMODBUS_PEER, "--registers", "300", "rtu", FPair.Second()});
    ASSERT_TRUE(FDevice->WaitForLine("READY ", kPeerStart));
    FGateway = std::make_unique<TPeerProcess>(
        std::vector<std::string>{kPython, VORBEL_RTU_GATEWAY, FPair.First()});
    const auto port = FGateway->WaitForLine("READY ", kPeerStart);
    ASSERT_TRUE(port);
    FAddress = "127.0.0.1:" + *port;
  }

  TSocatPtyPair FPair;
  std::unique_ptr<TPeerProcess> FDevice;
  std::unique_ptr<TPeerProcess> FGateway;
  std::string FAddress;
};

// One request in flight, the serial-over-TCP framings' own number: each of the three requests
// goes out when the one before is answered, and none is lost or repeated.
TEST_F(OneAtATimeGateway, AReadOf250RegistersSucceedsWithTheDefaultTimeOut) {
  const TCliRun read =
      RunCli({"-l", FAddress, "--framing", "rtu-tcp", "read", "3", "0", "250", "--quiet"});
  EXPECT_EQ(read.ExitCode, 0) << read.Err;
  EXPECT_EQ(read.Err, "");
  EXPECT_TRUE(read.Out.starts_with("1 polls, 3 exchanges, ")) << read.Out;
}

// Three in flight: the gateway drops the two sent while it serves the first, and they are
// repeated after their time-out; with one attempt the read fails.
TEST_F(OneAtATimeGateway, PipelinedRequestsAreLostThere) {
  const TCliRun read = RunCli({"-l", FAddress, "--framing", "rtu-tcp", "--in-flight", "3",
                               "--attempts", "1", "read", "3", "0", "250", "--quiet"});
  EXPECT_EQ(read.ExitCode, 1);
  EXPECT_NE(read.Err.find("Time out "), std::string::npos) << read.Err;
}

}  // namespace
}  // namespace vorbel::test
