// What the stress slaves answer and what the stress run asks: every register holds a value that
// only its own address gives, and every request reads a range and a count of its own, so a value
// stored from an answer to another request shows at once.
#pragma once

#include <cstdint>

namespace vorbel::stress {

// Multiplying by an odd number is a bijection on 16 bits: no two addresses hold the same value.
constexpr std::uint16_t RegisterCode(std::uint32_t address) {
  return static_cast<std::uint16_t>(address * 40503U + 0x3C5AU);
}

// Request k reads at a start of its own (unique among the last 60000) a count that differs from
// the counts of the 15 requests before it, so that a stray read answer on a serial line, which is
// matched to the oldest request, carries the wrong byte count for any request near it.
constexpr std::uint16_t RequestStart(std::int64_t k) {
  return static_cast<std::uint16_t>(k % 60000);
}
constexpr std::uint16_t RequestCount(std::int64_t k) {
  return static_cast<std::uint16_t>(1 + k % 16);
}

// A reproducible spread of faults: true for about percent % of the values of n.
constexpr bool Chosen(std::uint64_t n, double percent, std::uint64_t salt = 0) {
  std::uint64_t z = n + salt + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  return static_cast<double>(z % 1000000) < percent * 10000.0;
}

}  // namespace vorbel::stress
