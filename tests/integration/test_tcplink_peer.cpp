// The TCP link over the Qt socket against a pymodbus slave on the loopback: an exchange, answers
// that the network splits or joins, the peer closing, and host names and IPv6 literals.
#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "links/unit_tcplink.h"
#include "platform/qt_socket.h"
#include "support/modbus_tcp_peer.h"
#include "support/read_counter.h"
#include "support/read_frames.h"
#include "support/recording_tcp_host.h"

namespace vorbel {
namespace {

using test::FrameText;
using test::ReadAnswer;
using test::ReadRequest;
using test::TModbusTcpPeer;
using test::TReadCounter;
using Log = std::vector<std::string>;

constexpr int kWaitMs = 10000;

class TcpLinkAgainstPeer : public ::testing::Test {
 protected:
  // Connects to the peer and waits for the link to come online; the log then starts empty.
  void ConnectTo(const std::string& address) {
    link.Connect(address, std::to_string(peer.Port()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return host.Online; }, kWaitMs)) << host.LogText();
    ASSERT_EQ(host.Log, (Log{"ClearQueue", "SetOnline 1"}));
    host.Log.clear();
  }
  bool WaitForFrames(std::size_t count) {
    return QTest::qWaitFor([&] { return host.Frames.size() >= count; }, kWaitMs);
  }

  TModbusTcpPeer peer;
  TQtSocket socket;
  test::TRecordingTcpHost host;
  TTcpLink link{socket, host};
  TReadCounter reads{socket, link};
};

TEST_F(TcpLinkAgainstPeer, AnswerToAHandBuiltReadArrivesWhole) {
  ConnectTo("127.0.0.1");
  link.Send(ReadRequest(1, 10));
  ASSERT_TRUE(WaitForFrames(1)) << host.LogText();
  EXPECT_EQ(host.Log, (Log{"Frame " + FrameText(ReadAnswer(1, 10))}));
}

TEST_F(TcpLinkAgainstPeer, AnswerWrittenInTwoPiecesIsDeliveredOnceWhole) {
  ConnectTo("127.0.0.1");
  link.Send(ReadRequest(2, TModbusTcpPeer::kSplitAnswerAddress));
  ASSERT_TRUE(WaitForFrames(1)) << host.LogText();
  EXPECT_GE(reads.Reads, 2) << "the peer's pause should have split the answer over two reads";
  EXPECT_EQ(host.Log,
            (Log{"Frame " + FrameText(ReadAnswer(2, TModbusTcpPeer::kSplitAnswerAddress))}));
}

TEST_F(TcpLinkAgainstPeer, TwoFramesInOneWriteAreBothDeliveredInOrder) {
  ConnectTo("127.0.0.1");
  link.Send(ReadRequest(3, TModbusTcpPeer::kDoubleAnswerAddress));
  ASSERT_TRUE(WaitForFrames(2)) << host.LogText();
  EXPECT_EQ(host.Log,
            (Log{"Frame " + FrameText(ReadAnswer(3, TModbusTcpPeer::kDoubleAnswerAddress)),
                 "Frame " + FrameText(ReadAnswer(4, TModbusTcpPeer::kDoubleAnswerAddress))}));
}

TEST_F(TcpLinkAgainstPeer, PeerClosingTakesTheLinkOffline) {
  ConnectTo("127.0.0.1");
  link.Send(ReadRequest(5, TModbusTcpPeer::kCloseAddress));
  ASSERT_TRUE(QTest::qWaitFor([this] { return !host.Online; }, kWaitMs)) << host.LogText();
  EXPECT_EQ(host.Log, (Log{"SetOnline 0"}));
}

// Closing resets the connection rather than shutting it down in order, so that unsent data is
// dropped and the device frees its connection at once.
TEST_F(TcpLinkAgainstPeer, DisconnectResetsTheConnectionGoesOfflineAtOnceAndConnectsAgain) {
  ConnectTo("127.0.0.1");
  link.Disconnect();
  EXPECT_EQ(host.Log, (Log{"SetOnline 0"}));
  EXPECT_EQ(peer.WaitForConnectionEnd(std::chrono::milliseconds(kWaitMs)),
            std::optional<std::string>("reset"));
  host.Log.clear();

  ConnectTo("127.0.0.1");
  link.Send(ReadRequest(6, 20));
  ASSERT_TRUE(WaitForFrames(1)) << host.LogText();
  EXPECT_EQ(host.Frames.back(), ReadAnswer(6, 20));
}

TEST_F(TcpLinkAgainstPeer, HostNameIsResolved) {
  ConnectTo("localhost");
  link.Send(ReadRequest(7, 30));
  ASSERT_TRUE(WaitForFrames(1)) << host.LogText();
  EXPECT_EQ(host.Frames.back(), ReadAnswer(7, 30));
}

TEST(TcpLinkAgainstIpv6Peer, AddressInSquareBracketsIsAnIpv6Literal) {
  test::TModbusTcpPeer peer("::1");
  TQtSocket socket;
  test::TRecordingTcpHost host;
  TTcpLink link(socket, host);

  link.Connect("[::1]", std::to_string(peer.Port()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.Online; }, kWaitMs));
  link.Send(ReadRequest(8, 40));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !host.Frames.empty(); }, kWaitMs));
  EXPECT_EQ(host.Frames.back(), ReadAnswer(8, 40));
}

}  // namespace
}  // namespace vorbel
