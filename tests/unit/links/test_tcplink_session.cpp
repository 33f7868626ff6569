// The TCP link's connection: opening, the handshake, a refusal, an attempt that cannot start,
// closing from either side, and what a new connection leaves behind of the old one.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/unit_messages.h"
#include "links/unit_tcplink.h"
#include "support/fake_socket.h"
#include "support/recording_tcp_host.h"

namespace vorbel {
namespace {

using test::FrameBytes;
using test::TFakeSocket;
using test::TRecordingTcpHost;
using Log = std::vector<std::string>;

const std::string kFrame = "00 01 00 00 00 05 01 03 02 12 34";

class TcpLinkSession : public ::testing::Test {
 protected:
  TFakeSocket socket;
  TRecordingTcpHost host;
  TTcpLink link{socket, host};
};

TEST_F(TcpLinkSession, ConnectClosesFirstAndHandsHostAndPortTextsOver) {
  link.Connect("plc.local", "1502");
  EXPECT_EQ(socket.Calls, (Log{"Close", "Connect plc.local 1502"}));
  EXPECT_TRUE(host.Log.empty()) << "online only once the handshake is reported";
}

TEST_F(TcpLinkSession, HandshakeClearsTheQueueThenGoesOnline) {
  link.Connect("127.0.0.1", "502");
  socket.Accept();
  EXPECT_EQ(host.Log, (Log{"ClearQueue", "SetOnline 1"}));
}

TEST_F(TcpLinkSession, RefusedConnectionEndsOfflineThroughOnlineSoThatTheBlinkStarts) {
  link.Connect("127.0.0.1", "1");
  socket.Refuse();
  EXPECT_EQ(host.Log, (Log{"ClearQueue", "SetOnline 1", "SetOnline 0",
                           "ErrorLine " + MessageText(msg::CannotConnect) + ": " +
                               MessageText(msg::ConnectRefused)}));
}

// Each way an attempt fails is told on the error page in the operator's words.
TEST_F(TcpLinkSession, AFailedAttemptSaysWhy) {
  const std::pair<TConnectFailure, int> cases[] = {
      {TConnectFailure::cfRefused, msg::ConnectRefused},
      {TConnectFailure::cfUnreachable, msg::HostUnreachable},
      {TConnectFailure::cfTimedOut, msg::ConnectTimedOut},
      {TConnectFailure::cfOther, msg::NoConnection},
  };
  for (const auto& [failure, message] : cases) {
    SCOPED_TRACE(message);
    host.Log.clear();
    link.Connect("127.0.0.1", "1");
    socket.Refuse(failure);
    ASSERT_FALSE(host.Log.empty());
    EXPECT_EQ(host.Log.back(),
              "ErrorLine " + MessageText(msg::CannotConnect) + ": " + MessageText(message));
  }
}

// A TLS session that does not come up ends as a refused attempt does, with the reason and the TLS
// library's own words.
TEST_F(TcpLinkSession, AFailedTlsSessionSaysWhy) {
  const std::tuple<TTlsFailure, std::string, int, std::string> cases[] = {
      {TTlsFailure::tfFiles, "", msg::TlsFilesUnusable, ""},
      {TTlsFailure::tfCertificate, "certificate has expired", msg::TlsCertificateRefused,
       " (certificate has expired)"},
      {TTlsFailure::tfHandshake, "wrong version number", msg::TlsHandshakeFailed,
       " (wrong version number)"},
  };
  for (const auto& [failure, detail, message, tail] : cases) {
    SCOPED_TRACE(message);
    host.Log.clear();
    link.Connect("127.0.0.1", "802");
    socket.FailTls(failure, detail);
    EXPECT_EQ(host.Log, (Log{"ClearQueue", "SetOnline 1", "SetOnline 0",
                             "ErrorLine " + MessageText(msg::CannotConnect) + ": " +
                                 MessageText(message) + tail}));
  }
}

TEST_F(TcpLinkSession, AttemptThatCannotStartShowsTheSocketTextAndStaysOffline) {
  link.Connect("", "502");
  socket.FailStart("No host name given");
  EXPECT_EQ(host.Log, (Log{"Error No host name given"}));
}

TEST_F(TcpLinkSession, PeerClosingTakesTheLinkOffline) {
  link.Connect("127.0.0.1", "502");
  socket.Accept();
  host.Log.clear();
  socket.PeerCloses();
  EXPECT_EQ(host.Log, (Log{"SetOnline 0"}));
}

TEST_F(TcpLinkSession, DisconnectClosesTheSocketAndItsClosedEventTakesTheLinkOffline) {
  link.Connect("127.0.0.1", "502");
  socket.Accept();
  host.Log.clear();
  socket.Calls.clear();
  link.Disconnect();
  EXPECT_EQ(socket.Calls, (Log{"Close"}));
  EXPECT_EQ(host.Log, (Log{"SetOnline 0"}));
}

TEST_F(TcpLinkSession, SendWritesTheFrameUnchangedInOnePiece) {
  link.Connect("127.0.0.1", "502");
  socket.Accept();
  const TBytes request = FrameBytes("00 00 00 00 00 06 01 03 00 00 00 0A");
  link.Send(request);
  EXPECT_EQ(socket.Sent, (std::vector<TBytes>{request}));
}

// A new connection must not complete the old connection's incomplete frame with its own bytes,
// whichever way the old connection ended.
TEST_F(TcpLinkSession, NewConnectionStartsWithAnEmptyBuffer) {
  struct TEnding {
    const char* Name;
    void (*End)(TFakeSocket&, TTcpLink&);
  };
  const TEnding endings[] = {
      {"peer closed", [](TFakeSocket& s, TTcpLink&) { s.PeerCloses(); }},
      {"disconnected", [](TFakeSocket&, TTcpLink& l) { l.Disconnect(); }},
      {"reconnected while online", [](TFakeSocket&, TTcpLink&) {}},
  };
  for (const TEnding& ending : endings) {
    SCOPED_TRACE(ending.Name);
    link.Connect("127.0.0.1", "502");
    socket.Accept();
    socket.Receive(FrameBytes("00 07 00 00 00 05 01 03"));
    ending.End(socket, link);
    link.Connect("127.0.0.1", "502");
    socket.Accept();
    host.Log.clear();

    socket.Receive(FrameBytes(kFrame));
    EXPECT_EQ(host.Log, (Log{"Frame " + kFrame}));
    socket.PeerCloses();
  }
}

// The queue's handling of an answer may run a nested event loop (a message box), in which the
// operator can open a new connection: the rest of the old read must not be delivered then.
TEST(TcpLinkReentry, NewConnectionDuringDeliveryDropsTheRestOfTheOldRead) {
  struct TReconnectingHost : test::TRecordingTcpHost {
    TTcpLink* Link = nullptr;
    void DeliverFrame(std::span<const std::uint8_t> frame) override {
      TRecordingTcpHost::DeliverFrame(frame);
      if (Frames.size() == 1) Link->Connect("127.0.0.1", "502");
    }
  };
  TFakeSocket socket;
  TReconnectingHost host;
  TTcpLink link(socket, host);
  host.Link = &link;
  link.Connect("127.0.0.1", "502");
  socket.Accept();
  host.Log.clear();

  socket.Receive(FrameBytes(kFrame + " " + kFrame + " 00 01"));

  EXPECT_EQ(host.Log, (Log{"Frame " + kFrame, "SetOnline 0"}));
}

}  // namespace
}  // namespace vorbel
