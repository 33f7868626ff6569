// The progress line of a device search: the identifier, the devices found, the time left.
#include "console/search_progress.h"

#include <gtest/gtest.h>

#include <string>

namespace vorbel {
namespace {

TEST(SearchProgress, TellsTheIdentifierTheFoundAndTheTimeLeft) {
  struct TRow {
    const char* Name;
    TSearchProgress Progress;
    std::string Text;
  };
  // The fields are first, last and current identifier, devices found and milliseconds spent.
  // Halfway, five probes took 500 ms and five remain, so 500 ms round up to 1 s. One probe at 3000
  // ms with 255 left gives 765 s. Without a finished or a remaining probe no time is shown.
  const TRow rows[] = {
      {"the first probe: no pace yet", {0x10, 0x1F, 0x10, 0, 0}, "10: найдено 0"},
      {"halfway at 100 ms a probe", {0x00, 0x09, 0x05, 1, 500}, "05: найдено 1, осталось 1 с"},
      {"the last probe rounds up", {0x00, 0xFF, 0xFF, 3, 2550}, "FF: найдено 3, осталось 1 с"},
      {"slow probes over the whole range",
       {0x00, 0xFF, 0x01, 0, 3000},
       "01: найдено 0, осталось 765 с"},
      {"past the end", {0x00, 0x09, 0x0A, 2, 1000}, "0A: найдено 2"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(SearchProgressText(row.Progress), row.Text);
  }
}

}  // namespace
}  // namespace vorbel
