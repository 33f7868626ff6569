// vorbel-cli over Modbus/TCP Security against the peers of modbus_tls_peer.py, with certificates
// made for the run: a read through a session that the server saw, with and without a client
// certificate, and each refusal ending the command with 1 and its reason.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli_run.h"
#include "links/connect_failure.h"
#include "support/test_certificates.h"
#include "support/tls_peer.h"

namespace vorbel::test {
namespace {

// Both tests walk a table, start a fresh peer for each row and read registers 10 and 11 with
// --tls. The row's TSetup shapes the server, while its options or CA file decide what the client
// accepts and presents. Success is judged by the values and by the server's own report of the
// session, refusal by the exit code and the text from TlsFailureText.
const TTestCertificates& Files() {
  return TestCertificates();
}

TEST(CliTls, ReadsThroughASessionThatTheServerSaw) {
  struct TRow {
    const char* Name;
    TTlsPeer::TSetup Peer;
    std::vector<std::string> Options;
    const char* Session;
  };
  // The middle of the session text is a dash when the client presents no certificate.
  const TRow rows[] = {
      {"ServerCertificateOnly", {}, {"--ca", Files().Ca()}, "TLSv1.3 - localhost"},
      {"ClientCertificate",
       {.ClientCertificates = true},
       {"--ca", Files().Ca(), "--cert", Files().ClientCert(), "--key", Files().ClientKey()},
       "TLSv1.3 vorbel client localhost"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TTlsPeer peer(row.Peer);
    std::vector<std::string> arguments{"-l", "localhost:" + peer.Port(), "--tls"};
    arguments.insert(arguments.end(), row.Options.begin(), row.Options.end());
    arguments.insert(arguments.end(), {"read", "3", "10", "2"});
    const TCliRun read = RunCli(arguments);
    EXPECT_EQ(read.ExitCode, 0) << read.Err;
    // Register 10 is printed as 000A and holds 1000h + 10 = 4106.
    EXPECT_EQ(Lines(read.Out), (std::vector<std::string>{"000A\t4106", "000B\t4107"}));
    // The client's output alone would not show that a TLS session was used, so the server is asked
    // too.
    EXPECT_EQ(peer.WaitForLine("SESSION "), std::optional<std::string>(row.Session));
  }
}

TEST(CliTls, RefusedSessionEndsWithOneAndItsReason) {
  struct TRow {
    const char* Name;
    TTlsPeer::TSetup Peer;
    const char* Host;
    std::string Ca;
    std::string Reason;
  };
  // Each row spoils one thing only. In NoClientCertificate the CA is the right one, so the client
  // accepts the server and the refusal arrives as the server's alert.
  const TRow rows[] = {
      {"CaOfAnotherIssuer",
       {},
       "127.0.0.1",
       Files().OtherCa(),
       TlsFailureText(TTlsFailure::tfCertificate, "unable to get local issuer certificate")},
      {"NameNotInTheCertificate",
       {.OtherHost = true},
       "localhost",
       Files().Ca(),
       TlsFailureText(TTlsFailure::tfCertificate, "hostname mismatch")},
      {"MissingCaFile",
       {},
       "127.0.0.1",
       Files().Missing(),
       TlsFailureText(TTlsFailure::tfFiles,
                      "CA file " + Files().Missing() + ": No such file or directory")},
      {"NoClientCertificate",
       {.Mode = "checked", .ClientCertificates = true},
       "127.0.0.1",
       Files().Ca(),
       TlsFailureText(TTlsFailure::tfHandshake, "tlsv13 alert certificate required")},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TTlsPeer peer(row.Peer);
    // With one attempt the first refusal ends the command.
    const TCliRun read = RunCli({"-l", std::string(row.Host) + ":" + peer.Port(), "--tls", "--ca",
                                 row.Ca, "--attempts", "1", "read", "3", "10", "2"});
    EXPECT_EQ(read.ExitCode, 1);
    // A refused session must leave no values behind.
    EXPECT_TRUE(read.Out.empty()) << read.Out;
    EXPECT_NE(read.Err.find(row.Reason), std::string::npos) << read.Err;
  }
}

}  // namespace
}  // namespace vorbel::test
