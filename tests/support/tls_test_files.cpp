/*
 * Makes two CAs and three certificates signed by the first of them, with one openssl process per
 * step. Files in the temporary folder carry the results from step to step: a configuration leads
 * to a CA, and a request and an extension file lead to a signed certificate. The first CA must
 * therefore exist before anything is signed. A failed step throws and ends the construction.
 */
#include "support/tls_test_files.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace vorbel::test {

namespace {

// Serves as the path to run and as the program's own first argument; posix_spawn does not search
// PATH.
const char* const kOpenssl = "/usr/bin/openssl";

// Runs the openssl command with its output discarded; throws unless it succeeds.
void Openssl(std::vector<std::string> args) {
  // Goes in before the pointers are taken, since an insertion may move the strings. The subcommand
  // is args[1] from here on, which the error message relies on.
  args.insert(args.begin(), kOpenssl);
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int started = ::posix_spawn(&pid, kOpenssl, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // A failed start, a death by signal and a non-zero exit code all count as failure; waitpid is
  // reached only when a child exists.
  if (started != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    throw std::runtime_error("openssl " + args[1] + " failed for the TLS test files");
}

// EC keys: made at once, where RSA keys take a good part of a second each.
const std::vector<std::string> kNewKey = {"-newkey", "ec", "-pkeyopt",
                                          "ec_paramgen_curve:prime256v1", "-nodes"};

// Takes head by value, so the caller's list, such as the shared kNewKey, stays as it was.
std::vector<std::string> Joined(std::vector<std::string> head,
                                const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

}  // namespace

TTlsTestFiles::TTlsTestFiles() {
  MakeCa("ca", "Vorbel test CA");
  MakeCa("other-ca", "Vorbel other CA");
  MakeSigned("server", "127.0.0.1",
             "subjectAltName = IP:127.0.0.1, DNS:localhost\nextendedKeyUsage = serverAuth\n");
  MakeSigned("misnamed", "plc.example",
             "subjectAltName = DNS:plc.example\nextendedKeyUsage = serverAuth\n");
  MakeSigned("client", "Vorbel test client", "extendedKeyUsage = clientAuth\n");
}

std::string TTlsTestFiles::Write(const std::string& name, const std::string& contents) const {
  const std::string path = FFolder.File(name);
  // The stream is a temporary that closes with this statement, so openssl can read the whole file
  // as soon as the path is returned.
  std::ofstream(path, std::ios::binary) << contents;
  return path;
}

// The configuration gives the CA its extensions without the system's openssl.cnf.
void TTlsTestFiles::MakeCa(const std::string& name, const std::string& commonName) {
  // With "prompt = no" openssl takes the subject from the dn section instead of asking for it. The
  // x509_extensions entry names the ca section, whose settings mark the certificate as one that
  // may sign others.
  const std::string config = Write(name + ".cnf",
                                   "[req]\ndistinguished_name = dn\nprompt = no\n"
                                   "x509_extensions = ca\n[dn]\nCN = " +
                                       commonName +
                                       "\n[ca]\nbasicConstraints = critical, CA:TRUE\n"
                                       "keyUsage = critical, keyCertSign, cRLSign\n"
                                       "subjectKeyIdentifier = hash\n");
  Openssl(Joined({"req", "-x509", "-config", config},
                 Joined(kNewKey, {"-keyout", FFolder.File(name + ".key"), "-out",
                                  FFolder.File(name + ".pem"), "-days", "2"})));
}

void TTlsTestFiles::MakeSigned(const std::string& name, const std::string& commonName,
                               const std::string& extensions) {
  const std::string request = FFolder.File(name + ".csr");
  // The request brings only the subject and the public key; the key file written beside it is the
  // one a peer later uses with the certificate.
  Openssl(Joined({"req", "-new", "-subj", "/CN=" + commonName},
                 Joined(kNewKey, {"-keyout", FFolder.File(name + ".key"), "-out", request})));
  // The common line ends with a line break, so the caller's extensions start on a line of their
  // own.
  const std::string extensionFile =
      Write(name + ".ext", "basicConstraints = CA:FALSE\n" + extensions);
  // The serial number is raised before use, so no two certificates signed for this object share
  // one.
  Openssl({"x509", "-req", "-in", request, "-CA", CaFile(), "-CAkey", FFolder.File("ca.key"),
           "-set_serial", std::to_string(++FSerial), "-days", "2", "-extfile", extensionFile,
           "-out", FFolder.File(name + ".pem")});
}

}  // namespace vorbel::test
