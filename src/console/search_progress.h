// The progress of a device search beside its designed label: the identifier being probed, the
// devices found so far and, once a probe has ended, the time left at the pace of the probes so far.
#pragma once

#include <cstdint>
#include <string>

namespace vorbel {

struct TSearchProgress {
  std::uint8_t From = 0;
  std::uint8_t To = 0;
  std::uint16_t Current = 0;  // the identifier being probed, From to To
  std::size_t Found = 0;
  std::uint64_t ElapsedMs = 0;  // since the search started
};

// "1A: найдено 2, осталось 12 с" (the numbered texts of msg::SearchFound and msg::SearchLeft);
// without the time left before the first probe has ended. Seconds are rounded up, so that the
// last probe does not show 0.
std::string SearchProgressText(const TSearchProgress& progress);

}  // namespace vorbel
