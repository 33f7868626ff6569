#include "posix/posix_socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "links/connect_failure.h"
#include "links/unit_link_address.h"

namespace vorbel {
namespace {

TConnectFailure FailureOf(int error) {
  switch (error) {
    case ECONNREFUSED:
      return TConnectFailure::cfRefused;
    case ENETUNREACH:
    case EHOSTUNREACH:
      return TConnectFailure::cfUnreachable;
    case ETIMEDOUT:
      return TConnectFailure::cfTimedOut;
    default:
      return TConnectFailure::cfOther;
  }
}

// The largest datagram UDP carries; a Modbus frame takes at most 260 bytes of it.
constexpr std::size_t kLargestDatagram = 65535;

bool WouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

}  // namespace

TPosixSocket::TPosixSocket(TPosixLoop& loop) : FLoop(loop) {}

TPosixSocket::~TPosixSocket() {
  FEvents = nullptr;
  Release();
}

void TPosixSocket::SetEvents(ISocketEvents* events) {
  FEvents = events;
}

void TPosixSocket::SetTls(std::optional<TTlsSettings> tls) {
  FTls = std::move(tls);
}

void TPosixSocket::SetTransport(TSocketTransport transport) {
  if (transport == FTransport) return;
  Close();
  FTransport = transport;
}

void TPosixSocket::Connect(const std::string& host, const std::string& port) {
  Close();
  const TSocketTarget target = SocketTarget(host, port);
  if (!target.Refusal.empty()) {
    if (FEvents) FEvents->WSocketStartFailed(target.Refusal);
    return;
  }
  if (!LoadTls(target.Host)) return;
  const std::string failure = Resolve(std::string(target.Host), target.Port);
  if (!failure.empty()) {
    if (FEvents) FEvents->WSocketStartFailed(failure);
    return;
  }
  FState = TState::stConnecting;
  if (StartNextAttempt()) return;
  // The outcome comes from the loop, as it does when the kernel takes its time.
  FState = TState::stIdle;
  FLoop.Post([this, attempt = FAttempt, current = *FAttempt] {
    if (*attempt == current && FEvents) FEvents->WSocketConnectFailed(FailureOf(FConnectError));
  });
}

// The files are read at every attempt, so that a file mended since the last one is taken. Files
// that cannot be used are reported from the loop, as a refused connect is.
bool TPosixSocket::LoadTls(std::string_view host) {
  FTlsContext.reset();
  if (!FTls || FTransport == TSocketTransport::stDatagram) return true;
  TTlsError error;
  FTlsContext = TTlsContext::Load(*FTls, error);
  FTlsHost = host;
  if (FTlsContext) return true;
  FLoop.Post([this, attempt = FAttempt, current = *FAttempt, error] {
    if (*attempt == current && FEvents) FEvents->WSocketTlsFailed(error.Failure, error.Detail);
  });
  return false;
}

// The resolver's own words for what it could not do; a name that it does not know is told in the
// operator's words, as the window's socket tells it.
std::string TPosixSocket::Resolve(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = FTransport == TSocketTransport::stDatagram ? SOCK_DGRAM : SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int status = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (status != 0) {
    if (status == EAI_NONAME || status == EAI_NODATA || status == EAI_FAIL)
      return HostNotFoundText();
    if (status == EAI_SYSTEM) return std::strerror(errno);
    return ::gai_strerror(status);
  }
  FAddresses.clear();
  FNextAddress = 0;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_addrlen > sizeof(sockaddr_storage)) continue;
    TAddress address;
    std::memcpy(&address.Address, entry->ai_addr, entry->ai_addrlen);
    address.Length = entry->ai_addrlen;
    address.Family = entry->ai_family;
    FAddresses.push_back(address);
  }
  ::freeaddrinfo(found);
  return FAddresses.empty() ? HostNotFoundText() : std::string();
}

// A stream's connect completes when the descriptor turns writable; a datagram socket's stands at
// once, and is reported from the loop, as the stream's is.
bool TPosixSocket::StartNextAttempt() {
  const bool datagram = FTransport == TSocketTransport::stDatagram;
  while (FNextAddress < FAddresses.size()) {
    const TAddress& address = FAddresses[FNextAddress++];
    const int fd = ::socket(
        address.Family, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    if (!datagram) {
      const int on = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    const int result =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address.Address), address.Length);
    if (result != 0 && errno != EINPROGRESS) {
      FConnectError = errno;
      ::close(fd);
      continue;
    }
    FFd = fd;
    if (datagram) {
      FLoop.Post([this, attempt = FAttempt, current = *FAttempt] {
        if (*attempt == current) Established();
      });
      return true;
    }
    Watch(EPOLLOUT);
    return true;
  }
  return false;
}

void TPosixSocket::OnReady(std::uint32_t events) {
  if (FState == TState::stConnecting) {
    OnConnectDone();
    return;
  }
  if (FState == TState::stHandshaking) {
    ContinueHandshake();
    return;
  }
  if (FState != TState::stConnected) return;
  const std::uint64_t attempt = *FAttempt;
  const bool writable = (events & EPOLLOUT) != 0;
  if (writable && !FUnsent.empty()) WriteUnsent();
  const bool readable = (events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0 ||
                        (writable && FTlsSession && FTlsSession->ReadWantsWrite());
  if (*FAttempt != attempt || !readable) return;
  if (FTransport == TSocketTransport::stDatagram)
    ReadDatagrams();
  else
    ReadStream();
}

void TPosixSocket::OnConnectDone() {
  int error = 0;
  socklen_t length = sizeof error;
  ::getsockopt(FFd, SOL_SOCKET, SO_ERROR, &error, &length);
  if (error == 0) {
    // Linger on with a zero time-out: closing sends a reset and discards unsent data at once.
    const linger resetOnClose{1, 0};
    ::setsockopt(FFd, SOL_SOCKET, SO_LINGER, &resetOnClose, sizeof resetOnClose);
    if (!FTlsContext) {
      Established();
      return;
    }
    FState = TState::stHandshaking;
    FTlsSession = std::make_unique<TTlsSession>(*FTlsContext, FTlsHost, FFd);
    ContinueHandshake();
    return;
  }
  FConnectError = error;
  FLoop.Unwatch(FFd);
  ::close(FFd);
  FFd = -1;
  if (StartNextAttempt()) return;
  FState = TState::stIdle;
  if (FEvents) FEvents->WSocketConnectFailed(FailureOf(FConnectError));
}

// Each step waits for what the session asked for; a failed handshake ends the attempt.
void TPosixSocket::ContinueHandshake() {
  switch (FTlsSession->Handshake()) {
    case TTlsSession::TProgress::tpDone:
      Established();
      return;
    case TTlsSession::TProgress::tpWantRead:
      Watch(EPOLLIN);
      return;
    case TTlsSession::TProgress::tpWantWrite:
      Watch(EPOLLOUT);
      return;
    case TTlsSession::TProgress::tpFailed:
      break;
  }
  const TTlsError error = FTlsSession->Error();
  Release();
  if (FEvents) FEvents->WSocketTlsFailed(error.Failure, error.Detail);
}

void TPosixSocket::Established() {
  FState = TState::stConnected;
  Watch(EPOLLIN);
  if (FEvents) FEvents->WSocketSessionConnected();
}

void TPosixSocket::Watch(std::uint32_t events) {
  FLoop.Watch(FFd, events, [this](std::uint32_t ready) { OnReady(ready); });
}

void TPosixSocket::WatchStream() {
  const bool write = !FUnsent.empty() || (FTlsSession && FTlsSession->ReadWantsWrite());
  Watch(write ? EPOLLIN | EPOLLOUT : EPOLLIN);
}

void TPosixSocket::Close() {
  const bool standing = FState == TState::stConnected;
  Release();
  if (standing && FEvents) FEvents->WSocketSessionClosed();
}

void TPosixSocket::Release() {
  ++*FAttempt;
  FState = TState::stIdle;
  FUnsent.clear();
  FTlsSession.reset();
  if (FFd < 0) return;
  FLoop.Unwatch(FFd);
  ::close(FFd);
  FFd = -1;
}

void TPosixSocket::EndSession() {
  const std::optional<TTlsError> refusal = FTlsSession ? FTlsSession->Refusal() : std::nullopt;
  Release();
  if (!FEvents) return;
  if (refusal)
    FEvents->WSocketTlsFailed(refusal->Failure, refusal->Detail);
  else
    FEvents->WSocketSessionClosed();
}

void TPosixSocket::Send(const TBytes& bytes) {
  if (FState != TState::stConnected || bytes.empty()) return;
  if (FTransport == TSocketTransport::stDatagram) {
    // Each send is one datagram; one the network loses is a request that goes unanswered.
    [[maybe_unused]] const ssize_t sent = ::send(FFd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    return;
  }
  if (!FUnsent.empty()) {
    FUnsent.insert(FUnsent.end(), bytes.begin(), bytes.end());
    return;
  }
  std::ptrdiff_t written = WriteSome(bytes.data(), bytes.size());
  // A failed write ends nothing here: the reset shows as a failed read, which ends the session.
  if (written < 0 && !WouldBlock(errno)) return;
  if (written < 0) written = 0;
  if (static_cast<std::size_t>(written) == bytes.size()) return;
  FUnsent.assign(bytes.begin() + written, bytes.end());
  WatchStream();
}

void TPosixSocket::WriteUnsent() {
  const std::ptrdiff_t written = WriteSome(FUnsent.data(), FUnsent.size());
  if (written < 0 && !WouldBlock(errno)) {
    FUnsent.clear();
  } else if (written > 0) {
    FUnsent.erase(FUnsent.begin(), FUnsent.begin() + written);
  }
  if (FUnsent.empty()) WatchStream();
}

// The bytes are read into a buffer that keeps its room from one read to the next; it is taken
// out of the socket while its handler runs, in case the handler's events come back here. A read
// shorter than its chunk took all there was: the loop reports any later bytes, so no read is
// spent on finding the socket empty. A TLS session is read until it wants more of the descriptor:
// records that it has taken off the descriptor are no longer seen by the loop. The peer's close or
// reset ends the session after the bytes that came before it, unless their handler has already
// moved on to another connection.
void TPosixSocket::ReadStream() {
  TBytes received = std::move(FReceived);
  received.clear();
  bool ended = false;
  std::ptrdiff_t count = 0;
  do {
    const std::size_t before = received.size();
    received.resize(before + kReadChunk);
    count = ReadSome(received.data() + before, kReadChunk);
    const int error = errno;
    received.resize(before + static_cast<std::size_t>(count > 0 ? count : 0));
    ended = count == 0 || (count < 0 && !WouldBlock(error));
  } while (count == static_cast<std::ptrdiff_t>(kReadChunk) || (FTlsSession && count > 0));
  const std::uint64_t attempt = *FAttempt;
  if (!received.empty() && FEvents) FEvents->WSocketDataAvailable(received);
  if (FReceived.capacity() < received.capacity()) FReceived = std::move(received);
  if (*FAttempt != attempt) return;
  if (ended)
    EndSession();
  else if (FTlsSession)
    WatchStream();
}

// One data event for each datagram, which is one frame. A datagram refused by the peer's host
// (no one at the port) ends nothing: the request it carried goes unanswered, as a lost one does.
void TPosixSocket::ReadDatagrams() {
  const std::uint64_t attempt = *FAttempt;
  while (*FAttempt == attempt) {
    TBytes datagram = std::move(FReceived);
    datagram.resize(kLargestDatagram);
    const ssize_t count = ::recv(FFd, datagram.data(), datagram.size(), MSG_DONTWAIT);
    const int error = errno;
    datagram.resize(static_cast<std::size_t>(count > 0 ? count : 0));
    if (count < 0 && error != ECONNREFUSED) {
      FReceived = std::move(datagram);
      return;
    }
    if (!datagram.empty() && FEvents) FEvents->WSocketDataAvailable(datagram);
    if (FReceived.capacity() < datagram.capacity()) FReceived = std::move(datagram);
  }
}

std::ptrdiff_t TPosixSocket::ReadSome(std::uint8_t* into, std::size_t size) {
  if (FTlsSession) return FTlsSession->Read(into, size);
  return ::recv(FFd, into, size, 0);
}

std::ptrdiff_t TPosixSocket::WriteSome(const std::uint8_t* bytes, std::size_t size) {
  if (FTlsSession) return FTlsSession->Write(bytes, size);
  return ::send(FFd, bytes, size, MSG_NOSIGNAL);
}

}  // namespace vorbel
