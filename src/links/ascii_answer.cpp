/*
 * Cuts one ASCII packet out of the received characters: finds the first line end behind a ":",
 * goes back to the nearest ":" before it, then decodes and checks what lies between. Without a
 * line end only Start is filled in.
 */
#include "links/ascii_answer.h"

#include <algorithm>
#include <string_view>

#include "engine/unit_utils.h"

namespace vorbel {

namespace {

constexpr std::uint8_t kColon = ':';

bool AllHexDigitPairs(std::string_view text) {
  return !text.empty() && text.size() % 2 == 0 &&
         std::all_of(text.begin(), text.end(), [](char c) { return HexDigitValue(c) >= 0; });
}

}  // namespace

std::optional<TAsciiPacket> FindAsciiPacket(std::span<const std::uint8_t> buffer, bool noCheck) {
  const auto first = std::find(buffer.begin(), buffer.end(), kColon);
  if (first == buffer.end()) return std::nullopt;
  static constexpr std::uint8_t kLineEnd[] = {'\r', '\n'};
  // The search starts at the first ":", so a CR LF left over in the noise before it ends nothing.
  const auto lineEnd = std::search(first, buffer.end(), std::begin(kLineEnd), std::end(kLineEnd));
  // The latest ":" before the line end (or before the end of what came) begins the packet.
  const auto colon =
      std::find(std::make_reverse_iterator(lineEnd), std::make_reverse_iterator(first), kColon)
          .base() -
      1;
  TAsciiPacket packet;
  packet.Start = static_cast<std::size_t>(colon - buffer.begin());
  if (lineEnd == buffer.end()) return packet;
  // For "xx:0103FC" and CR LF, Start is 2, the line end is at 9 and End is 11.
  packet.End = static_cast<std::size_t>(lineEnd - buffer.begin()) + 2;
  const std::string_view text(reinterpret_cast<const char*>(&*colon) + 1,
                              static_cast<std::size_t>(lineEnd - colon - 1));
  packet.Bytes = HexToBytes(text);
  packet.Valid = AllHexDigitPairs(text);
  // Valid already guarantees at least one byte here, which end() - 1 and back() need.
  if (packet.Valid && !noCheck)
    packet.Valid = Lrc(TBytes(packet.Bytes.begin(), packet.Bytes.end() - 1)) == packet.Bytes.back();
  return packet;
}

}  // namespace vorbel
