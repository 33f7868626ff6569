// The plainest libmodbus master on a serial line, for the RTU comparison: reads 10 holding
// registers of device 1 back to back over Modbus RTU and times each exchange on the monotonic
// clock.
//
// Usage: vorbel_compare_libmodbus_rtu_client DEVICE BAUD N|E|O EXCHANGES
// Prints "RESULT <exchanges> <seconds> <median ns> <99th percentile ns>".
#include <modbus.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "timed_reads.h"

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
  return vorbel::compare::TimeReads(ctx, count);
}
