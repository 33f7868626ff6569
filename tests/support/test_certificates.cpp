/*
 * Builds a small certificate hierarchy by running one openssl command after another and waiting
 * for each. The constructor makes the CAs first, because each issued certificate is signed with
 * the first CA's key file, and then derives the encrypted key from the client's plain one. The
 * steps pass their results on as files in the temporary folder, so their order matters. A
 * function-local static shares one finished set among the callers.
 */
#include "support/test_certificates.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace vorbel::test {
namespace {

// Runs openssl with the arguments, its output into the log; throws with the log when it fails.
void RunOpenssl(const std::vector<std::string>& arguments, const std::string& log) {
  std::vector<std::string> words{"openssl"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // The pointers lead into the strings of words, so words must neither grow nor go away before the
  // spawn.
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is empty, so a command that reads it meets the end of the file instead of
  // waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Must follow the opening of descriptor 1, so that error messages land in the log too.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // Checked from left to right: there is a child to wait for only if the spawn worked, and an exit
  // code only if the child was not ended by a signal.
  if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::ostringstream text;
    text << std::ifstream(log).rdbuf();
    throw std::runtime_error("openssl " + arguments.front() + " failed: " + text.str());
  }
}

const std::vector<std::string> kNewKey{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                       "-nodes"};

}  // namespace

TTestCertificates::TTestCertificates() {
  MakeCa("ca", "/CN=Vorbel test CA");
  // Has its own key, so nothing issued below verifies against it.
  MakeCa("other-ca", "/CN=Vorbel unrelated CA");
  MakeIssued("server", "/CN=localhost",
             "subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n");
  MakeIssued("other-host", "/CN=device.example",
             "subjectAltName=DNS:device.example,IP:10.0.0.1\nextendedKeyUsage=serverAuth\n");
  MakeIssued("client", "/CN=vorbel client", "extendedKeyUsage=clientAuth\n");
  // Valid until a day before it was made.
  MakeIssued("expired", "/CN=localhost",
             "subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n", -1);
  RunOpenssl({"pkey", "-in", ClientKey(), "-aes256", "-passout", "pass:vorbel", "-out",
              EncryptedClientKey()},
             FFolder.File("openssl.log"));
}

std::string TTestCertificates::Write(const std::string& name, const std::string& contents) const {
  const std::string path = FFolder.File(name);
  // The temporary stream closes at the end of the statement, so the contents are in the file
  // before the path is returned. An existing file of that name is replaced.
  std::ofstream(path, std::ios::binary) << contents;
  return path;
}

// With -x509, req makes the key and the self-signed certificate in one command, so a CA needs no
// request file.
void TTestCertificates::MakeCa(const std::string& name, const std::string& subject) {
  std::vector<std::string> arguments{"req", "-x509"};
  arguments.insert(arguments.end(), kNewKey.begin(), kNewKey.end());
  arguments.insert(arguments.end(),
                   {"-keyout", FFolder.File(name + ".key"), "-out", FFolder.File(name + ".pem"),
                    "-days", "30", "-subj", subject, "-addext", "basicConstraints=critical,CA:TRUE",
                    "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
  RunOpenssl(arguments, FFolder.File("openssl.log"));
}

// Issued by the first CA.
void TTestCertificates::MakeIssued(const std::string& name, const std::string& subject,
                                   const std::string& extensions, int days) {
  // Two steps: req writes a key and a signing request, then x509 signs the request with the CA's
  // key.
  const std::string request = FFolder.File(name + ".csr");
  const std::string extensionFile = FFolder.File(name + ".ext");
  std::ofstream(extensionFile) << "basicConstraints=CA:FALSE\n" << extensions;
  std::vector<std::string> arguments{"req"};
  arguments.insert(arguments.end(), kNewKey.begin(), kNewKey.end());
  arguments.insert(arguments.end(),
                   {"-keyout", FFolder.File(name + ".key"), "-out", request, "-subj", subject});
  RunOpenssl(arguments, FFolder.File("openssl.log"));
  // The extensions are given here because the request carries none of them. The serial number
  // rises with each certificate: server gets 1, other-host 2, client 3 and expired 4.
  RunOpenssl({"x509", "-req", "-in", request, "-CA", Ca(), "-CAkey", FFolder.File("ca.key"),
              "-set_serial", std::to_string(FSerial++), "-days", std::to_string(days), "-extfile",
              extensionFile, "-out", FFolder.File(name + ".pem")},
             FFolder.File("openssl.log"));
}

const TTestCertificates& TestCertificates() {
  // If the constructor throws, the static stays unmade and the next call tries again from the
  // start.
  static const TTestCertificates certificates;
  return certificates;
}

}  // namespace vorbel::test
