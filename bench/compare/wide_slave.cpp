// A Modbus TCP slave on libmodbus that holds the whole address range, 65536 holding registers,
// for the window's load figures: a tab of up to 65535 registers polled as many reads, answered
// as fast as libmodbus answers, so that the figures are the window's and not the slave's.
//
// Usage: vorbel_compare_wide_slave [PORT]   (port 0, the default, picks a free port)
// Prints "READY <port>" once it takes requests on 127.0.0.1. Register n holds n XOR 0x5A5A, so
// that neighbouring cells differ. One connection at a time; runs until killed.
#include <modbus.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kRegisterCount = 65536;
constexpr unsigned kPattern = 0x5A5A;

void Serve(modbus_t* ctx, modbus_mapping_t* registers) {
  std::vector<std::uint8_t> request(MODBUS_TCP_MAX_ADU_LENGTH);
  for (;;) {
    const int length = modbus_receive(ctx, request.data());
    if (length < 0) return;  // the connection ended
    if (length > 0 && modbus_reply(ctx, request.data(), length, registers) < 0) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int port = argc > 1 ? std::atoi(argv[1]) : 0;
  modbus_mapping_t* registers = modbus_mapping_new(0, 0, kRegisterCount, 0);
  if (registers == nullptr) return EXIT_FAILURE;
  for (int n = 0; n < kRegisterCount; ++n)
    registers->tab_registers[n] = static_cast<std::uint16_t>(static_cast<unsigned>(n) ^ kPattern);

  modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
  if (ctx == nullptr) return EXIT_FAILURE;
  int listener = modbus_tcp_listen(ctx, 1);
  if (listener < 0) {
    std::fprintf(stderr, "listen: %s\n", modbus_strerror(errno));
    return EXIT_FAILURE;
  }
  sockaddr_in bound{};
  socklen_t size = sizeof bound;
  getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &size);
  std::printf("READY %d\n", ntohs(bound.sin_port));
  std::fflush(stdout);

  for (;;) {
    if (modbus_tcp_accept(ctx, &listener) < 0) continue;
    const int on = 1;
    setsockopt(modbus_get_socket(ctx), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Serve(ctx, registers);
    close(modbus_get_socket(ctx));
  }
}
