// The plainest libmodbus master on a serial line, for the RTU comparison: reads 10 holding
// registers of device 1 back to back over Modbus RTU and times each exchange on the monotonic
// clock.
//
// Usage: vorbel_compare_libmodbus_rtu_client DEVICE BAUD N|E|O EXCHANGES
// Prints "RESULT <exchanges> <seconds> <median ns> <99th percentile ns>".
#include <modbus.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

std::int64_t Nanoseconds(TClock::duration d) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s DEVICE BAUD N|E|O EXCHANGES\n", argv[0]);
    return EXIT_FAILURE;
  }
  const int baud = std::atoi(argv[2]);
  const std::string parity = argv[3];
  const long count = std::atol(argv[4]);
  if (baud < 1 || (parity != "N" && parity != "E" && parity != "O") || count < 1) {
    std::fprintf(stderr, "a speed, the parity N, E or O, and at least 1 exchange\n");
    return EXIT_FAILURE;
  }
  modbus_t* ctx = modbus_new_rtu(argv[1], baud, parity[0], 8, 1);
  if (ctx == nullptr || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
    std::fprintf(stderr, "%s: %s\n", argv[1], modbus_strerror(errno));
    return EXIT_FAILURE;
  }
  std::vector<std::int64_t> times(static_cast<std::size_t>(count));
  std::uint16_t registers[10];
  const TClock::time_point start = TClock::now();
  for (std::int64_t& time : times) {
    const TClock::time_point sent = TClock::now();
    if (modbus_read_registers(ctx, 0, 10, registers) != 10) {
      std::fprintf(stderr, "read: %s\n", modbus_strerror(errno));
      return EXIT_FAILURE;
    }
    time = Nanoseconds(TClock::now() - sent);
  }
  const double seconds = static_cast<double>(Nanoseconds(TClock::now() - start)) / 1e9;
  std::sort(times.begin(), times.end());
  const std::size_t last = times.size() - 1;
  std::printf("RESULT %ld %.6f %lld %lld\n", count, seconds,
              static_cast<long long>(times[last * 50 / 100]),
              static_cast<long long>(times[last * 99 / 100]));
  modbus_close(ctx);
  modbus_free(ctx);
  return EXIT_SUCCESS;
}
