// The TCP link over the POSIX socket and loop against real peers on the loopback: the pymodbus
// slave over TCP (the cases every socket meets) and over UDP, a port that refuses, and texts that
// give nothing to connect to.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "links/unit_tcplink.h"
#include "posix/posix_socket.h"
#include "support/link_against_peer.h"
#include "support/loopback_port.h"
#include "support/peer_process.h"
#include "support/read_frames.h"
#include "support/recording_tcp_host.h"
#include "unit/posix/loop_wait.h"

namespace vorbel {
namespace {

using test::FrameText;
using test::ReadRequest;
using test::RunLoopUntil;
using Log = std::vector<std::string>;

// The POSIX socket and its loop, for the cases against the peer.
class TPosixRig {
 public:
  ISocket& Socket() { return FSocket; }
  template <typename TCondition>
  bool WaitUntil(const TCondition& condition) {
    return RunLoopUntil(FLoop, condition);
  }
  void RunFor(std::chrono::milliseconds time) {
    FLoop.RunOnce(TPosixLoop::NowMs() + static_cast<std::uint64_t>(time.count()));
  }

 private:
  TPosixLoop FLoop;
  TPosixSocket FSocket{FLoop};
};

// One datagram each way; the link stands as soon as the host is found, and Close ends it. TLS
// settings do not reach datagrams: their files are not even read.
TEST(PosixSocketDatagrams, ExchangeWithThePymodbusUdpSlave) {
  struct TRow {
    const char* Name;
    std::optional<TTlsSettings> Tls;
  };
  const TRow rows[] = {
      {"Plain", std::nullopt},
      {"TlsSettingsLeftAside", TTlsSettings{"missing-ca.pem", "", ""}},
  };
  test::TPeerProcess peer({"/usr/bin/python3", VORBEL_PYMODBUS_PEER, "udp", "0"});
  const std::optional<std::string> port = peer.WaitForLine("READY ", std::chrono::seconds(20));
  ASSERT_TRUE(port);
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TPosixLoop loop;
    TPosixSocket socket(loop);
    test::TRecordingTcpHost host;
    TTcpLink link(socket, host);
    link.SetFraming(TStreamFraming::sfMbapDatagram, false);
    link.SetTls(row.Tls);
    link.Connect("127.0.0.1", *port);
    ASSERT_TRUE(RunLoopUntil(loop, [&] { return host.Online; })) << host.LogText();
    link.Send(ReadRequest(9, 0));
    ASSERT_TRUE(RunLoopUntil(loop, [&] { return !host.Frames.empty(); }));
    EXPECT_EQ(FrameText(host.Frames.back()), "00 09 00 00 00 07 01 03 04 10 00 10 01");
    link.Disconnect();
    EXPECT_FALSE(host.Online);
  }
}

TEST(PosixSocketAttempt, RefusedConnectionEndsOfflineWithTheQueueCleared) {
  const test::TRefusingPort port;
  TPosixLoop loop;
  TPosixSocket socket(loop);
  test::TRecordingTcpHost host;
  TTcpLink link(socket, host);
  link.Connect("127.0.0.1", " " + std::to_string(port.Port()) + " ");  // blanks are no reason
  EXPECT_TRUE(host.Log.empty()) << "the outcome is reported by the loop";
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return host.Log.size() >= 4; }));
  EXPECT_EQ(host.Log, (Log{"ClearQueue", "SetOnline 1", "SetOnline 0",
                           "ErrorLine Не удаётся подключиться: соединение отклонено"}));
}

struct TStartCase {
  const char* Name;
  const char* Host;
  const char* Port;
  const char* Error;
};

// Refused before anything goes on the network: the text in an error box, never online. A name
// with blanks in it is refused by the resolver before any query leaves the machine.
TEST(PosixSocketStart, ShowsTheReasonAndStaysOffline) {
  const TStartCase cases[] = {
      {"EmptyHost", "", "502", "Не удаётся подключиться: не задано имя или адрес узла"},
      {"EmptyBrackets", "[]", "502", "Не удаётся подключиться: не задано имя или адрес узла"},
      {"PortNotNumeric", "127.0.0.1", "modbus",
       "Не удаётся подключиться: \"modbus\" не является номером TCP-порта"},
      {"PortZero", "127.0.0.1", "0",
       "Не удаётся подключиться: \"0\" не является номером TCP-порта"},
      {"PortAbove65535", "127.0.0.1", "65536",
       "Не удаётся подключиться: \"65536\" не является номером TCP-порта"},
      {"HostNotFound", "no such host", "502", "Не удаётся подключиться: узел не найден"},
  };
  for (const TStartCase& row : cases) {
    SCOPED_TRACE(row.Name);
    TPosixLoop loop;
    TPosixSocket socket(loop);
    test::TRecordingTcpHost host;
    TTcpLink link(socket, host);
    link.Connect(row.Host, row.Port);
    loop.RunOnce(TPosixLoop::NowMs() + 20);
    EXPECT_EQ(host.Log, (Log{std::string("Error ") + row.Error}));
    EXPECT_FALSE(host.Online);
  }
}

}  // namespace
}  // namespace vorbel

// In the suite's own namespace, where its registration lives.
namespace vorbel::test {
INSTANTIATE_TYPED_TEST_SUITE_P(PosixSocket, LinkAgainstPeer, TPosixRig);
}  // namespace vorbel::test
