// The Qt socket under TLS (Modbus/TCP Security) against pymodbus's TLS server on the loopback,
// with certificates made for the run: a read over a verified session, the servers and files that
// are refused and why, a client certificate that the server asks for, and servers that take the
// connection but never finish the handshake.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSslError>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/qt_socket.h"
#include "support/modbus_tls_peer.h"
#include "support/peer_process.h"
#include "support/recording_tcp_host.h"
#include "support/tls_test_files.h"

namespace vorbel {
namespace {

using test::FrameText;
using test::TModbusTlsPeer;
using test::TModbusTlsPeerFiles;
using test::TTlsTestFiles;
using Log = std::vector<std::string>;

constexpr int kWaitMs = 15000;

// The certificates are made once for all the tests, and their folder removed at the end.
const TTlsTestFiles& Files() {
  static const TTlsTestFiles files;
  return files;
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

  struct TSlice {
    std::size_t Size;
    int TurnsBefore;
  };

  Log Seen;
  std::string Detail;
  TBytes Received;
  std::vector<TSlice> Slices;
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

TModbusTlsPeerFiles ServerFiles() {
  return {Files().ServerCertFile(), Files().ServerKeyFile(), "", false};
}

// Connects, reads two registers and closes; the log of the whole session.
void ExpectRead(TQtSocket& socket, TEventLog& events, const std::string& host, std::uint16_t port) {
  events.Seen.clear();
  events.Received.clear();
  socket.Connect(host, std::to_string(port));
  ASSERT_TRUE(events.WaitForEvents(1));
  ASSERT_EQ(events.Seen, (Log{"Connected"})) << events.Detail;
  socket.Send(kReadRequest);
  ASSERT_TRUE(QTest::qWaitFor([&] { return events.Received.size() >= 13; }, kWaitMs));
  EXPECT_EQ(FrameText(events.Received), kReadAnswer);
  socket.Close();
  EXPECT_EQ(events.Seen, (Log{"Connected", "Closed"}));
}

// A plain TCP server on the loopback that takes one connection and, once the client's first
// bytes (its hello) are in, either closes it or keeps it and says nothing.
class TPlainListener {
 public:
  explicit TPlainListener(bool hangUp) {
    FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(FListener, reinterpret_cast<sockaddr*>(&address), size);
    ::listen(FListener, 4);
    ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &size);
    FPort = ntohs(address.sin_port);
    FThread = std::thread([this, hangUp] {
      FConnection = ::accept(FListener, nullptr, nullptr);
      char hello[512];
      if (FConnection < 0 || ::recv(FConnection, hello, sizeof hello, 0) <= 0) return;
      HelloIn = true;
      if (!hangUp) return;
      ::close(FConnection);
      FConnection = -1;
    });
  }
  ~TPlainListener() {
    ::shutdown(FListener, SHUT_RDWR);
    FThread.join();
    if (FConnection >= 0) ::close(FConnection);
    ::close(FListener);
  }
  TPlainListener(const TPlainListener&) = delete;
  TPlainListener& operator=(const TPlainListener&) = delete;

  std::string Port() const { return std::to_string(FPort); }

  std::atomic<bool> HelloIn = false;

 private:
  int FListener = -1;
  int FConnection = -1;
  std::uint16_t FPort = 0;
  std::thread FThread;
};

class QtSocketTls : public ::testing::Test {
 protected:
  QtSocketTls() { socket.SetEvents(&events); }

  TEventLog events;
  TQtSocket socket;
};

// The session is made by the host's address and by its name, each of which the server's
// certificate carries.
TEST_F(QtSocketTls, AReadOverAVerifiedSessionGivesTheRegisters) {
  const TModbusTlsPeer peer(ServerFiles());
  socket.SetTls(CaOnly(Files().CaFile()));
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    ExpectRead(socket, events, host, peer.Port());
  }
}

struct TRefusal {
  const char* Name;
  bool MisnamedServer;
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
  const TModbusTlsPeer peer(
      row.MisnamedServer
          ? TModbusTlsPeerFiles{Files().MisnamedCertFile(), Files().MisnamedKeyFile(), "", false}
          : ServerFiles());
  socket.SetTls(row.Settings());
  socket.Connect("127.0.0.1", std::to_string(peer.Port()));
  ASSERT_TRUE(events.WaitForEvents(1));
  events.LetLateEventsCome();
  EXPECT_EQ(events.Seen, (Log{std::string("TlsFailed ") + FailureName(row.Failure)}));
  if (row.DetailPart) {
    EXPECT_NE(events.Detail.find(row.DetailPart()), std::string::npos) << events.Detail;
  } else {
    EXPECT_EQ(events.Detail, QSslError(row.Error).errorString().toStdString());
  }
  if (!row.MisnamedServer) {
    socket.SetTls(CaOnly(Files().CaFile()));
    ExpectRead(socket, events, "127.0.0.1", peer.Port());
  }
}

const TRefusal kRefusals[] = {
    {"ServerOfAnotherCa", false, [] { return CaOnly(Files().OtherCaFile()); },
     TTlsFailure::tfCertificate, QSslError::UnableToGetLocalIssuerCertificate, nullptr},
    {"ServerOfAnotherName", true, [] { return CaOnly(Files().CaFile()); },
     TTlsFailure::tfCertificate, QSslError::HostNameMismatch, nullptr},
    // Without a CA file the system's CAs judge, and the test CA is none of them.
    {"NoCaFileTakesTheSystemsCas", false, [] { return TTlsSettings{}; }, TTlsFailure::tfCertificate,
     QSslError::UnableToGetLocalIssuerCertificate, nullptr},
    {"MissingCaFile", false, [] { return CaOnly(Files().Missing()); }, TTlsFailure::tfFiles,
     QSslError::NoError, [] { return Files().Missing() + ": No such file or directory"; }},
    {"CaFileThatIsNoPem", false,
     [] { return CaOnly(Files().Write("junk.pem", "not a certificate\n")); }, TTlsFailure::tfFiles,
     QSslError::NoError, [] { return std::string("no PEM certificate"); }},
    {"CertificateWithoutKey", false,
     [] {
       return TTlsSettings{Files().CaFile(), Files().ClientCertFile(), ""};
     },
     TTlsFailure::tfFiles, QSslError::NoError,
     [] { return std::string("a certificate without its key"); }},
    {"KeyThatIsACertificate", false,
     [] {
       return TTlsSettings{Files().CaFile(), Files().ClientCertFile(), Files().CaFile()};
     },
     TTlsFailure::tfFiles, QSslError::NoError, [] { return std::string("no PEM private key"); }},
    {"KeyOfAnotherCertificate", false,
     [] {
       return TTlsSettings{Files().CaFile(), Files().ClientCertFile(), Files().ServerKeyFile()};
     },
     TTlsFailure::tfFiles, QSslError::NoError, [] { return std::string("key values mismatch"); }},
};

INSTANTIATE_TEST_SUITE_P(Rows, QtSocketTlsRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<TRefusal>& row) {
                           return std::string(row.param.Name);
                         });

// A server that asks for the client's certificate takes the one its CA issued. Over TLS 1.2 a
// client without one is refused in the handshake.
TEST_F(QtSocketTls, AServerThatAsksForACertificateTakesTheClientsOwn) {
  const TModbusTlsPeer peer(
      {Files().ServerCertFile(), Files().ServerKeyFile(), Files().CaFile(), true});
  socket.SetTls(TTlsSettings{Files().CaFile(), Files().ClientCertFile(), Files().ClientKeyFile()});
  ExpectRead(socket, events, "127.0.0.1", peer.Port());

  events.Seen.clear();
  socket.SetTls(CaOnly(Files().CaFile()));
  socket.Connect("127.0.0.1", std::to_string(peer.Port()));
  ASSERT_TRUE(events.WaitForEvents(1));
  events.LetLateEventsCome();
  EXPECT_EQ(events.Seen, (Log{"TlsFailed handshake"}));
  EXPECT_FALSE(events.Detail.empty());
}

// Over TLS 1.3 the client's part of the handshake is over before the server judges its
// certificate: the session stands, and the server's refusal ends it.
TEST_F(QtSocketTls, ATls13ServerThatRefusesTheClientEndsTheSession) {
  const TModbusTlsPeer peer(
      {Files().ServerCertFile(), Files().ServerKeyFile(), Files().CaFile(), false});
  socket.SetTls(CaOnly(Files().CaFile()));
  socket.Connect("127.0.0.1", std::to_string(peer.Port()));
  ASSERT_TRUE(events.WaitForEvents(1));
  socket.Send(kReadRequest);
  ASSERT_TRUE(events.WaitForEvents(2)) << events.Detail;
  EXPECT_EQ(events.Seen, (Log{"Connected", "Closed"}));
  EXPECT_TRUE(events.Received.empty());
}

// A server that hangs up on the client's hello (a plain server that takes it for a bad frame)
// ends the attempt as a failed handshake; the connection never stood, so no closed event follows.
TEST_F(QtSocketTls, AServerThatHangsUpInTheHandshakeEndsTheAttempt) {
  const TPlainListener server(true);
  socket.SetTls(CaOnly(Files().CaFile()));
  socket.Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(events.WaitForEvents(1));
  events.LetLateEventsCome();
  EXPECT_EQ(events.Seen, (Log{"TlsFailed handshake"}));
  EXPECT_FALSE(events.Detail.empty());
}

// A server that never answers the hello ends the attempt at the handshake's limit.
TEST(QtSocketTlsLimit, AServerThatNeverAnswersEndsTheAttemptAtTheLimit) {
  const TPlainListener server(false);
  TEventLog events;
  TQtSocket socket(std::chrono::milliseconds(200));
  socket.SetEvents(&events);
  socket.SetTls(CaOnly(Files().CaFile()));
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
    const TPlainListener server(false);
    socket.SetTls(CaOnly(Files().CaFile()));
    socket.Connect("127.0.0.1", server.Port());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.HelloIn.load(); }, kWaitMs));
    socket.Close();
    events.LetLateEventsCome();
    EXPECT_EQ(events.Seen, Log{});
  }
  const TModbusTlsPeer peer(ServerFiles());
  socket.Connect("127.0.0.1", std::to_string(peer.Port()));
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
  constexpr std::size_t kBurstBytes = 64 * 1024;
  const std::filesystem::path tests = std::filesystem::path(__FILE__).parent_path().parent_path();
  test::TPeerProcess peer({"/usr/bin/python3", (tests / "peers" / "tls_burst_peer.py").string(),
                           Files().ServerCertFile(), Files().ServerKeyFile(),
                           std::to_string(kBurstBytes)});
  const std::optional<std::string> port = peer.WaitForLine("READY ", std::chrono::seconds(20));
  ASSERT_TRUE(port);
  socket.SetTls(CaOnly(Files().CaFile()));
  socket.Connect("127.0.0.1", *port);
  ASSERT_TRUE(events.WaitForEvents(1));
  ASSERT_EQ(events.Seen, (Log{"Connected"})) << events.Detail;
  ASSERT_TRUE(peer.WaitForLine("WRITTEN", std::chrono::seconds(20)));

  QTimer turns;  // a zero timer fires once in every turn of the event loop
  QObject::connect(&turns, &QTimer::timeout, [&] { ++events.Turns; });
  turns.start(0);
  ASSERT_TRUE(events.WaitForEvents(2)) << events.Received.size() << " of " << kBurstBytes;
  EXPECT_EQ(events.Seen, (Log{"Connected", "Closed"}));
  TBytes burst;
  for (std::size_t i = 0; i < kBurstBytes; ++i)
    burst.push_back(static_cast<std::uint8_t>(i * 7));
  EXPECT_EQ(events.Received, burst);
  ASSERT_GT(events.Slices.size(), 1U);
  for (std::size_t i = 0; i < events.Slices.size(); ++i) {
    SCOPED_TRACE("slice " + std::to_string(i));
    EXPECT_LE(events.Slices[i].Size, TQtSocket::kSliceBytes);
    if (i > 0) {
      EXPECT_GT(events.Slices[i].TurnsBefore, events.Slices[i - 1].TurnsBefore);
    }
  }
}

}  // namespace
}  // namespace vorbel
