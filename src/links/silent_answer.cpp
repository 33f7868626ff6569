/*
 * Times the silence that ends an unchecked RTU answer and cuts that answer from the bytes
 * collected.
 */
#include "links/silent_answer.h"

#include <cmath>

namespace vorbel {

namespace {

constexpr std::size_t kCrcSize = 2;
constexpr double kSilenceBitMs = 80 * 1000.0;  // 80 bit times, in ms at 1 bit/s

}  // namespace

std::int32_t RtuSilenceMs(std::int32_t bitsPerSecond) {
  return static_cast<std::int32_t>(std::lround(kSilenceBitMs / bitsPerSecond));
}

bool SilenceOver(std::int64_t silentUs, std::int32_t silenceMs) {
  // With a silenceMs of 0, 999 us are not over it but 1000 us are.
  return silentUs / 1000 > silenceMs;
}

std::optional<TBytes> SilentRtuAnswer(std::span<const std::uint8_t> received) {
  // Also keeps the end iterator below from stepping before the beginning.
  if (received.size() <= kCrcSize) return std::nullopt;
  return TBytes(received.begin(), received.end() - kCrcSize);
}

}  // namespace vorbel
