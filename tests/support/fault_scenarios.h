// What the fault scenarios over both links share: the two reads every scenario makes, the
// counters they end with, and the error lines without their time stamps.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/unit_que.h"
#include "support/fake_main_view.h"

namespace vorbel::test {

// The read that meets the fault, and the good read on the same link after it.
inline constexpr std::uint16_t kFaultRead = 0x10;
inline constexpr std::uint16_t kGoodRead = 0x20;
inline constexpr std::uint16_t kReadCount = 2;

struct TCounters {
  std::int64_t Sent = 0;
  std::int64_t Repeats = 0;
  std::int64_t TimeOuts = 0;
  std::int64_t UnDef = 0;
  bool operator==(const TCounters&) const = default;
};

inline void PrintTo(const TCounters& c, std::ostream* out) {
  *out << "Sent " << c.Sent << " Repeats " << c.Repeats << " TimeOuts " << c.TimeOuts << " UnDef "
       << c.UnDef;
}

inline TCounters CountersOf(TQue& que) {
  return {que.Sent(), que.Repeats(), que.TimeOuts(), que.UnDef()};
}

inline std::vector<std::string> ErrorTexts(const FakeMainView& view) {
  std::vector<std::string> texts;
  for (const std::string& line : view.ErrorLines) {
    const auto end = line.find("] ");
    texts.push_back(end == std::string::npos ? line : line.substr(end + 2));
  }
  return texts;
}

}  // namespace vorbel::test
