// The client socket as the TCP link sees it: connect, abortive close, send, and the events of the
// connection, all on the main thread, over a TCP stream or UDP datagrams. The Qt front end
// implements it over its sockets; tests use a fake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/unit_types.h"

namespace vorbel {

// How the socket carries the bytes. Each Send of a datagram socket is one datagram, and each
// data event one datagram received; its connection stands as soon as the host is found, and
// ends only by Close.
enum class TSocketTransport : std::uint8_t { stStream, stDatagram };

// Why an attempt that had started ended without a connection.
enum class TConnectFailure : std::uint8_t {
  cfRefused,      // nobody listens at the port: the host answered with a reset
  cfUnreachable,  // no route to the host or its network
  cfTimedOut,     // the handshake was not answered in time
  cfOther,
};

// Modbus/TCP Security: the stream runs inside TLS 1.2 or later. The server's certificate must
// chain to a certificate of the CA file and name the host it was reached by; the certificate and
// key, both or neither, are the client's own for a server that asks for one. All are PEM files.
struct TTlsSettings {
  std::string CaFile;
  std::string CertFile;
  std::string KeyFile;
  bool operator==(const TTlsSettings&) const = default;
};

// Why a connection that was made did not become a TLS session.
enum class TTlsFailure : std::uint8_t {
  tfFiles,        // the CA file, the certificate or the key cannot be read or used
  tfCertificate,  // the server's certificate was refused: not from the CA, expired, another name
  tfHandshake,    // the handshake failed otherwise: no common protocol, the server hung up
};

// What the socket reports. Every event is delivered on the main thread.
class ISocketEvents {
 public:
  virtual ~ISocketEvents() = default;
  // The handshake has completed (with TLS: the TLS handshake too): the connection stands.
  virtual void WSocketSessionConnected() = 0;
  // An attempt that had started ended without a connection: refused, unreachable, or the
  // handshake timed out. No closed event follows.
  virtual void WSocketConnectFailed(TConnectFailure failure) = 0;
  // TLS did not come up: the files could not be used (possibly reported before Connect returns),
  // or the handshake over the connection made failed. detail is the TLS library's own words
  // ("unable to get local issuer certificate"), possibly empty. No closed event follows. A TLS
  // 1.3 server judges the client's certificate after the client's handshake, so its refusal may
  // follow the connected event; a socket that is handed the server's alert reports it here, one
  // that is not (Qt's) reports the session closed.
  virtual void WSocketTlsFailed(TTlsFailure failure, const std::string& detail) = 0;
  // The attempt could not be started at all: no host, a port text that is no port, a host name
  // that does not resolve. The text is the socket layer's own, for the operator. May be
  // reported before Connect returns.
  virtual void WSocketStartFailed(const std::string& errorText) = 0;
  // A standing connection has ended: the peer closed or reset it, or Close was called.
  virtual void WSocketSessionClosed() = 0;
  // Bytes have arrived, in stream order: all that the socket held at this moment, or a slice of
  // it when a burst is larger than the socket hands on at once; the rest follows in later events.
  virtual void WSocketDataAvailable(const TBytes& data) = 0;
};

class ISocket {
 public:
  virtual ~ISocket() = default;
  // Where the events go; nullptr stops them.
  virtual void SetEvents(ISocketEvents* events) = 0;
  // The transport of the connections started from now on; a stream until told otherwise.
  virtual void SetTransport(TSocketTransport transport) = 0;
  // TLS over the stream connections started from now on, or plain TCP for nullopt (the default).
  // Datagram connections are never secured.
  virtual void SetTls(std::optional<TTlsSettings> tls) = 0;
  // Starts connecting to host (a host name, an IPv4 address, or an IPv6 address in square
  // brackets such as "[::1]") at the port given as text. The outcome comes as an event.
  virtual void Connect(const std::string& host, const std::string& port) = 0;
  // Resets a standing connection at once, discarding unsent data, or abandons an attempt under
  // way. Closing a standing connection reports WSocketSessionClosed before Close returns; an
  // abandoned attempt reports nothing.
  virtual void Close() = 0;
  // Writes the bytes in one piece. Bytes offered while no connection stands are dropped.
  virtual void Send(const TBytes& bytes) = 0;
};

}  // namespace vorbel
