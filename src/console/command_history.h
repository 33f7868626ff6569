// The console's request history: at most 15 lines, newest first, no two of them differing only
// in the case of their letters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorbel {

inline constexpr std::size_t kMaxHistoryLines = 15;

// Equal without regard to the case of Latin and Cyrillic letters (UTF-8), as the operator sees
// "0a" and "0A" as one request. Other characters compare byte by byte.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

// Puts the line in front unless the history already holds it (without regard to case); a line
// already there keeps its place. The oldest lines beyond kMaxHistoryLines drop out. True when
// the line was inserted.
bool AddToHistory(std::vector<std::string>& history, const std::string& line);

}  // namespace vorbel
