// The plainest libmodbus master for the side-by-side comparison: reads 10 holding registers of
// device 1 back to back over Modbus TCP and times each exchange on the monotonic clock.
//
// Usage: vorbel_compare_libmodbus_client HOST PORT EXCHANGES
// Prints "RESULT <exchanges> <seconds> <median ns> <99th percentile ns>".
#include <modbus.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "timed_reads.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s HOST PORT EXCHANGES\n", argv[0]);
    return EXIT_FAILURE;
  }
  const long count = std::atol(argv[3]);
  if (count < 1) {
    std::fprintf(stderr, "the count of exchanges is at least 1\n");
    return EXIT_FAILURE;
  }
  modbus_t* ctx = modbus_new_tcp(argv[1], std::atoi(argv[2]));
  if (ctx == nullptr || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
    std::fprintf(stderr, "connect: %s\n", modbus_strerror(errno));
    return EXIT_FAILURE;
  }
  return vorbel::compare::TimeReads(ctx, count);
}
