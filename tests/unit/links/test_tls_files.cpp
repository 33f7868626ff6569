// The TLS files' rules that both sockets share: the certificate and the key both or neither, and
// the words of a file that cannot be used.
#include "links/tls_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vorbel {
namespace {

// Two tables of cases pin the wording of TLS file faults, each compared as a whole text.
// TlsPairProblem looks at the settings together and answers nothing when the pair is acceptable;
// TlsFileProblem words the fault of one file from its role, its name and a reason.
TEST(TlsFiles, CertificateAndKeyGoTogether) {
  struct TRow {
    const char* Name;
    TTlsSettings Settings;
    // No value means that the pair is accepted; otherwise the text names the file that was given,
    // not the one that is absent.
    std::optional<std::string> Problem;
  };
  const TRow rows[] = {
      {"Neither", {"ca.pem", "", ""}, std::nullopt},
      {"Both", {"", "client.pem", "client.key"}, std::nullopt},
      {"CertificateAlone",
       {"ca.pem", "client.pem", ""},
       "certificate file client.pem without its key"},
      {"KeyAlone", {"ca.pem", "", "client.key"}, "key file client.key without its certificate"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(TlsPairProblem(row.Settings), row.Problem);
  }
}

// The encrypted key's reason comes from the shared constant but its text is spelled out here, so
// rewording the constant fails this test.
TEST(TlsFiles, AProblemNamesTheFileByItsRole) {
  struct TRow {
    TTlsFileRole Role;
    const char* Reason;
    const char* Text;
  };
  const TRow rows[] = {
      {TTlsFileRole::frCa, "No such file or directory", "CA file f.pem: No such file or directory"},
      {TTlsFileRole::frCertificate, "no PEM certificate in it",
       "certificate file f.pem: no PEM certificate in it"},
      {TTlsFileRole::frKey, kTlsEncryptedKeyReason,
       "key file f.pem: encrypted, and no pass phrase is asked for"},
      {TTlsFileRole::frKey, "", "key file f.pem: unusable"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Text);
    EXPECT_EQ(TlsFileProblem(row.Role, "f.pem", row.Reason), row.Text);
  }
}

}  // namespace
}  // namespace vorbel
