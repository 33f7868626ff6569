// The Qt socket under TLS (Modbus/TCP Security) against the peers of modbus_tls_peer.py on the
// loopback, with certificates made for the run: a read over a verified session, the servers and
// files that are refused and why, a client certificate that the server asks for, and servers that
// take the connection but never finish the handshake.
#include <gtest/gtest.h>

#include <QSslError>
#include <QTest>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "burst_slices.h"
#include "platform/qt_socket.h"
#include "support/recording_tcp_host.h"
#include "support/test_certificates.h"
#include "support/tls_peer.h"

namespace vorbel {
namespace {

using test::FrameText;
using test::TTlsPeer;
using Log = std::vector<std::string>;

constexpr int kWaitMs = 15000;

const test::TTestCertificates& Files() {
  return test::TestCertificates();
}

const char* FailureName(TTlsFailure failure) {
  switch (failure) {
    case TTlsFailure::tfFiles:
      return "files";
    case TTlsFailure::tfCertificate:
      return "certificate";
    case TTlsFailure::tfHandshake:
      break;
  }
  return "handshake";
}

// Every event in order: "Connected", "TlsFailed certificate: <detail>", "Closed",
// "Data 00 01 ...", ...
class TEventLog final : public ISocketEvents {
 public:
  void WSocketSessionConnected() override { Seen.push_back("Connected"); }
  void WSocketConnectFailed(TConnectFailure failure) override {
    Seen.push_back("ConnectFailed " + std::to_string(static_cast<int>(failure)));
  }
  void WSocketTlsFailed(TTlsFailure failure, const std::string& detail) override {
    Seen.push_back(std::string("TlsFailed ") + FailureName(failure));
    Detail = detail;
  }
  void WSocketStartFailed(const std::string& text) override {
    Seen.push_back("StartFailed " + text);
  }
  void WSocketSessionClosed() override { Seen.push_back("Closed"); }
  void WSocketDataAvailable(const TBytes& data) override {
    Received.insert(Received.end(), data.begin(), data.end());
    Slices.push_back({data.size(), Turns});
  }

  bool WaitForEvents(std::size_t count) {
    return QTest::qWaitFor([&] { return Seen.size() >= count; }, kWaitMs);
  }
  // The turns of the event loop in which a late event would arrive.
  void LetLateEventsCome() {
    for (int turn = 0; turn < 20; ++turn)
      QCoreApplication::processEvents();
  }

  Log Seen;
  std::string Detail;
  TBytes Received;
  std::vector<test::TSlice> Slices;
  int Turns = 0;  // of the event loop, where a test counts them
};

// A read of two holding registers from device 1 at address 5.
const TBytes kReadRequest = {0x00, 0x01, 0x00, 0x00, 0x00, 0x06,
                             0x01, 0x03, 0x00, 0x05, 0x00, 0x02};
// The answer: registers 5 and 6 hold 0x1005 and 0x1006.
const char* const kReadAnswer = "00 01 00 00 00 07 01 03 04 10 05 10 06";

// The server's certificate checked against the CA file alone, without a certificate of its own.
TTlsSettings CaOnly(std::string caFile) {
  return {std::move(caFile), "", ""};
}

// Connects, reads two registers and closes; the log of the whole session.
void ExpectRead(TQtSocket& socket, TEventLog& events, const std::string& host,
                const std::string& port) {
  events.Seen.clear();
  events.Received.clear();
  socket.Connect(host, port);
  ASSERT_TRUE(events.WaitForEvents(1));
  ASSERT_EQ(events.Seen, (Log{"Connected"})) << events.Detail;
  socket.Send(kReadRequest);
  ASSERT_TRUE(QTest::qWaitFor([&] { return events.Received.size() >= 13; }, kWaitMs));
  EXPECT_EQ(FrameText(events.Received), kReadAnswer);
  socket.Close();
  EXPECT_EQ(events.Seen, (Log{"Connected", "Closed"}));
}

// Waits for the silent peer to have the client's first bytes (its hello), with the event loop
// running, which sends them.
bool WaitForHello(TTlsPeer& peer) {
  return QTest::qWaitFor(
      [&] { return peer.WaitForLine("HELD", std::chrono::milliseconds(10)).has_value(); }, kWaitMs);
}

class QtSocketTls : public ::testing::Test {
 protected:
  QtSocketTls() { socket.SetEvents(&events); }

  // Connects, trusting the CA file alone, and expects the attempt to end with a failed handshake
  // told with a reason, and nothing after it.
  void ExpectHandshakeFailure(const std::string& port) {
    events.Seen.clear();
    socket.SetTls(CaOnly(Files().Ca()));
    socket.Connect("127.0.0.1", port);
    ASSERT_TRUE(events.WaitForEvents(1));
    events.LetLateEventsCome();
    EXPECT_EQ(events.Seen, (Log{"TlsFailed handshake"}));
    EXPECT_FALSE(events.Detail.empty());
  }

  TEventLog events;
  TQtSocket socket;
};

// The session is made by the host's address and by its name, each of which the server's
// certificate carries.
TEST_F(QtSocketTls, AReadOverAVerifiedSessionGivesTheRegisters) {
  TTlsPeer peer;
  socket.SetTls(CaOnly(Files().Ca()));
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    ExpectRead(socket, events, host, peer.Port());
  }
}

struct TRefusal {
  const char* Name;
  // The peer's certificate: the proper one unless told.
  TTlsPeer::TSetup Server;
  TTlsSettings (*Settings)();
  TTlsFailure Failure;
  // Qt's words for the first certificate error; for the other failures a part of the detail.
  QSslError::SslError Error;
  std::string (*DetailPart)();
  friend void PrintTo(const TRefusal& row, std::ostream* out) { *out << row.Name; }
};

class QtSocketTlsRefusal : public QtSocketTls, public ::testing::WithParamInterface<TRefusal> {};

// Each attempt ends with its one failure event and no closed event; the same socket then makes a
// good session, so nothing of the refused attempt stays behind.
TEST_P(QtSocketTlsRefusal, EndsTheAttemptWithTheReason) {
  const TRefusal& row = GetParam();
  TTlsPeer peer(row.Server);
  socket.SetTls(row.Settings());
  socket.Connect("127.0.0.1", peer.Port());
  ASSERT_TRUE(events.WaitForEvents(1));
  events.LetLateEventsCome();
  EXPECT_EQ(events.Seen, (Log{std::string("TlsFailed ") + FailureName(row.Failure)}));
  if (row.DetailPart) {
    EXPECT_NE(events.Detail.find(row.DetailPart()), std::string::npos) << events.Detail;
  } else {
    EXPECT_EQ(events.Detail, QSslError(row.Error).errorString().toStdString());
  }
  if (!row.Server.OtherHost && !row.Server.Expired) {
    socket.SetTls(CaOnly(Files().Ca()));
    ExpectRead(socket, events, "127.0.0.1", peer.Port());
  }
}

const TRefusal kRefusals[] = {
    {"ServerOfAnotherCa",
     {},
     [] { return CaOnly(Files().OtherCa()); },
     TTlsFailure::tfCertificate,
     QSslError::UnableToGetLocalIssuerCertificate,
     nullptr},
    {"ExpiredServer",
     {.Expired = true},
     [] { return CaOnly(Files().Ca()); },
     TTlsFailure::tfCertificate,
     QSslError::CertificateExpired,
     nullptr},
    {"ServerOfAnotherName",
     {.OtherHost = true},
     [] { return CaOnly(Files().Ca()); },
     TTlsFailure::tfCertificate,
     QSslError::HostNameMismatch,
     nullptr},
    // Without a CA file the system's CAs judge, and the test CA is none of them.
    {"NoCaFileTakesTheSystemsCas",
     {},
     [] { return TTlsSettings{}; },
     TTlsFailure::tfCertificate,
     QSslError::UnableToGetLocalIssuerCertificate,
     nullptr},
    {"MissingCaFile",
     {},
     [] { return CaOnly(Files().Missing()); },
     TTlsFailure::tfFiles,
     QSslError::NoError,
     [] { return "CA file " + Files().Missing() + ": No such file or directory"; }},
    {"CaFileThatIsNoPem",
     {},
     [] { return CaOnly(Files().Write("junk.pem", "not a certificate\n")); },
     TTlsFailure::tfFiles,
     QSslError::NoError,
     [] { return std::string("junk.pem: no PEM certificate in it"); }},
    {"CertificateWithoutKey",
     {},
     [] {
       return TTlsSettings{Files().Ca(), Files().ClientCert(), ""};
     },
     TTlsFailure::tfFiles,
     QSslError::NoError,
     [] { return "certificate file " + Files().ClientCert() + " without its key"; }},
    {"KeyWithoutCertificate",
     {},
     [] {
       return TTlsSettings{Files().Ca(), "", Files().ClientKey()};
     },
     TTlsFailure::tfFiles,
     QSslError::NoError,
     [] { return "key file " + Files().ClientKey() + " without its certificate"; }},
    {"KeyThatIsACertificate",
     {},
     [] {
       return TTlsSettings{Files().Ca(), Files().ClientCert(), Files().Ca()};
     },
     TTlsFailure::tfFiles,
     QSslError::NoError,
     [] { return "key file " + Files().Ca() + ": no PEM private key"; }},
    {"EncryptedKey",
     {},
     [] {
       return TTlsSettings{Files().Ca(), Files().ClientCert(), Files().EncryptedClientKey()};
     },
     TTlsFailure::tfFiles,
     QSslError::NoError,
     [] {
       return "key file " + Files().EncryptedClientKey() +
              ": encrypted, and no pass phrase is asked for";
     }},
    {"KeyOfAnotherCertificate",
     {},
     [] {
       return TTlsSettings{Files().Ca(), Files().ClientCert(), Files().ServerKey()};
     },
     TTlsFailure::tfFiles,
     QSslError::NoError,
     [] { return std::string("key values mismatch"); }},
};

INSTANTIATE_TEST_SUITE_P(Rows, QtSocketTlsRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<TRefusal>& row) {
                           return std::string(row.param.Name);
                         });

// A server that asks for the client's certificate takes the one its CA issued. Over TLS 1.2 a
// client without one is refused in the handshake.
TEST_F(QtSocketTls, AServerThatAsksForACertificateTakesTheClientsOwn) {
  TTlsPeer peer({.ClientCertificates = true, .Tls12 = true});
  socket.SetTls(TTlsSettings{Files().Ca(), Files().ClientCert(), Files().ClientKey()});
  ExpectRead(socket, events, "127.0.0.1", peer.Port());
  ExpectHandshakeFailure(peer.Port());
}

// Over TLS 1.3 the client's part of the handshake is over before the server judges its
// certificate: the session stands, and the server's refusal ends it.
TEST_F(QtSocketTls, ATls13ServerThatRefusesTheClientEndsTheSession) {
  TTlsPeer peer({.ClientCertificates = true});
  socket.SetTls(CaOnly(Files().Ca()));
  socket.Connect("127.0.0.1", peer.Port());
  ASSERT_TRUE(events.WaitForEvents(1));
  socket.Send(kReadRequest);
  ASSERT_TRUE(events.WaitForEvents(2)) << events.Detail;
  EXPECT_EQ(events.Seen, (Log{"Connected", "Closed"}));
  EXPECT_TRUE(events.Received.empty());
}

// A server that hangs up on the client's hello (a plain server that takes it for a bad frame)
// ends the attempt as a failed handshake; the connection never stood, so no closed event follows.
TEST_F(QtSocketTls, AServerThatHangsUpInTheHandshakeEndsTheAttempt) {
  TTlsPeer server({.Mode = "hang-up"});
  ExpectHandshakeFailure(server.Port());
}

// A server that never answers the hello ends the attempt at the handshake's limit.
TEST(QtSocketTlsLimit, AServerThatNeverAnswersEndsTheAttemptAtTheLimit) {
  TTlsPeer server({.Mode = "silent"});
  TEventLog events;
  TQtSocket socket(std::chrono::milliseconds(200));
  socket.SetEvents(&events);
  socket.SetTls(CaOnly(Files().Ca()));
  socket.Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(events.WaitForEvents(1));
  events.LetLateEventsCome();
  EXPECT_EQ(events.Seen, (Log{"TlsFailed handshake"}));
  EXPECT_EQ(events.Detail, "no answer to the TLS handshake within 200 ms");
}

// Closing in the middle of the handshake abandons the attempt without a word; closing a session
// that stands reports its end before Close returns, and the bytes offered after it are dropped.
TEST_F(QtSocketTls, CloseAbandonsAHandshakeSilentlyAndEndsASessionAtOnce) {
  {
    TTlsPeer server({.Mode = "silent"});
    socket.SetTls(CaOnly(Files().Ca()));
    socket.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(WaitForHello(server));
    socket.Close();
    events.LetLateEventsCome();
    EXPECT_EQ(events.Seen, Log{});
  }
  TTlsPeer peer;
  socket.Connect("127.0.0.1", peer.Port());
  ASSERT_TRUE(events.WaitForEvents(1));
  socket.Close();
  EXPECT_EQ(events.Seen, (Log{"Connected", "Closed"}));
  socket.Send(kReadRequest);
  events.LetLateEventsCome();
  EXPECT_EQ(events.Seen, (Log{"Connected", "Closed"}));
  EXPECT_TRUE(events.Received.empty());
}

// A burst of 64 KB that the server writes at once before it closes: handed on in slices with the
// event loop between them, as the plain stream does, complete and in order, and the end after it.
TEST_F(QtSocketTls, ABurstIsHandedOnInSlicesAndTheEndAfterIt) {
  constexpr std::size_t kBurstBytes = TTlsPeer::kBurstBytes;
  TTlsPeer peer({.Mode = "burst"});
  socket.SetTls(CaOnly(Files().Ca()));
  socket.Connect("127.0.0.1", peer.Port());
  ASSERT_TRUE(events.WaitForEvents(1));
  ASSERT_EQ(events.Seen, (Log{"Connected"})) << events.Detail;
  ASSERT_TRUE(peer.WaitForLine("WRITTEN", std::chrono::seconds(20)));

  const test::TTurnCounter turns(events.Turns);
  ASSERT_TRUE(events.WaitForEvents(2)) << events.Received.size() << " of " << kBurstBytes;
  EXPECT_EQ(events.Seen, (Log{"Connected", "Closed"}));
  EXPECT_EQ(events.Received, test::BurstBytes(kBurstBytes));
  test::ExpectSlicesWithTurnsBetween(events.Slices);
}

}  // namespace
}  // namespace vorbel
