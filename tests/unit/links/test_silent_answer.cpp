// The end of an RTU answer without check sum: the silence of 80 bit times at each line speed,
// counted in whole milliseconds, and the answer it ends without the check sum's two bytes.
#include "links/silent_answer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/unit_utils.h"

namespace vorbel {
namespace {

TEST(SilentAnswer, EightyBitTimesRoundedToWholeMilliseconds) {
  const std::vector<std::pair<std::int32_t, std::int32_t>> rows{
      {256000, 0}, {128000, 1}, {115200, 1}, {57600, 1}, {38400, 2},
      {19200, 4},  {9600, 8},   {4800, 17},  {2400, 33}, {1200, 67},
  };
  for (const auto& [speed, ms] : rows)
    EXPECT_EQ(RtuSilenceMs(speed), ms) << speed << " bit/s";
}

TEST(SilentAnswer, IsOverOnlyAfterAWholeMillisecondMore) {
  struct TRow {
    const char* Name;
    std::int64_t SilentUs;
    std::int32_t SilenceMs;
    bool Over;
  };
  const TRow rows[] = {
      {"exactly the silence", 8000, 8, false},
      {"a fraction more", 8999, 8, false},
      {"a millisecond more", 9000, 8, true},
      {"256000 bit/s: any whole millisecond", 1000, 0, true},
      {"256000 bit/s: less than a millisecond", 999, 0, false},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(SilenceOver(row.SilentUs, row.SilenceMs), row.Over);
  }
}

TEST(SilentAnswer, IsTheBytesWithoutTheLastTwo) {
  struct TRow {
    const char* Received;
    std::optional<TBytes> Answer;
  };
  const TRow rows[] = {
      {"", std::nullopt},
      {"01", std::nullopt},
      {"01 03", std::nullopt},
      {"01 03 02", TBytes{0x01}},
      // The place of the check sum is not looked at: a wrong CRC is taken all the same.
      {"01 03 02 00 0A 39 BB", HexToBytes("010302000A")},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Received);
    EXPECT_EQ(SilentRtuAnswer(HexToBytes(KeepHexDigits(row.Received))), row.Answer);
  }
}

}  // namespace
}  // namespace vorbel
