// A Modbus TCP slave on libmodbus that holds the whole address range, 65536 holding registers,
// for the window's load figures: a tab of up to 65535 registers polled as many reads, answered
// as fast as libmodbus answers, so that the figures are the window's and not the slave's.
//
// Usage: vorbel_compare_wide_slave [PORT]   (port 0, the default, picks a free port)
// Prints "READY <port>" once it takes requests on 127.0.0.1. Register n holds n XOR 0x5A5A, so
// that neighbouring cells differ. SIGUSR1 switches the changing mode on, SIGUSR2 off: in it every
// register read is incremented after its answer, so that each poll shows new values. One
// connection at a time; runs until killed.
#include <modbus.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/prctl.h>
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
constexpr int kReadHoldingRegisters = 3;

volatile sig_atomic_t gChanging = 0;

void OnSwitch(int signal) {
  gChanging = signal == SIGUSR1;
}

// The registers that a read of holding registers took, one up each.
void Change(const std::uint8_t* request, int headerLength, modbus_mapping_t* registers) {
  const std::uint8_t* pdu = request + headerLength;
  if (pdu[0] != kReadHoldingRegisters) return;
  const int start = pdu[1] << 8 | pdu[2];
  const int count = pdu[3] << 8 | pdu[4];
  for (int n = start; n < start + count && n < kRegisterCount; ++n)
    ++registers->tab_registers[n];
}

void Serve(modbus_t* ctx, modbus_mapping_t* registers) {
  std::vector<std::uint8_t> request(MODBUS_TCP_MAX_ADU_LENGTH);
  const int headerLength = modbus_get_header_length(ctx);
  for (;;) {
    const int length = modbus_receive(ctx, request.data());
    if (length < 0) return;  // the connection ended
    if (length == 0) continue;
    if (modbus_reply(ctx, request.data(), length, registers) < 0) return;
    if (gChanging && length >= headerLength + 5) Change(request.data(), headerLength, registers);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A measuring program that ends without stopping the slave takes it along.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  struct sigaction change {};
  change.sa_handler = OnSwitch;
  change.sa_flags = SA_RESTART;  // a switch does not disturb the wait for a request
  sigaction(SIGUSR1, &change, nullptr);
  sigaction(SIGUSR2, &change, nullptr);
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
