// A Modbus slave on libmodbus for the link tests and the exchange benchmark: device 1 with 100
// holding registers and 100 coils (all off at the start) over TCP on the loopback or RTU on a
// serial device, which notes when each request arrives and when its answer has been written, and
// reports the gaps between them.
//
// Usage: vorbel_modbus_slave tcp [PORT]        (port 0, the default, picks a free port)
//        vorbel_modbus_slave rtu DEVICE [BAUD [PARITY]]  (115200 and N unless given; N, E or O)
// Prints "READY <port>" or "READY <device>" once it takes requests. Register n holds 0x1000 + n;
// requests for another device identifier get no answer (on RTU, as on a shared line, the frame
// after such a request is taken for the other device's answer and ignored too). On SIGUSR1 it
// prints
//   "STATS <gaps> <median gap ns> <90th percentile gap ns> <longest gap ns> <median service ns>
//          <99th percentile gap ns>"
// and starts counting afresh. A gap runs from the end of writing one answer to the arrival of
// the next request's first byte, on one connection: the master's turnaround, as the slave sees
// it. The service time runs from a request's arrival to the end of writing its answer. Runs
// until killed.
#include <modbus.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

constexpr int kDeviceId = 1;
constexpr int kRegisterCount = 100;
constexpr int kCoilCount = 100;
constexpr std::uint16_t kRegisterBase = 0x1000;

volatile sig_atomic_t gStatsWanted = 0;

void OnStatsSignal(int) {
  gStatsWanted = 1;
}

std::int64_t Nanoseconds(TClock::duration d) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
}

class TStats {
 public:
  void Exchange(TClock::time_point arrived, TClock::time_point written) {
    if (FLastWritten) FGaps.push_back(Nanoseconds(arrived - *FLastWritten));
    FServices.push_back(Nanoseconds(written - arrived));
    FLastWritten = written;
  }
  // A new connection: its first request follows no answer of its own.
  void Restart() { FLastWritten.reset(); }

  void PrintAndReset() {
    std::printf("STATS %zu %lld %lld %lld %lld %lld\n", FGaps.size(),
                static_cast<long long>(Percentile(FGaps, 50)),
                static_cast<long long>(Percentile(FGaps, 90)),
                static_cast<long long>(Percentile(FGaps, 100)),
                static_cast<long long>(Percentile(FServices, 50)),
                static_cast<long long>(Percentile(FGaps, 99)));
    std::fflush(stdout);
    FGaps.clear();
    FServices.clear();
    FLastWritten.reset();
  }

 private:
  static std::int64_t Percentile(std::vector<std::int64_t> values, int percent) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = (values.size() - 1) * static_cast<std::size_t>(percent) / 100;
    return values[at];
  }

  std::vector<std::int64_t> FGaps;
  std::vector<std::int64_t> FServices;
  std::optional<TClock::time_point> FLastWritten;
};

// Waits until the descriptor has bytes. SIGUSR1 is blocked everywhere else, so that it can only
// interrupt this wait and never a read or write inside libmodbus. False when the peer is gone.
bool WaitForRequest(int fd, const sigset_t& waitMask, TStats& stats) {
  for (;;) {
    pollfd wanted{fd, POLLIN, 0};
    const int ready = ppoll(&wanted, 1, nullptr, &waitMask);
    if (gStatsWanted) {
      gStatsWanted = 0;
      stats.PrintAndReset();
    }
    if (ready > 0) return (wanted.revents & POLLIN) != 0;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// Serves requests until the connection ends or the device fails. On a serial line a damaged or
// incomplete frame is dropped and the slave waits for the next one.
void Serve(modbus_t* ctx, bool serial, modbus_mapping_t* registers, const sigset_t& waitMask,
           TStats& stats) {
  const int headerLength = modbus_get_header_length(ctx);
  std::vector<std::uint8_t> request(MODBUS_TCP_MAX_ADU_LENGTH);
  while (WaitForRequest(modbus_get_socket(ctx), waitMask, stats)) {
    const TClock::time_point arrived = TClock::now();
    const int length = modbus_receive(ctx, request.data());
    if (length < 0 && serial && errno != EIO && errno != EBADF) {
      modbus_flush(ctx);
      continue;
    }
    if (length < 0) return;
    // On TCP libmodbus answers every unit identifier; this device answers its own only.
    if (length == 0 || request[static_cast<std::size_t>(headerLength - 1)] != kDeviceId) continue;
    if (modbus_reply(ctx, request.data(), length, registers) < 0) return;
    stats.Exchange(arrived, TClock::now());
  }
}

int ServeTcp(int port, modbus_mapping_t* registers, const sigset_t& waitMask) {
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
  TStats stats;
  for (;;) {
    if (!WaitForRequest(listener, waitMask, stats)) break;
    if (modbus_tcp_accept(ctx, &listener) < 0) continue;
    // Each answer leaves at once, as the master's requests do.
    const int on = 1;
    setsockopt(modbus_get_socket(ctx), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    stats.Restart();
    Serve(ctx, false, registers, waitMask, stats);
    close(modbus_get_socket(ctx));
  }
  modbus_free(ctx);
  return EXIT_SUCCESS;
}

int ServeRtu(const std::string& device, int baud, char parity, modbus_mapping_t* registers,
             const sigset_t& waitMask) {
  modbus_t* ctx = modbus_new_rtu(device.c_str(), baud, parity, 8, 1);
  if (ctx == nullptr || modbus_set_slave(ctx, kDeviceId) != 0 || modbus_connect(ctx) != 0) {
    std::fprintf(stderr, "%s: %s\n", device.c_str(), modbus_strerror(errno));
    return EXIT_FAILURE;
  }
  std::printf("READY %s\n", device.c_str());
  std::fflush(stdout);
  TStats stats;
  Serve(ctx, true, registers, waitMask, stats);
  modbus_close(ctx);
  modbus_free(ctx);
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const std::string parity = argc > 4 ? argv[4] : "N";
  if ((mode != "tcp" && !(mode == "rtu" && argc > 2)) ||
      (parity != "N" && parity != "E" && parity != "O")) {
    std::fprintf(stderr, "usage: %s tcp [PORT] | rtu DEVICE [BAUD [N|E|O]]\n", argv[0]);
    return EXIT_FAILURE;
  }
  sigset_t statsSignal;
  sigemptyset(&statsSignal);
  sigaddset(&statsSignal, SIGUSR1);
  sigset_t waitMask;
  sigprocmask(SIG_BLOCK, &statsSignal, &waitMask);
  sigdelset(&waitMask, SIGUSR1);
  struct sigaction action {};
  action.sa_handler = OnStatsSignal;
  sigaction(SIGUSR1, &action, nullptr);

  // Coils beyond the 100 are refused with the exception 02, like the registers.
  modbus_mapping_t* registers = modbus_mapping_new(kCoilCount, 0, kRegisterCount, 0);
  if (registers == nullptr) return EXIT_FAILURE;
  for (int n = 0; n < kRegisterCount; ++n)
    registers->tab_registers[n] = static_cast<std::uint16_t>(kRegisterBase + n);

  const int result = mode == "tcp"
                         ? ServeTcp(argc > 2 ? std::atoi(argv[2]) : 0, registers, waitMask)
                         : ServeRtu(argv[2], argc > 3 ? std::atoi(argv[3]) : 115200, parity[0],
                                    registers, waitMask);
  modbus_mapping_free(registers);
  return result;
}
