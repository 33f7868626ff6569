// Certificates and keys for the TLS tests, made with the openssl command in a temporary folder
// that goes with the object: the test CA, a server certificate for 127.0.0.1 and localhost and
// one for another name, both signed by the CA, a client certificate signed by it, and a second
// CA that signed nothing of these. Keys are EC P-256 PEM files without a pass phrase.
#pragma once

#include <string>

#include "support/temp_folder.h"

namespace vorbel::test {

class TTlsTestFiles {
 public:
  // Throws std::runtime_error when the openssl command fails.
  TTlsTestFiles();

  std::string CaFile() const { return FFolder.File("ca.pem"); }
  std::string OtherCaFile() const { return FFolder.File("other-ca.pem"); }
  std::string ServerCertFile() const { return FFolder.File("server.pem"); }
  std::string ServerKeyFile() const { return FFolder.File("server.key"); }
  // Names only "plc.example": a server at 127.0.0.1 that shows it is not the host reached.
  std::string MisnamedCertFile() const { return FFolder.File("misnamed.pem"); }
  std::string MisnamedKeyFile() const { return FFolder.File("misnamed.key"); }
  std::string ClientCertFile() const { return FFolder.File("client.pem"); }
  std::string ClientKeyFile() const { return FFolder.File("client.key"); }
  // A file name in the folder that no file has.
  std::string Missing() const { return FFolder.File("missing.pem"); }
  // Writes a file of the folder, for files that are no PEM files.
  std::string Write(const std::string& name, const std::string& contents) const;

 private:
  void MakeCa(const std::string& name, const std::string& commonName);
  // A certificate signed by the test CA, with the extensions' lines given.
  void MakeSigned(const std::string& name, const std::string& commonName,
                  const std::string& extensions);

  TTempFolder FFolder;
  int FSerial = 1;
};

}  // namespace vorbel::test
