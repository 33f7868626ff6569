#include "posix/tls_session.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "links/tls_files.h"

namespace vorbel {
namespace {

bool WouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// The reason of the first error on the library's queue, the one at the root; the queue is
// emptied, so that the next call's outcome is not read from this one's.
std::string TakeLibraryReason() {
  std::string reason;
  while (const unsigned long code = ERR_get_error()) {
    const char* text = ERR_reason_error_string(code);
    if (reason.empty() && text != nullptr) reason = text;
  }
  return reason;
}

// A file that cannot be opened is told with the system's words ("No such file or directory"),
// which are plainer than the library's.
std::string UnreadableReason(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return std::strerror(errno);
  std::fclose(file);
  return {};
}

// An encrypted key is refused rather than its pass phrase asked for on the terminal, which
// OpenSSL would do; asked tells that it was wanted.
int NoPassword(char*, int, int, void* asked) {
  *static_cast<bool*>(asked) = true;
  return 0;
}

bool IsIpLiteral(const std::string& host) {
  unsigned char address[sizeof(in6_addr)];
  return ::inet_pton(AF_INET, host.c_str(), address) == 1 ||
         ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// The socket BIO: recv and send on the descriptor, send without SIGPIPE.
TTlsBioSocket& SocketOf(BIO* bio) {
  return *static_cast<TTlsBioSocket*>(BIO_get_data(bio));
}

int BioWrite(BIO* bio, const char* data, int size) {
  BIO_clear_retry_flags(bio);
  const ssize_t sent = ::send(SocketOf(bio).Fd, data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
  if (sent < 0 && WouldBlock(errno)) BIO_set_retry_write(bio);
  return static_cast<int>(sent);
}

int BioRead(BIO* bio, char* into, int size) {
  BIO_clear_retry_flags(bio);
  TTlsBioSocket& socket = SocketOf(bio);
  const ssize_t count = ::recv(socket.Fd, into, static_cast<std::size_t>(size), 0);
  if (count == 0) socket.Ended = true;
  if (count < 0 && WouldBlock(errno)) BIO_set_retry_read(bio);
  return static_cast<int>(count);
}

// The end of the stream is asked for so that a server hanging up mid-record is told as such.
long BioControl(BIO* bio, int command, long, void*) {
  if (command == BIO_CTRL_FLUSH) return 1;
  if (command == BIO_CTRL_EOF) return SocketOf(bio).Ended ? 1 : 0;
  return 0;
}

// One method for the process, never freed.
const BIO_METHOD* SocketMethod() {
  static BIO_METHOD* const method = [] {
    BIO_METHOD* created = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "vorbel socket");
    BIO_meth_set_write(created, BioWrite);
    BIO_meth_set_read(created, BioRead);
    BIO_meth_set_ctrl(created, BioControl);
    return created;
  }();
  return method;
}

// The files of a context, each with the words of what went wrong.
bool LoadFiles(SSL_CTX* context, const TTlsSettings& settings, std::string& detail) {
  using enum TTlsFileRole;
  const auto fail = [&](TTlsFileRole role, const std::string& path, const std::string& reason) {
    detail = TlsFileProblem(role, path, reason);
    return false;
  };
  if (settings.CaFile.empty()) {
    if (SSL_CTX_set_default_verify_paths(context) != 1)
      return fail(frCa, "(system default)", TakeLibraryReason());
  } else {
    if (std::string reason = UnreadableReason(settings.CaFile); !reason.empty())
      return fail(frCa, settings.CaFile, reason);
    if (SSL_CTX_load_verify_file(context, settings.CaFile.c_str()) != 1)
      return fail(frCa, settings.CaFile, TakeLibraryReason());
  }
  if (std::optional<std::string> problem = TlsPairProblem(settings)) {
    detail = *problem;
    return false;
  }
  if (settings.CertFile.empty()) return true;
  if (std::string reason = UnreadableReason(settings.CertFile); !reason.empty())
    return fail(frCertificate, settings.CertFile, reason);
  if (SSL_CTX_use_certificate_chain_file(context, settings.CertFile.c_str()) != 1)
    return fail(frCertificate, settings.CertFile, TakeLibraryReason());
  if (std::string reason = UnreadableReason(settings.KeyFile); !reason.empty())
    return fail(frKey, settings.KeyFile, reason);
  bool asked = false;
  SSL_CTX_set_default_passwd_cb(context, NoPassword);
  SSL_CTX_set_default_passwd_cb_userdata(context, &asked);
  const bool used =
      SSL_CTX_use_PrivateKey_file(context, settings.KeyFile.c_str(), SSL_FILETYPE_PEM) == 1;
  SSL_CTX_set_default_passwd_cb_userdata(context, nullptr);
  if (asked) {
    ERR_clear_error();
    return fail(frKey, settings.KeyFile, kTlsEncryptedKeyReason);
  }
  if (!used || SSL_CTX_check_private_key(context) != 1)
    return fail(frKey, settings.KeyFile, TakeLibraryReason());
  return true;
}

}  // namespace

std::unique_ptr<TTlsContext> TTlsContext::Load(const TTlsSettings& settings, TTlsError& error) {
  ERR_clear_error();
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (context == nullptr) {
    error = {TTlsFailure::tfHandshake, TakeLibraryReason()};
    return nullptr;
  }
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  std::string detail;
  if (!LoadFiles(context, settings, detail)) {
    SSL_CTX_free(context);
    error = {TTlsFailure::tfFiles, detail};
    return nullptr;
  }
  return std::unique_ptr<TTlsContext>(new TTlsContext(context));
}

TTlsContext::~TTlsContext() {
  SSL_CTX_free(FContext);
}

// A session that cannot be set up (out of memory) fails at its first handshake step.
TTlsSession::TTlsSession(const TTlsContext& context, const std::string& host, int fd) {
  FSocket.Fd = fd;
  ERR_clear_error();
  FSsl = SSL_new(context.FContext);
  BIO* bio = BIO_new(SocketMethod());
  if (FSsl == nullptr || bio == nullptr) {
    BIO_free(bio);
    return;
  }
  BIO_set_data(bio, &FSocket);
  BIO_set_init(bio, 1);
  SSL_set_bio(FSsl, bio, bio);
  SSL_set_mode(FSsl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  if (IsIpLiteral(host)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(FSsl), host.c_str());
  } else {
    // SSL_set_tlsext_host_name, without the macro's C cast.
    SSL_ctrl(FSsl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
             const_cast<char*>(host.c_str()));
    SSL_set_hostflags(FSsl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    SSL_set1_host(FSsl, host.c_str());
  }
  SSL_set_connect_state(FSsl);
}

TTlsSession::~TTlsSession() {
  SSL_free(FSsl);
}

TTlsSession::TProgress TTlsSession::Handshake() {
  if (FSsl == nullptr) {
    FError = {TTlsFailure::tfHandshake, TakeLibraryReason()};
    return TProgress::tpFailed;
  }
  ERR_clear_error();
  const int result = SSL_connect(FSsl);
  const int systemError = errno;
  if (result == 1) return TProgress::tpDone;
  const int sslError = SSL_get_error(FSsl, result);
  if (sslError == SSL_ERROR_WANT_READ) return TProgress::tpWantRead;
  if (sslError == SSL_ERROR_WANT_WRITE) return TProgress::tpWantWrite;
  FError = FailureOf(sslError, systemError);
  return TProgress::tpFailed;
}

// A refused certificate is told by the verification's own words ("certificate has expired"),
// which say more than the handshake's "certificate verify failed".
TTlsError TTlsSession::FailureOf(int sslError, int systemError) const {
  const long verified = SSL_get_verify_result(FSsl);
  if (verified != X509_V_OK) {
    ERR_clear_error();
    return {TTlsFailure::tfCertificate, X509_verify_cert_error_string(verified)};
  }
  std::string reason = TakeLibraryReason();
  if (reason.empty() && sslError == SSL_ERROR_SYSCALL && systemError != 0)
    reason = std::strerror(systemError);
  if (reason.empty()) reason = "the server ended the connection";
  return {TTlsFailure::tfHandshake, reason};
}

std::ptrdiff_t TTlsSession::Read(std::uint8_t* into, std::size_t size) {
  FReadWantsWrite = false;
  ERR_clear_error();
  std::size_t count = 0;
  const int result = SSL_read_ex(FSsl, into, size, &count);
  const int systemError = errno;
  if (result == 1) {
    FDataSeen = true;
    return static_cast<std::ptrdiff_t>(count);
  }
  const int sslError = SSL_get_error(FSsl, result);
  switch (sslError) {
    case SSL_ERROR_WANT_READ:
      errno = EAGAIN;
      return -1;
    case SSL_ERROR_WANT_WRITE:
      FReadWantsWrite = true;
      errno = EAGAIN;
      return -1;
    case SSL_ERROR_ZERO_RETURN:  // the server's close_notify
      return 0;
    default:
      break;
  }
  // The library's reasons for an alert received are the alert's number past an offset.
  if (sslError == SSL_ERROR_SSL && !FDataSeen &&
      ERR_GET_REASON(ERR_peek_error()) >= SSL_AD_REASON_OFFSET)
    FAlert = FailureOf(sslError, systemError);
  ERR_clear_error();
  errno = sslError == SSL_ERROR_SYSCALL && systemError != 0 ? systemError : ECONNRESET;
  return -1;
}

// Partial writes put out a record at a time: as many go as the descriptor takes. A record that it
// did not take whole waits in the session; its bytes lead the next write, which the caller keeps
// for it, though perhaps moved and grown.
std::ptrdiff_t TTlsSession::Write(const std::uint8_t* bytes, std::size_t size) {
  std::size_t total = 0;
  while (total < size) {
    ERR_clear_error();
    std::size_t written = 0;
    const int result = SSL_write_ex(FSsl, bytes + total, size - total, &written);
    const int systemError = errno;
    if (result == 1) {
      total += written;
      continue;
    }
    const int sslError = SSL_get_error(FSsl, result);
    ERR_clear_error();
    if (total > 0) break;
    if (sslError == SSL_ERROR_WANT_WRITE || sslError == SSL_ERROR_WANT_READ) {
      errno = EAGAIN;
    } else {
      errno = sslError == SSL_ERROR_SYSCALL && systemError != 0 ? systemError : EPIPE;
    }
    return -1;
  }
  return static_cast<std::ptrdiff_t>(total);
}

std::optional<TTlsError> TTlsSession::Refusal() const {
  return FAlert;
}

}  // namespace vorbel
