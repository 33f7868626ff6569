// Crc16 over 256-byte frames (the longest RTU frame), against the bit-by-bit loop that defines it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "engine/unit_utils.h"

namespace {

// The constant seed gives both benchmarks the same bytes, so their times differ by the CRC routine
// and not by the data.
vorbel::TBytes Frame256() {
  std::mt19937 random(256);
  // The standard does not allow uint8_t as this distribution's type, so it draws int and the loop
  // narrows it.
  std::uniform_int_distribution<int> byte(0, 255);
  vorbel::TBytes frame(256);
  for (auto& b : frame)
    b = static_cast<std::uint8_t>(byte(random));
  return frame;
}

std::uint16_t BitByBitCrc16(const vorbel::TBytes& bytes) {
  std::uint16_t crc = 0xFFFF;
  // b is a copy, so shifting it below leaves the caller's frame unchanged.
  for (std::uint8_t b : bytes) {
    for (int i = 0; i < 8; ++i) {
      // Lowest bit first: for a first byte 01h, 0x01 ^ 0xFFFF has bit 0 clear, so crc only shifts,
      // to 0x7FFF.
      const bool differ = ((b ^ crc) & 1U) != 0;
      crc = static_cast<std::uint16_t>(crc >> 1);
      if (differ) crc = static_cast<std::uint16_t>(crc ^ 0xA001U);
      b = static_cast<std::uint8_t>(b >> 1);
    }
  }
  return crc;
}

void BM_Crc16Frame256(benchmark::State& state) {
  const vorbel::TBytes frame = Frame256();
  for (auto _ : state)
    benchmark::DoNotOptimize(vorbel::Crc16(frame));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 256);
}
BENCHMARK(BM_Crc16Frame256);

void BM_Crc16BitByBitFrame256(benchmark::State& state) {
  const vorbel::TBytes frame = Frame256();
  for (auto _ : state)
    benchmark::DoNotOptimize(BitByBitCrc16(frame));
  // The 256 must match the length of Frame256, or the reported byte rate is wrong.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 256);
}
BENCHMARK(BM_Crc16BitByBitFrame256);

}  // namespace
