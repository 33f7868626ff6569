// The physical limit of the TCP comparison: a bare ping-pong over the loopback with the frame
// sizes of the read that the tools make (a 12-byte request, a 29-byte answer of 10 registers),
// with no protocol work on either side: blocking send and recv, Nagle off, as the libmodbus
// loop does its I/O. Every tool's exchange costs at least this.
//
// Usage: vorbel_compare_tcp_ping_pong serve
//          listens on a free port of 127.0.0.1, prints "READY <port>", answers every 12 bytes
//          with 29 until the client closes, then waits for the next client
//        vorbel_compare_tcp_ping_pong HOST PORT EXCHANGES
//          prints "RESULT <exchanges> <seconds> <median ns> <99th percentile ns>"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kRequest = 12;  // MBAP header 7 + function, address, count 5
constexpr std::size_t kAnswer = 29;   // MBAP header 7 + function, byte count 2 + 10 registers 20

// All of size, or false when the peer closed or failed.
bool ReceiveAll(int fd, std::uint8_t* into, std::size_t size) {
  while (size > 0) {
    const ssize_t count = ::recv(fd, into, size, 0);
    if (count <= 0) return false;
    into += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

void NoDelay(int fd) {
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int Serve() {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener, 4) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("listen");
    return EXIT_FAILURE;
  }
  std::printf("READY %u\n", ntohs(address.sin_port));
  std::fflush(stdout);
  std::array<std::uint8_t, kRequest> request{};
  const std::array<std::uint8_t, kAnswer> answer{};
  for (;;) {
    const int client = ::accept(listener, nullptr, nullptr);
    if (client < 0) continue;
    NoDelay(client);
    while (ReceiveAll(client, request.data(), request.size()) &&
           ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(answer.size())) {
    }
    ::close(client);
  }
}

int Ping(const char* host, int port, long count) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (fd < 0 || ::inet_pton(AF_INET, host, &address.sin_addr) != 1 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::perror("connect");
    return EXIT_FAILURE;
  }
  NoDelay(fd);
  using TClock = std::chrono::steady_clock;
  const auto nanoseconds = [](TClock::duration d) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  };
  const std::array<std::uint8_t, kRequest> request{};
  std::array<std::uint8_t, kAnswer> answer{};
  std::vector<std::int64_t> times(static_cast<std::size_t>(count));
  const TClock::time_point start = TClock::now();
  for (std::int64_t& time : times) {
    const TClock::time_point sent = TClock::now();
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size()) ||
        !ReceiveAll(fd, answer.data(), answer.size())) {
      std::fprintf(stderr, "the server closed the connection\n");
      return EXIT_FAILURE;
    }
    time = nanoseconds(TClock::now() - sent);
  }
  const double seconds = static_cast<double>(nanoseconds(TClock::now() - start)) / 1e9;
  std::sort(times.begin(), times.end());
  const std::size_t last = times.size() - 1;
  std::printf("RESULT %ld %.6f %lld %lld\n", count, seconds,
              static_cast<long long>(times[last * 50 / 100]),
              static_cast<long long>(times[last * 99 / 100]));
  ::close(fd);
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "serve") return Serve();
  const long count = argc == 4 ? std::atol(argv[3]) : 0;
  if (count < 1) {
    std::fprintf(stderr, "usage: %s serve | HOST PORT EXCHANGES (at least 1)\n", argv[0]);
    return 2;
  }
  return Ping(argv[1], std::atoi(argv[2]), count);
}
