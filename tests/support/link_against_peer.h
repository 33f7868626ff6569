// The TCP link over a real socket against the pymodbus slave on the loopback, the same cases for
// each socket: an exchange, answers that the network splits or joins, the peer closing, a reset
// on close, host names and IPv6 literals. A socket's test program instantiates the suite with a
// rig that gives the socket (Socket()), runs its event loop until a condition holds
// (WaitUntil) and for a while (RunFor).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "links/unit_tcplink.h"
#include "support/modbus_tcp_peer.h"
#include "support/read_counter.h"
#include "support/read_frames.h"
#include "support/recording_tcp_host.h"

namespace vorbel::test {

// Generous: outcomes are waited for, never timed.
inline constexpr std::chrono::milliseconds kPeerWait{10000};

template <typename TRig>
class LinkAgainstPeer : public ::testing::Test {
 protected:
  using Log = std::vector<std::string>;

  // Connects to the peer and waits for the link to come online; the log then starts empty.
  void ConnectTo(const std::string& address, const TModbusTcpPeer& to) {
    link.Connect(address, std::to_string(to.Port()));
    EXPECT_TRUE(host.Log.empty()) << "the outcome is reported by the event loop";
    ASSERT_TRUE(rig.WaitUntil([this] { return host.Online; })) << host.LogText();
    ASSERT_EQ(host.Log, (Log{"ClearQueue", "SetOnline 1"}));
    host.Log.clear();
  }
  void ConnectTo(const std::string& address) { ConnectTo(address, peer); }
  bool WaitForFrames(std::size_t count) {
    return rig.WaitUntil([&] { return host.Frames.size() >= count; });
  }

  TModbusTcpPeer peer;
  TRig rig;
  TRecordingTcpHost host;
  TTcpLink link{rig.Socket(), host};
  TReadCounter reads{rig.Socket(), link};
};

TYPED_TEST_SUITE_P(LinkAgainstPeer);

TYPED_TEST_P(LinkAgainstPeer, AnswerToAHandBuiltReadArrivesWhole) {
  this->ConnectTo("127.0.0.1");
  this->link.Send(ReadRequest(1, 10));
  ASSERT_TRUE(this->WaitForFrames(1)) << this->host.LogText();
  EXPECT_EQ(this->host.Log, (std::vector<std::string>{"Frame " + FrameText(ReadAnswer(1, 10))}));
}

TYPED_TEST_P(LinkAgainstPeer, AnswerWrittenInTwoPiecesIsDeliveredOnceWhole) {
  this->ConnectTo("127.0.0.1");
  this->link.Send(ReadRequest(2, TModbusTcpPeer::kSplitAnswerAddress));
  ASSERT_TRUE(this->WaitForFrames(1)) << this->host.LogText();
  EXPECT_GE(this->reads.Reads, 2) << "the peer's pause should have split the answer over two reads";
  EXPECT_EQ(this->host.Log,
            (std::vector<std::string>{
                "Frame " + FrameText(ReadAnswer(2, TModbusTcpPeer::kSplitAnswerAddress))}));
}

TYPED_TEST_P(LinkAgainstPeer, TwoFramesInOneWriteAreBothDeliveredInOrder) {
  this->ConnectTo("127.0.0.1");
  this->link.Send(ReadRequest(3, TModbusTcpPeer::kDoubleAnswerAddress));
  ASSERT_TRUE(this->WaitForFrames(2)) << this->host.LogText();
  EXPECT_EQ(this->host.Log,
            (std::vector<std::string>{
                "Frame " + FrameText(ReadAnswer(3, TModbusTcpPeer::kDoubleAnswerAddress)),
                "Frame " + FrameText(ReadAnswer(4, TModbusTcpPeer::kDoubleAnswerAddress))}));
}

TYPED_TEST_P(LinkAgainstPeer, PeerClosingTakesTheLinkOfflineOnce) {
  this->ConnectTo("127.0.0.1");
  this->link.Send(ReadRequest(5, TModbusTcpPeer::kCloseAddress));
  ASSERT_TRUE(this->rig.WaitUntil([this] { return !this->host.Online; })) << this->host.LogText();
  this->link.Send(ReadRequest(6, 10));  // dropped: no connection stands
  this->rig.RunFor(std::chrono::milliseconds(50));
  EXPECT_EQ(this->host.Log, (std::vector<std::string>{"SetOnline 0"}));
}

// Closing resets the connection rather than shutting it down in order, so that unsent data is
// dropped and the device frees its connection at once; the closed event comes before Close
// returns, and the socket connects again.
TYPED_TEST_P(LinkAgainstPeer, DisconnectResetsTheConnectionGoesOfflineAtOnceAndConnectsAgain) {
  this->ConnectTo("127.0.0.1");
  this->link.Disconnect();
  EXPECT_EQ(this->host.Log, (std::vector<std::string>{"SetOnline 0"}));
  EXPECT_EQ(this->peer.WaitForConnectionEnd(kPeerWait), std::optional<std::string>("reset"));
  this->host.Log.clear();

  this->ConnectTo("127.0.0.1");
  this->link.Send(ReadRequest(6, 20));
  ASSERT_TRUE(this->WaitForFrames(1)) << this->host.LogText();
  EXPECT_EQ(this->host.Frames.back(), ReadAnswer(6, 20));
}

TYPED_TEST_P(LinkAgainstPeer, HostNameIsResolved) {
  this->ConnectTo("localhost");
  this->link.Send(ReadRequest(7, 30));
  ASSERT_TRUE(this->WaitForFrames(1)) << this->host.LogText();
  EXPECT_EQ(this->host.Frames.back(), ReadAnswer(7, 30));
}

TYPED_TEST_P(LinkAgainstPeer, AddressInSquareBracketsIsAnIpv6Literal) {
  const TModbusTcpPeer ipv6Peer("::1");
  this->ConnectTo("[::1]", ipv6Peer);
  this->link.Send(ReadRequest(8, 40));
  ASSERT_TRUE(this->WaitForFrames(1)) << this->host.LogText();
  EXPECT_EQ(this->host.Frames.back(), ReadAnswer(8, 40));
}

REGISTER_TYPED_TEST_SUITE_P(LinkAgainstPeer, AnswerToAHandBuiltReadArrivesWhole,
                            AnswerWrittenInTwoPiecesIsDeliveredOnceWhole,
                            TwoFramesInOneWriteAreBothDeliveredInOrder,
                            PeerClosingTakesTheLinkOfflineOnce,
                            DisconnectResetsTheConnectionGoesOfflineAtOnceAndConnectsAgain,
                            HostNameIsResolved, AddressInSquareBracketsIsAnIpv6Literal);

}  // namespace vorbel::test
