/*
 * Strips a request's echo from received chunks, however the echo is split among them.
 */
#include "links/line_echo.h"

#include <algorithm>

namespace vorbel {

std::span<const std::uint8_t> SkipEcho(TBytes& echoLeft, std::span<const std::uint8_t> chunk) {
  const auto [echoEnd, chunkEnd] =
      std::mismatch(echoLeft.begin(), echoLeft.end(), chunk.begin(), chunk.end());
  const auto skipped = static_cast<std::size_t>(chunkEnd - chunk.begin());
  // Echo 01 03 00 against chunk 01 03 leaves 00 still to come.
  if (echoEnd != echoLeft.end() && chunkEnd != chunk.end())
    echoLeft.clear();
  else
    echoLeft.erase(echoLeft.begin(), echoEnd);
  return chunk.subspan(skipped);
}

}  // namespace vorbel
