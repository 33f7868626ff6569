// Certificates for the TLS tests of both sockets, made with the openssl command at run time in a
// temporary folder: a CA; from it a server certificate for localhost and 127.0.0.1, an expired
// one, one for another host and a client's certificate; and a second CA that has issued none of
// them. Keys are
// EC P-256 and not encrypted, but for one copy of the client's; all files are PEM.
#pragma once

#include <string>

#include "support/temp_folder.h"

namespace vorbel::test {

class TTestCertificates {
 public:
  // Throws std::runtime_error with openssl's output when a step fails.
  TTestCertificates();

  std::string Ca() const { return FFolder.File("ca.pem"); }
  std::string OtherCa() const { return FFolder.File("other-ca.pem"); }
  std::string ServerCert() const { return FFolder.File("server.pem"); }
  std::string ServerKey() const { return FFolder.File("server.key"); }
  // For device.example and 10.0.0.1: neither is the host that the tests reach.
  std::string OtherHostCert() const { return FFolder.File("other-host.pem"); }
  std::string OtherHostKey() const { return FFolder.File("other-host.key"); }
  // As the server's, but expired.
  std::string ExpiredCert() const { return FFolder.File("expired.pem"); }
  std::string ExpiredKey() const { return FFolder.File("expired.key"); }
  std::string ClientCert() const { return FFolder.File("client.pem"); }
  std::string ClientKey() const { return FFolder.File("client.key"); }
  // The client's key under a pass phrase.
  std::string EncryptedClientKey() const { return FFolder.File("client-encrypted.key"); }
  // A file name in the folder that names no file.
  std::string Missing() const { return FFolder.File("missing.pem"); }
  // Writes a file of the folder, for files that are no PEM files; its path.
  std::string Write(const std::string& name, const std::string& contents) const;

 private:
  void MakeCa(const std::string& name, const std::string& subject);
  void MakeIssued(const std::string& name, const std::string& subject,
                  const std::string& extensions, int days = 30);

  TTempFolder FFolder;
  int FSerial = 1;
};

// One set for the whole test program, made at its first use; its folder goes at the program's
// end.
const TTestCertificates& TestCertificates();

}  // namespace vorbel::test
