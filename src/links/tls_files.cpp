/*
 * Words the problems of TLS files for the operator, naming the file's role and path, and checks
 * from the settings alone, without opening a file, that certificate and key come together.
 */
#include "links/tls_files.h"

namespace vorbel {

namespace {

const char* RoleName(TTlsFileRole role) {
  switch (role) {
    case TTlsFileRole::frCa:
      return "CA file";
    case TTlsFileRole::frCertificate:
      return "certificate file";
    case TTlsFileRole::frKey:
      // Leaves the switch for the last return, so that every path yields a name.
      break;
  }
  return "key file";
}

}  // namespace

std::string TlsFileProblem(TTlsFileRole role, const std::string& path, const std::string& reason) {
  return std::string(RoleName(role)) + " " + path + ": " + (reason.empty() ? "unusable" : reason);
}

std::optional<std::string> TlsPairProblem(const TTlsSettings& settings) {
  // Equal emptiness covers both cases that pass, two paths or none; beyond it exactly one path is
  // set.
  if (settings.CertFile.empty() == settings.KeyFile.empty()) return std::nullopt;
  if (settings.CertFile.empty())
    return std::string(RoleName(TTlsFileRole::frKey)) + " " + settings.KeyFile +
           " without its certificate";
  return std::string(RoleName(TTlsFileRole::frCertificate)) + " " + settings.CertFile +
         " without its key";
}

}  // namespace vorbel
