/*
 * Builds the search label's text and estimates the time left from the average pace of the ended
 * probes.
 */
#include "console/search_progress.h"

#include "engine/unit_messages.h"
#include "engine/unit_numbers.h"

namespace vorbel {

std::string SearchProgressText(const TSearchProgress& progress) {
  const auto current = static_cast<std::uint8_t>(progress.Current & 0xFF);
  std::string text = FormatWord(current, TNumBase::nbHex).substr(2) + ": " +
                     MessageText(msg::SearchFound) + " " + std::to_string(progress.Found);
  const std::uint64_t probed =
      progress.Current > progress.From ? progress.Current - progress.From : 0;
  if (probed == 0 || progress.Current > progress.To) return text;
  const std::uint64_t left = progress.To - progress.Current + 1U;
  // From 1 to 10 with 4 being probed after 3100 ms: 3 ended, 7 left, so 7233 ms, shown as 8
  // seconds.
  const std::uint64_t leftMs = progress.ElapsedMs * left / probed;
  return text + ", " + MessageText(msg::SearchLeft) + " " + std::to_string((leftMs + 999) / 1000) +
         " " + MessageText(msg::SearchSeconds);
}

}  // namespace vorbel
