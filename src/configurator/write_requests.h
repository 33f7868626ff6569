// The write requests that carry a configuration group to the device: one single write (05h,
// 06h) per register, or multiple writes (0Fh, 10h) of whole runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "configurator/config_file.h"
#include "engine/unit_types.h"

namespace vorbel {

// Registers in one multiple write: its byte count, one byte, holds 2 per register and the
// protocol allows at most 246 data bytes.
inline constexpr std::size_t kMaxWriteCount = 123;

// What a key of the coil and input sections (1 and 2) stands for: 16 items in one word, as the
// designed reads pair the bytes of an answer (clWords, the default), or one item, written off
// for 0 and on for any other value (clBits, the layout of standard devices).
enum class TCoilLayout : std::uint8_t { clWords = 0, clBits = 1 };

// Protocol data units (function code and data) in sending order. Coils and discrete inputs
// (tables 1 and 2) go by 05h or 0Fh, holding and input registers (3 and 4) by 06h or 10h; a
// group of another table gives none. 05h carries the stored value as it is, and 0Fh the same
// 16-bit words as 10h, since the file holds 16 bits per key for every table. A multiple write
// covers at most kMaxWriteCount registers; a longer run takes several, in address order. In the
// layout clBits the coil sections go as standard coils: 05h with FF00h or 0000h, 0Fh with the
// coils packed eight to a byte, at most kMaxWriteCoils to a request.
std::vector<TBytes> WriteRequests(const TConfigGroup& group, bool singleWrites,
                                  TCoilLayout layout = TCoilLayout::clWords);

}  // namespace vorbel
