#include "console/command_history.h"

#include <algorithm>
#include <cstdint>

namespace vorbel {

namespace {

// The text with its Latin and Cyrillic capitals made small. Cyrillic takes two bytes in UTF-8:
// U+0400..U+042F lie in D0 80..D0 AF; their small letters lie 20h (U+0410..U+042F) or 50h
// (U+0400..U+040F, "Ё" and its kin) code points higher. A byte that starts no such letter is
// kept, so text that is not UTF-8 still compares byte by byte.
std::string Folded(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    if (lead >= 'A' && lead <= 'Z') {
      folded.push_back(static_cast<char>(lead + ('a' - 'A')));
      continue;
    }
    const bool cyrillicCapital = lead == 0xD0 && i + 1 < text.size() &&
                                 static_cast<std::uint8_t>(text[i + 1]) >= 0x80 &&
                                 static_cast<std::uint8_t>(text[i + 1]) <= 0xAF;
    if (!cyrillicCapital) {
      folded.push_back(text[i]);
      continue;
    }
    const auto trail = static_cast<std::uint8_t>(text[++i]);
    const unsigned capital = 0x400U + (trail & 0x3FU);
    const unsigned small = capital + (capital >= 0x410U ? 0x20U : 0x50U);
    folded.push_back(static_cast<char>(0xC0U | (small >> 6)));
    folded.push_back(static_cast<char>(0x80U | (small & 0x3FU)));
  }
  return folded;
}

}  // namespace

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  return Folded(a) == Folded(b);
}

bool AddToHistory(std::vector<std::string>& history, const std::string& line) {
  const std::string folded = Folded(line);
  const bool known = std::any_of(history.begin(), history.end(),
                                 [&](const std::string& entry) { return Folded(entry) == folded; });
  if (known) return false;
  history.insert(history.begin(), line);
  if (history.size() > kMaxHistoryLines) history.resize(kMaxHistoryLines);
  return true;
}

}  // namespace vorbel
