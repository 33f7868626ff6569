// The TCP link over the POSIX socket inside TLS, against the peers of modbus_tls_peer.py with
// certificates made for the run: sessions that come up (by name and by address, TLS 1.3 and 1.2,
// with a client certificate), answers cut and joined by the server, and every way that a session
// is refused, each told once, with its reason, and never followed by a closed event.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "links/connect_failure.h"
#include "links/unit_tcplink.h"
#include "posix/posix_socket.h"
#include "support/modbus_tcp_peer.h"
#include "support/read_counter.h"
#include "support/read_frames.h"
#include "support/recording_tcp_host.h"
#include "support/test_certificates.h"
#include "support/tls_peer.h"
#include "unit/posix/loop_wait.h"

namespace vorbel {
namespace {

using test::FrameText;
using test::ReadAnswer;
using test::ReadRequest;
using test::RunLoopUntil;
using test::TModbusTcpPeer;
using test::TTlsPeer;
using Log = std::vector<std::string>;

const test::TTestCertificates& Files() {
  return test::TestCertificates();
}

// The CA, and the client's certificate and key when given.
TTlsSettings Tls(const std::string& ca, const std::string& cert = {}, const std::string& key = {}) {
  return TTlsSettings{ca, cert, key};
}

// What the link records of an attempt that ended without a session.
Log FailedAttempt(TTlsFailure failure, const std::string& detail) {
  return {"ClearQueue", "SetOnline 1", "SetOnline 0",
          "ErrorLine " + TlsFailureText(failure, detail)};
}

class PosixTls : public ::testing::Test {
 protected:
  void Connect(const TTlsSettings& settings, const std::string& address, const TTlsPeer& peer) {
    host.Log.clear();
    link.SetTls(settings);
    link.Connect(address, peer.Port());
    EXPECT_TRUE(host.Log.empty()) << "the outcome is reported by the loop";
  }
  // Connects and waits for the session.
  void Open(const TTlsSettings& settings, const std::string& address, const TTlsPeer& peer) {
    Connect(settings, address, peer);
    ASSERT_TRUE(RunLoopUntil(loop, [this] { return host.Online; })) << host.LogText();
    ASSERT_EQ(host.Log, (Log{"ClearQueue", "SetOnline 1"}));
    host.Log.clear();
  }
  // Waits for the attempt to end without a session; then a while more, in which nothing else
  // may come.
  Log FailedLog() {
    EXPECT_TRUE(RunLoopUntil(loop, [this] { return host.Log.size() >= 4; })) << host.LogText();
    loop.RunOnce(TPosixLoop::NowMs() + 50);
    EXPECT_FALSE(host.Online);
    return host.Log;
  }
  // Sends a read and waits for its answer.
  void ReadsBack(std::uint16_t id, std::uint16_t address) {
    const std::size_t before = host.Frames.size();
    link.Send(ReadRequest(id, address));
    ASSERT_TRUE(RunLoopUntil(loop, [&] { return host.Frames.size() > before; })) << host.LogText();
    EXPECT_EQ(FrameText(host.Frames.back()), FrameText(ReadAnswer(id, address)));
  }

  TPosixLoop loop;
  TPosixSocket socket{loop};
  test::TRecordingTcpHost host;
  TTcpLink link{socket, host};
  test::TReadCounter reads{socket, link};
};

struct TSessionRow {
  const char* Name;
  const char* Address;
  bool Tls12;
  const char* Session;  // what the peer tells of it: version, client, server name (SNI)
};

// A read goes through the session; the peer's word that it saw one proves that the wire carried
// TLS. A host name goes to the server (SNI), an address does not. The abortive close of a plain
// link stays: the server sees a reset.
TEST_F(PosixTls, ReadsThroughASessionWithTheServerNamedByAddressOrName) {
  const TSessionRow rows[] = {
      {"Address", "127.0.0.1", false, "TLSv1.3 - -"},
      {"Name", "localhost", false, "TLSv1.3 - localhost"},
      {"Tls12", "127.0.0.1", true, "TLSv1.2 - -"},
  };
  for (const TSessionRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TTlsPeer peer({.Tls12 = row.Tls12});
    Open(Tls(Files().Ca()), row.Address, peer);
    EXPECT_EQ(peer.WaitForLine("SESSION "), std::optional<std::string>(row.Session));
    ReadsBack(1, 10);
    link.Disconnect();
    EXPECT_EQ(host.Log, (Log{"Frame " + FrameText(ReadAnswer(1, 10)), "SetOnline 0"}));
    EXPECT_EQ(peer.WaitForLine("CLOSED "), std::optional<std::string>("reset"));
  }
}

// An answer in two records 200 ms apart is delivered whole, once; two frames in one record both.
TEST_F(PosixTls, AnswersCutOrJoinedByTheServerAreDeliveredAsFrames) {
  TTlsPeer peer;
  Open(Tls(Files().Ca()), "127.0.0.1", peer);
  ReadsBack(2, TModbusTcpPeer::kSplitAnswerAddress);
  EXPECT_EQ(host.Frames.size(), 1U);
  link.Send(ReadRequest(3, TModbusTcpPeer::kDoubleAnswerAddress));
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return host.Frames.size() >= 3; })) << host.LogText();
  EXPECT_EQ(FrameText(host.Frames[1]),
            FrameText(ReadAnswer(3, TModbusTcpPeer::kDoubleAnswerAddress)));
  EXPECT_EQ(FrameText(host.Frames[2]),
            FrameText(ReadAnswer(4, TModbusTcpPeer::kDoubleAnswerAddress)));
}

// The session takes both records off the descriptor at the first: the second is in the session's
// hands, where the loop no longer sees it, so it must come with the first read.
TEST_F(PosixTls, TwoRecordsOfOneWriteComeInOneRead) {
  TTlsPeer peer({.Mode = "records"});
  Open(Tls(Files().Ca()), "127.0.0.1", peer);
  link.Send(ReadRequest(5, 20));
  ASSERT_TRUE(peer.WaitForLine("SENT"));
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return !host.Frames.empty(); })) << host.LogText();
  EXPECT_EQ(FrameText(host.Frames.back()), FrameText(ReadAnswer(5, 20)));
  EXPECT_EQ(reads.Reads, 1);
}

// The servers of the refusals.
enum class TServer : std::uint8_t {
  svProper,     // its certificate is for localhost and 127.0.0.1, from the CA
  svOtherHost,  // its certificate is for device.example and 10.0.0.1, from the CA
  svExpired,    // the proper certificate, expired
  svTls11,      // the proper certificate, but TLS 1.1 alone (and its alert sent)
};

struct TRefusalRow {
  const char* Name;
  TServer Server;
  TTlsSettings Settings;
  const char* Address;
  TTlsFailure Failure;
  std::string Detail;
};

// Without a CA file only the system's CAs are trusted, and none of them issued the test CA.
TEST_F(PosixTls, RefusedSessionIsToldOnceWithItsReasonAndNeverStands) {
  using enum TServer;
  const std::string ca = Files().Ca();
  const TRefusalRow rows[] = {
      {"CaOfAnotherIssuer", svProper, Tls(Files().OtherCa()), "127.0.0.1",
       TTlsFailure::tfCertificate, "unable to get local issuer certificate"},
      {"NoCaFile", svProper, Tls(""), "127.0.0.1", TTlsFailure::tfCertificate,
       "unable to get local issuer certificate"},
      {"ExpiredCertificate", svExpired, Tls(ca), "127.0.0.1", TTlsFailure::tfCertificate,
       "certificate has expired"},
      {"AddressNotInTheCertificate", svOtherHost, Tls(ca), "127.0.0.1", TTlsFailure::tfCertificate,
       "IP address mismatch"},
      {"NameNotInTheCertificate", svOtherHost, Tls(ca), "localhost", TTlsFailure::tfCertificate,
       "hostname mismatch"},
      {"ProtocolBelowTls12", svTls11, Tls(ca), "127.0.0.1", TTlsFailure::tfHandshake,
       "tlsv1 alert protocol version"},
      {"MissingCaFile", svProper, Tls(Files().Missing()), "127.0.0.1", TTlsFailure::tfFiles,
       "CA file " + Files().Missing() + ": No such file or directory"},
      {"CaFileWithoutCertificates", svProper, Tls(Files().ServerKey()), "127.0.0.1",
       TTlsFailure::tfFiles, "CA file " + Files().ServerKey() + ": no certificate or crl found"},
      {"CertificateWithoutKey", svProper, Tls(ca, Files().ClientCert()), "127.0.0.1",
       TTlsFailure::tfFiles, "certificate file " + Files().ClientCert() + " without its key"},
      {"KeyWithoutCertificate", svProper, Tls(ca, "", Files().ClientKey()), "127.0.0.1",
       TTlsFailure::tfFiles, "key file " + Files().ClientKey() + " without its certificate"},
      {"EncryptedKey", svProper, Tls(ca, Files().ClientCert(), Files().EncryptedClientKey()),
       "127.0.0.1", TTlsFailure::tfFiles,
       "key file " + Files().EncryptedClientKey() + ": encrypted, and no pass phrase is asked for"},
      {"KeyOfAnotherCertificate", svProper, Tls(ca, Files().ClientCert(), Files().ServerKey()),
       "127.0.0.1", TTlsFailure::tfFiles,
       "key file " + Files().ServerKey() + ": key values mismatch"},
  };
  TTlsPeer proper;
  TTlsPeer otherHost({.OtherHost = true});
  TTlsPeer expired({.Expired = true});
  TTlsPeer tls11({.Mode = "checked", .Tls11 = true});
  for (const TRefusalRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const TTlsPeer* const servers[] = {&proper, &otherHost, &expired, &tls11};  // by TServer
    const TTlsPeer& server = *servers[static_cast<std::size_t>(row.Server)];
    Connect(row.Settings, row.Address, server);
    EXPECT_EQ(FailedLog(), FailedAttempt(row.Failure, row.Detail));
  }
}

struct TClientRow {
  const char* Name;
  bool Tls12;
  const char* Session;
  // A TLS 1.2 server refuses inside the handshake; a TLS 1.3 server only after the client's
  // side has ended, so the link has stood for a moment when the refusal comes.
  Log Refusal;
};

const TClientRow kClientRows[] = {
    {"Tls13",
     false,
     "TLSv1.3 vorbel client -",
     {"ClearQueue", "SetOnline 1", "ClearQueue", "SetOnline 1", "SetOnline 0",
      "ErrorLine " +
          TlsFailureText(TTlsFailure::tfHandshake, "tlsv13 alert certificate required")}},
    {"Tls12", true, "TLSv1.2 vorbel client -",
     FailedAttempt(TTlsFailure::tfHandshake, "sslv3 alert handshake failure")},
};

TEST_F(PosixTls, ServerThatRequiresAClientCertificateTakesOurs) {
  for (const TClientRow& row : kClientRows) {
    SCOPED_TRACE(row.Name);
    TTlsPeer peer({.ClientCertificates = true, .Tls12 = row.Tls12});
    Open(Tls(Files().Ca(), Files().ClientCert(), Files().ClientKey()), "127.0.0.1", peer);
    EXPECT_EQ(peer.WaitForLine("SESSION "), std::optional<std::string>(row.Session));
    ReadsBack(6, 30);
    link.Disconnect();
  }
}

// The refusal is told by the server's alert.
TEST_F(PosixTls, ServerThatRequiresAClientCertificateRefusesASessionWithout) {
  for (const TClientRow& row : kClientRows) {
    SCOPED_TRACE(row.Name);
    TTlsPeer peer({.Mode = "checked", .ClientCertificates = true, .Tls12 = row.Tls12});
    Connect(Tls(Files().Ca()), "127.0.0.1", peer);
    EXPECT_EQ(FailedLog(), row.Refusal);
  }
}

TEST_F(PosixTls, ServerThatHangsUpInTheHandshakeFailsIt) {
  TTlsPeer peer({.Mode = "hang-up"});
  Connect(Tls(Files().Ca()), "127.0.0.1", peer);
  EXPECT_EQ(FailedLog(), FailedAttempt(TTlsFailure::tfHandshake, "unexpected eof while reading"));
}

// A close while the handshake waits for the server ends the attempt at once, without an event,
// and resets the connection as a session's close does.
TEST_F(PosixTls, CloseInTheHandshakeIsSilentAndResetsTheConnection) {
  TTlsPeer peer({.Mode = "silent"});
  Connect(Tls(Files().Ca()), "127.0.0.1", peer);
  bool held = false;
  ASSERT_TRUE(RunLoopUntil(loop, [&] {
    held = held || peer.WaitForLine("HELD", std::chrono::milliseconds(10)).has_value();
    return held;
  }));
  link.Disconnect();
  loop.RunOnce(TPosixLoop::NowMs() + 50);
  EXPECT_EQ(host.Log, Log{});
  EXPECT_EQ(peer.WaitForLine("CLOSED "), std::optional<std::string>("reset"));
}

// More than the kernel takes at once, in one send (the peer reads nothing for a while, with a
// small receive buffer): the rest waits in the socket, grows with the later sends, and the
// session takes it up again where it stopped, until the server has every request in order.
TEST_F(PosixTls, WritesThatPileUpReachTheServerWholeAndInOrder) {
  // 6 MB, beyond what the kernel takes: tcp_wmem's default limit is 4 MB.
  constexpr std::uint32_t kInOneSend = 500000;
  constexpr std::uint32_t kRequests = kInOneSend + 100;
  constexpr std::uint16_t kEndAddress = 9999;
  TTlsPeer peer({.Mode = "bulk"});
  Open(Tls(Files().Ca()), "127.0.0.1", peer);
  TBytes bulk;
  for (std::uint32_t i = 1; i <= kInOneSend; ++i) {
    const TBytes request = ReadRequest(static_cast<std::uint16_t>(i), 0);
    bulk.insert(bulk.end(), request.begin(), request.end());
  }
  link.Send(bulk);
  for (std::uint32_t i = kInOneSend + 1; i < kRequests; ++i)
    link.Send(ReadRequest(static_cast<std::uint16_t>(i), 0));
  const auto last = static_cast<std::uint16_t>(kRequests);
  link.Send(ReadRequest(last, kEndAddress));
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return !host.Frames.empty() || !host.Online; }))
      << host.LogText();
  EXPECT_EQ(peer.WaitForLine("BULK "), std::optional<std::string>(std::to_string(kRequests)));
  ASSERT_EQ(host.Frames.size(), 1U) << host.LogText();
  EXPECT_EQ(FrameText(host.Frames.back()), FrameText(ReadAnswer(last, kEndAddress)));
}

// Writes to a connection that the server has reset fail quietly, with no SIGPIPE to end the
// program, and the reset ends the session.
TEST_F(PosixTls, WritesAfterTheServerResetEndTheSessionQuietly) {
  TTlsPeer peer({.Mode = "reset"});
  Open(Tls(Files().Ca()), "127.0.0.1", peer);
  link.Send(ReadRequest(7, 40));
  ASSERT_TRUE(peer.WaitForLine("RESET"));
  link.Send(ReadRequest(8, 40));
  link.Send(ReadRequest(9, 40));
  ASSERT_TRUE(RunLoopUntil(loop, [this] { return !host.Online; })) << host.LogText();
  EXPECT_EQ(host.Log, (Log{"SetOnline 0"}));
}

}  // namespace
}  // namespace vorbel
