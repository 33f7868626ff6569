// The TCP link over the POSIX socket and loop against real peers on the loopback: the pymodbus
// slave over TCP (answers split or joined by the network, the peer closing, a reset on close,
// host names, IPv6) and over UDP, a port that refuses, and texts that give nothing to connect to.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "links/unit_tcplink.h"
#include "posix/posix_socket.h"
#include "support/loopback_port.h"
#include "support/modbus_tcp_peer.h"
#include "support/peer_process.h"
#include "support/read_counter.h"
#include "support/read_frames.h"
#include "support/recording_tcp_host.h"
#include "unit/posix/loop_wait.h"

namespace vorbel {
namespace {

using test::FrameBytes;
using test::FrameText;
using test::ReadAnswer;
using test::ReadRequest;
using test::RunLoopUntil;
using test::TModbusTcpPeer;
using test::TReadCounter;
using Log = std::vector<std::string>;

class PosixSocketAgainstPeer : public ::testing::Test {
 protected:
  void ConnectTo(const std::string& address) {
    link.Connect(address, std::to_string(peer.Port()));
    EXPECT_TRUE(host.Log.empty()) << "the outcome is reported by the loop";
    ASSERT_TRUE(RunLoopUntil(loop, [this] { return host.Online; })) << host.LogText();
    ASSERT_EQ(host.Log, (Log{"ClearQueue", "SetOnline 1"}));
    host.Log.clear();
  }
  bool WaitForFrames(std::size_t count) {
    return RunLoopUntil(loop, [&] { return host.Frames.size() >= count; });
  }

  TModbusTcpPeer peer;
  TPosixLoop loop;
  TPosixSocket socket{loop};
  test::TRecordingTcpHost host;
  TTcpLink link{socket, host};
  TReadCounter reads{socket, link};
};

TEST_F(PosixSocketAgainstPeer, AnswerToAHandBuiltReadArrivesWhole) {
  ConnectTo("127.0.0.1");
  link.Send(ReadRequest(1, 10));
  ASSERT_TRUE(WaitForFrames(1)) << host.LogText();
  EXPECT_EQ(host.Log, (Log{"Frame " + FrameText(ReadAnswer(1, 10))}));
}

TEST_F(PosixSocketAgainstPeer, AnswerWrittenInTwoPiecesIsDeliveredOnceWhole) {
  ConnectTo("127.0.0.1");
  link.Send(ReadRequest(2, TModbusTcpPeer::kSplitAnswerAddress));
  ASSERT_TRUE(WaitForFrames(1)) << host.LogText();
  EXPECT_GE(reads.Reads, 2) << "the peer's pause should have split the answer over two reads";
  EXPECT_EQ(host.Log,
            (Log{"Frame " + FrameText(ReadAnswer(2, TModbusTcpPeer::kSplitAnswerAddress))}));
}

TEST_F(PosixSocketAgainstPeer, TwoFramesInOneWriteAreBothDeliveredInOrder) {
  ConnectTo("127.0.0.1");
  link.Send(ReadRequest(3, TModbusTcpPeer::kDoubleAnswerAddress));
  ASSERT_TRUE(WaitForFrames(2)) << host.LogText();
  EXPECT_EQ(host.Log,
            (Log{"Frame " + FrameText(ReadAnswer(3, TModbusTcpPeer::kDoubleAnswerAddress)),
                 "Frame " + FrameText(ReadAnswer(4, TModbusTcpPeer::kDoubleAnswerAddress))}));
}

TEST_F(PosixSocketAgainstPeer, PeerClosingTakesTheLinkOfflineOnce) {
  ConnectTo("127.0.0.1");
  link.Send(ReadRequest(5, TModbusTcpPeer::kCloseAddress));
  ASSERT_TRUE(RunLoopUntil(loop, [this] { return !host.Online; })) << host.LogText();
  link.Send(ReadRequest(6, 10));  // dropped: no connection stands
  loop.RunOnce(TPosixLoop::NowMs() + 50);
  EXPECT_EQ(host.Log, (Log{"SetOnline 0"}));
}

// Closing resets the connection, so that the device frees it at once; the closed event comes
// before Close returns, and the socket connects again.
TEST_F(PosixSocketAgainstPeer, DisconnectResetsTheConnectionGoesOfflineAtOnceAndConnectsAgain) {
  ConnectTo("127.0.0.1");
  link.Disconnect();
  EXPECT_EQ(host.Log, (Log{"SetOnline 0"}));
  EXPECT_EQ(peer.WaitForConnectionEnd(std::chrono::milliseconds(test::kLoopWaitMs)),
            std::optional<std::string>("reset"));
  host.Log.clear();

  ConnectTo("127.0.0.1");
  link.Send(ReadRequest(6, 20));
  ASSERT_TRUE(WaitForFrames(1)) << host.LogText();
  EXPECT_EQ(host.Frames.back(), ReadAnswer(6, 20));
}

TEST_F(PosixSocketAgainstPeer, HostNameIsResolved) {
  ConnectTo("localhost");
  link.Send(ReadRequest(7, 30));
  ASSERT_TRUE(WaitForFrames(1)) << host.LogText();
  EXPECT_EQ(host.Frames.back(), ReadAnswer(7, 30));
}

TEST(PosixSocketAgainstIpv6Peer, AddressInSquareBracketsIsAnIpv6Literal) {
  TModbusTcpPeer peer("::1");
  TPosixLoop loop;
  TPosixSocket socket(loop);
  test::TRecordingTcpHost host;
  TTcpLink link(socket, host);
  link.Connect("[::1]", std::to_string(peer.Port()));
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return host.Online; }));
  link.Send(ReadRequest(8, 40));
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return !host.Frames.empty(); }));
  EXPECT_EQ(host.Frames.back(), ReadAnswer(8, 40));
}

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
