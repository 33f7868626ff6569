// The client side of Modbus/TCP Security with OpenSSL: TLS 1.2 or later over a connected,
// non-blocking TCP descriptor, stepped by the event loop.
//
// Trust: the server's certificate must chain to a certificate of the CA file that the operator
// names, and to nothing else, since a device's CA is rarely one of the system's. Without a CA
// file the system's default trust store stands in, for a server with a public certificate. The
// certificate must name the host as it was typed: a host name (which also goes out as SNI) or an
// IP address (no SNI, which takes names only).
//
// The session reads and writes the descriptor through a socket BIO of its own that sends with
// MSG_NOSIGNAL: OpenSSL's own would raise SIGPIPE on a connection that the server has reset.
// Renegotiation is refused, so that a write waits only for the descriptor to be writable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "links/socket.h"

struct ssl_ctx_st;
struct ssl_st;

namespace vorbel {

// Why a session did not come up, with the TLS library's words (or the system's) as detail.
struct TTlsError {
  TTlsFailure Failure = TTlsFailure::tfHandshake;
  std::string Detail;
};

// The files of one connection attempt, read and checked: the CA's certificates and the client's
// own certificate and key, which must belong together.
class TTlsContext {
 public:
  // Nothing, with the error (tfFiles), when a file cannot be read or used.
  static std::unique_ptr<TTlsContext> Load(const TTlsSettings& settings, TTlsError& error);
  ~TTlsContext();
  TTlsContext(const TTlsContext&) = delete;
  TTlsContext& operator=(const TTlsContext&) = delete;

 private:
  friend class TTlsSession;
  explicit TTlsContext(ssl_ctx_st* context) : FContext(context) {}
  ssl_ctx_st* FContext;
};

// The descriptor under a session, as the session's BIO sees it.
struct TTlsBioSocket {
  int Fd = -1;
  bool Ended = false;  // the server closed its side
};

class TTlsSession {
 public:
  enum class TProgress : std::uint8_t { tpDone, tpWantRead, tpWantWrite, tpFailed };

  // For the server reached as host (a name or an IP literal without brackets) over fd, which
  // stays the caller's to close.
  TTlsSession(const TTlsContext& context, const std::string& host, int fd);
  // Sends nothing: the connection is closed abortively, as a plain one is.
  ~TTlsSession();
  TTlsSession(const TTlsSession&) = delete;
  TTlsSession& operator=(const TTlsSession&) = delete;

  // One step of the handshake, taken when the descriptor is as the step before wanted it.
  TProgress Handshake();
  // Why the handshake failed, after tpFailed.
  const TTlsError& Error() const { return FError; }

  // As recv and send on a non-blocking socket: the count of bytes, 0 at the session's end
  // (read), or -1 with errno EAGAIN while the descriptor is not ready, another errno when the
  // session failed. A read returns the bytes of one record at a time: read until EAGAIN.
  std::ptrdiff_t Read(std::uint8_t* into, std::size_t size);
  std::ptrdiff_t Write(const std::uint8_t* bytes, std::size_t size);
  // The last read stopped until the descriptor is writable (a TLS 1.3 key update to answer).
  bool ReadWantsWrite() const { return FReadWantsWrite; }
  // A TLS 1.3 server judges the client's certificate after the client's handshake has ended: its
  // refusal is a fatal alert that comes before any data. That alert, when the session ended so.
  std::optional<TTlsError> Refusal() const;

 private:
  TTlsError FailureOf(int sslError, int systemError) const;

  ssl_st* FSsl = nullptr;
  TTlsBioSocket FSocket;
  TTlsError FError;
  bool FReadWantsWrite = false;
  bool FDataSeen = false;
  std::optional<TTlsError> FAlert;  // the fatal alert that ended the session before any data
};

}  // namespace vorbel
