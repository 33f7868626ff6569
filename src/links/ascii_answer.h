// Finding a Modbus ASCII packet in the characters received since a request went out: it runs
// from ":" to CR LF, holds only hexadecimal digits in pairs between them, and ends in its LRC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/unit_types.h"

namespace vorbel {

struct TAsciiPacket {
  std::size_t Start = 0;  // the ":"; the characters before it are noise
  // Just behind the CR LF; 0 while the line end has not come.
  std::size_t End = 0;
  // The characters between ":" and CR LF read two by two, for the answer or for the line that
  // reports a bad packet: pairs that are not two hexadecimal digits are skipped, an odd last
  // digit is ignored. The LRC byte stays at the end.
  TBytes Bytes;
  bool Valid = false;  // complete and good
  bool operator==(const TAsciiPacket&) const = default;
};

// The first packet in the buffer, nothing while it holds no ":". A ":" begins a packet afresh, so
// that a packet cut short by a new one is dropped like the noise before it, as a receiver on the
// line does. A complete packet is good when
// - there is at least one character between ":" and CR LF, each a hexadecimal digit (upper or
//   lower case), and an even number of them: a character that is not a digit may stand for a
//   lost one, and then the pairs behind it are shifted; a lost 00h byte would even keep the LRC
//   right;
// - and, unless noCheck, the LRC of every byte but the last equals the last.
std::optional<TAsciiPacket> FindAsciiPacket(std::span<const std::uint8_t> buffer, bool noCheck);

}  // namespace vorbel
