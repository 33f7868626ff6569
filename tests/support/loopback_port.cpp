#include "support/loopback_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace vorbel::test {

TRefusingPort::TRefusingPort() {
  FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (FSocket < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t size = sizeof address;
  auto* generic = reinterpret_cast<sockaddr*>(&address);
  if (::bind(FSocket, generic, size) != 0 || ::getsockname(FSocket, generic, &size) != 0) {
    // Taken before close(), which may overwrite errno; the destructor does not run when the
    // constructor throws, so the socket is closed here.
    const std::string reason = std::strerror(errno);
    ::close(FSocket);
    throw std::runtime_error("bind 127.0.0.1: " + reason);
  }
  FPort = ntohs(address.sin_port);
}

TRefusingPort::~TRefusingPort() {
  ::close(FSocket);
}

}  // namespace vorbel::test
