// The end of an RTU answer received without check sum: nothing in its bytes tells a complete
// answer from a partial one, so only the line's silence after the latest bytes ends it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "engine/unit_types.h"

namespace vorbel {

// Round(80000 / bitsPerSecond): 80 bit times in whole milliseconds, the silence that ends such an
// answer. 0 ms at 256000 bit/s, 1 at 115200, 8 at 9600, 67 at 1200.
std::int32_t RtuSilenceMs(std::int32_t bitsPerSecond);

// Whether the line, silent for silentUs microseconds since the latest bytes, has been silent for
// longer than silenceMs, counted in whole milliseconds elapsed: 8999 us are 8 ms, no more.
bool SilenceOver(std::int64_t silentUs, std::int32_t silenceMs);

// The answer that the silence ends: the bytes received without their last two, the place of the
// check sum, which is not looked at. Nothing for two bytes or fewer, which are no answer.
std::optional<TBytes> SilentRtuAnswer(std::span<const std::uint8_t> received);

}  // namespace vorbel
