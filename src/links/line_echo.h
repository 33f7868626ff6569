// A serial line that hears itself, as an RS-485 adapter that does not mute its receiver while it
// sends: each request comes back as the first bytes received after it, before the answer.
#pragma once

#include <cstdint>
#include <span>

#include "engine/unit_types.h"

namespace vorbel {

// Takes the part of the request's echo that chunk begins with off the front of chunk, and off
// echoLeft, the echo still to come; returns the rest of chunk, the answer's. A byte that differs
// from the echo ends it: what the line brings from there on is no echo, and echoLeft is emptied.
std::span<const std::uint8_t> SkipEcho(TBytes& echoLeft, std::span<const std::uint8_t> chunk);

}  // namespace vorbel
