// The host link's socket over POSIX sockets on the POSIX loop: a TCP stream, unbuffered (Nagle
// off, a close that resets the connection at once), or UDP datagrams; every event delivered on
// the loop's thread.
//
// Host names are resolved with a blocking getaddrinfo inside Connect: the command line, the one
// user of this socket, has nothing else to do while its link opens, and an address typed as
// numbers is taken without any query. The connect itself does not block; each address of the
// name is tried in turn until one accepts.
//
// The bytes of a stream pass through ReadSome and WriteSome alone, so that TLS (Modbus/TCP
// Security, tls_session.h) fits between the connected descriptor and the link: the files are read
// when Connect starts, the handshake runs between the TCP connect and WSocketSessionConnected, and
// those two calls go through the TLS session. A TLS 1.3 server refuses a client's certificate
// only after the client's handshake has ended: a fatal alert before any data is reported as the
// failed handshake that it is, in place of the closed event.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "links/socket.h"
#include "posix/posix_loop.h"
#include "posix/tls_session.h"

namespace vorbel {

class TPosixSocket final : public ISocket {
 public:
  explicit TPosixSocket(TPosixLoop& loop);
  ~TPosixSocket() override;
  TPosixSocket(const TPosixSocket&) = delete;
  TPosixSocket& operator=(const TPosixSocket&) = delete;

  void SetEvents(ISocketEvents* events) override;
  void SetTransport(TSocketTransport transport) override;
  void SetTls(std::optional<TTlsSettings> tls) override;
  void Connect(const std::string& host, const std::string& port) override;
  void Close() override;
  void Send(const TBytes& bytes) override;

 private:
  struct TAddress {
    sockaddr_storage Address{};
    socklen_t Length = 0;
    int Family = 0;
  };
  enum class TState : std::uint8_t { stIdle, stConnecting, stHandshaking, stConnected };

  // The text of a failed resolution for the operator, or empty with the addresses found.
  std::string Resolve(const std::string& host, std::uint16_t port);
  // The TLS files of a stream attempt, when TLS is on; false when they cannot be used.
  bool LoadTls(std::string_view host);
  // Starts a connect to the next address; false when none is left or none could be started.
  bool StartNextAttempt();
  void OnReady(std::uint32_t events);
  void OnConnectDone();
  void ContinueHandshake();
  void Established();
  // The descriptor watched for the events, all handled by OnReady.
  void Watch(std::uint32_t events);
  void ReadStream();
  void ReadDatagrams();
  void WriteUnsent();
  // Readable always; writable while bytes wait to be written or the TLS session must write.
  void WatchStream();
  // The descriptor closed without any event.
  void Release();
  // A standing connection ended: released, and the closed event (or a TLS server's refusal).
  void EndSession();
  std::ptrdiff_t ReadSome(std::uint8_t* into, std::size_t size);
  std::ptrdiff_t WriteSome(const std::uint8_t* bytes, std::size_t size);

  // A read takes at most this much; a fuller read is followed by another.
  static constexpr std::size_t kReadChunk = 4096;

  TPosixLoop& FLoop;
  ISocketEvents* FEvents = nullptr;
  TSocketTransport FTransport = TSocketTransport::stStream;
  std::optional<TTlsSettings> FTls;
  // The files read for the attempt under way, the host its server must be, and the session.
  std::unique_ptr<TTlsContext> FTlsContext;
  std::string FTlsHost;
  std::unique_ptr<TTlsSession> FTlsSession;
  TState FState = TState::stIdle;
  int FFd = -1;
  std::vector<TAddress> FAddresses;
  std::size_t FNextAddress = 0;
  // The error of the latest address tried, which tells why the attempt failed when it was the last.
  int FConnectError = 0;
  // Keeps its room from one read to the next.
  TBytes FReceived;
  // What the kernel did not take at once, written when the socket is writable again.
  TBytes FUnsent;
  // Posted events (a datagram socket's connection) check that the socket and its attempt live.
  std::shared_ptr<std::uint64_t> FAttempt = std::make_shared<std::uint64_t>(0);
};

}  // namespace vorbel
