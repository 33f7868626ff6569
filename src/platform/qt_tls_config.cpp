#include "platform/qt_tls_config.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSsl>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <optional>

#include "links/tls_files.h"

namespace vorbel {

namespace {

// The file's contents, or nothing with the problem set: a file that cannot be read says why in
// the system's words ("No such file or directory").
std::optional<QByteArray> ReadWhole(TTlsFileRole role, const std::string& name,
                                    std::string& problem) {
  QFile file(QString::fromStdString(name));
  if (!file.open(QIODevice::ReadOnly)) {
    problem = TlsFileProblem(role, name, file.errorString().toStdString());
    return std::nullopt;
  }
  return file.readAll();
}

// Every PEM certificate of the file, in its order; none with the problem set.
QList<QSslCertificate> ReadCertificates(TTlsFileRole role, const std::string& name,
                                        std::string& problem) {
  const std::optional<QByteArray> contents = ReadWhole(role, name, problem);
  if (!contents) return {};
  QList<QSslCertificate> certificates = QSslCertificate::fromData(*contents, QSsl::Pem);
  if (certificates.isEmpty()) problem = TlsFileProblem(role, name, "no PEM certificate in it");
  return certificates;
}

const char* AlgorithmName(QSsl::KeyAlgorithm algorithm) {
  switch (algorithm) {
    case QSsl::Rsa:
      return "RSA";
    case QSsl::Dsa:
      return "DSA";
    case QSsl::Ec:
      return "EC";
    default:
      return "unknown";
  }
}

// Qt takes a PKCS#8 key for whichever kind it is told, and the TLS library would find out only
// when it uses the key: the kind is the certificate's. A key under a pass phrase reads as none,
// since no pass phrase is given; its PEM header tells it ("ENCRYPTED PRIVATE KEY", or
// "Proc-Type: 4,ENCRYPTED").
QSslKey ReadPrivateKey(const std::string& name, QSsl::KeyAlgorithm algorithm,
                       std::string& problem) {
  const std::optional<QByteArray> contents = ReadWhole(TTlsFileRole::frKey, name, problem);
  if (!contents) return {};
  QSslKey key(*contents, algorithm, QSsl::Pem, QSsl::PrivateKey);
  if (!key.isNull()) return key;
  if (contents->contains("ENCRYPTED")) {
    problem = TlsFileProblem(TTlsFileRole::frKey, name, kTlsEncryptedKeyReason);
  } else {
    problem = TlsFileProblem(TTlsFileRole::frKey, name,
                             std::string("no PEM private key of the certificate's kind (") +
                                 AlgorithmName(algorithm) + ") in it");
  }
  return key;
}

}  // namespace

TTlsConfiguration TlsConfiguration(const TTlsSettings& settings) {
  TTlsConfiguration result{QSslConfiguration::defaultConfiguration(), {}};
  QSslConfiguration& configuration = result.Configuration;
  std::string& problem = result.Problem;
  configuration.setProtocol(QSsl::TlsV1_2OrLater);
  configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
  // The CA file replaces the system's CAs: a device's own CA is trusted for nothing else.
  if (!settings.CaFile.empty()) {
    const QList<QSslCertificate> authorities =
        ReadCertificates(TTlsFileRole::frCa, settings.CaFile, problem);
    if (!problem.empty()) return result;
    configuration.setCaCertificates(authorities);
  }
  if (std::optional<std::string> pair = TlsPairProblem(settings)) {
    problem = *pair;
    return result;
  }
  if (settings.CertFile.empty()) return result;
  // The client's certificate first, then the intermediate CAs that lead to the server's CA.
  const QList<QSslCertificate> chain =
      ReadCertificates(TTlsFileRole::frCertificate, settings.CertFile, problem);
  if (!problem.empty()) return result;
  const QSslKey key =
      ReadPrivateKey(settings.KeyFile, chain.constFirst().publicKey().algorithm(), problem);
  if (!problem.empty()) return result;
  configuration.setLocalCertificateChain(chain);
  configuration.setPrivateKey(key);
  return result;
}

}  // namespace vorbel
