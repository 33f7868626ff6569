// The loop of the bare libmodbus masters of the comparisons: reads 10 holding registers of the
// connected device back to back, times each exchange on the monotonic clock, and prints
// "RESULT <exchanges> <seconds> <median ns> <99th percentile ns>". Closes and frees the context.
#pragma once

#include <modbus.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vorbel::compare {

inline int TimeReads(modbus_t* ctx, long count) {
  using TClock = std::chrono::steady_clock;
  const auto nanoseconds = [](TClock::duration d) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  };
  std::vector<std::int64_t> times(static_cast<std::size_t>(count));
  std::uint16_t registers[10];
  int result = EXIT_SUCCESS;
  const TClock::time_point start = TClock::now();
  for (std::int64_t& time : times) {
    const TClock::time_point sent = TClock::now();
    if (modbus_read_registers(ctx, 0, 10, registers) != 10) {
      std::fprintf(stderr, "read: %s\n", modbus_strerror(errno));
      result = EXIT_FAILURE;
      break;
    }
    time = nanoseconds(TClock::now() - sent);
  }
  if (result == EXIT_SUCCESS) {
    const double seconds = static_cast<double>(nanoseconds(TClock::now() - start)) / 1e9;
    std::sort(times.begin(), times.end());
    const std::size_t last = times.size() - 1;
    std::printf("RESULT %ld %.6f %lld %lld\n", count, seconds,
                static_cast<long long>(times[last * 50 / 100]),
                static_cast<long long>(times[last * 99 / 100]));
  }
  modbus_close(ctx);
  modbus_free(ctx);
  return result;
}

}  // namespace vorbel::compare
