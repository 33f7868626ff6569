// The data of the trend: a series' value from a read answer in each format, its settings text,
// a bounded ring in time order, and the columns, statistics and cursor values the chart reads.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "registers/trend_series.h"

namespace vorbel {
namespace {

TEST(TrendSeries, TheValueOfASourceInAnAnswer) {
  // The values are picked so that each format reads something different: 0xFFFE is 65534 unsigned
  // and -2 signed, 0x4060 followed by 0x0000 is the float 3.5, and 0x1234 is 1234 in BCD.
  const TRegArray answer{{10, 0xFFFE}, {11, 0x4060}, {12, 0x0000}, {13, 0x1234}};
  struct Row {
    const char* Name;
    TTrendSource Source;
    std::uint8_t Function;
    std::optional<double> Value;
  };
  // Function 3 is fixed here, so the last row gets no value although register 10 is in the answer:
  // its answer came with function 4. An empty wide format leaves the reading to the one-register
  // format.
  const auto source = [](std::uint16_t address, TValFormat format, TWideFormat wide = {},
                         double scale = 1.0) {
    return TTrendSource{3, address, format, wide, false, scale};
  };
  for (const Row& row : {
           Row{"word", source(10, TValFormat::vfWord), 3, 65534},
           Row{"int", source(10, TValFormat::vfInt), 3, -2},
           Row{"hex charts the unsigned word", source(10, TValFormat::vfHex), 3, 65534},
           Row{"scaled", source(10, TValFormat::vfInt, {}, 0.5), 3, -1},
           Row{"f32 over two registers", source(11, {}, {TWideKind::wkF32, TByteOrder::boABCD}), 3,
               3.5},
           Row{"i32 with the words swapped", source(10, {}, {TWideKind::wkI32, TByteOrder::boCDAB}),
               3, 1080098814},
           Row{"bcd", source(13, {}, {TWideKind::wkBcd}), 3, 1234},
           Row{"bcd with a nibble above 9", source(10, {}, {TWideKind::wkBcd}), 3, std::nullopt},
           Row{"a register the answer lacks", source(14, TValFormat::vfWord), 3, std::nullopt},
           Row{"a value whose last register the answer lacks",
               source(13, {}, {TWideKind::wkU32, TByteOrder::boABCD}), 3, std::nullopt},
           Row{"another function", source(10, TValFormat::vfWord), 4, std::nullopt},
       }) {
    SCOPED_TRACE(row.Name);
    // Swapped words put register 11 first: 0x4060FFFE is 1080098814. The optional keeps a missing
    // value apart from a real 0.
    EXPECT_EQ(TrendValue(row.Source, answer, row.Function), row.Value);
  }
}

TEST(TrendSeries, SettingsTextReadsBackOrIsRefused) {
  // These cover the highest address, a scale without an exact binary form, and a negative scale on
  // a bit source.
  for (const TTrendSource& source : {
           TTrendSource{3, 65535, TValFormat::vfInt, {}, false, 1.0},
           TTrendSource{
               4, 16, TValFormat::vfWord, {TWideKind::wkF64, TByteOrder::boDCBA}, false, 0.1},
           TTrendSource{1, 7, TValFormat::vfWord, {}, true, -2.5},
       }) {
    SCOPED_TRACE(TrendSourceText(source));
    EXPECT_EQ(TrendSourceOfText(TrendSourceText(source)), source);
  }
  // Fixes the stored layout: function, address, format, scale. A wide format's name takes the
  // place of the one-register format.
  EXPECT_EQ(TrendSourceText(
                {4, 16, TValFormat::vfWord, {TWideKind::wkU32, TByteOrder::boCDAB}, false, 0.1}),
            "4,16,u32-cdab,0.1");
  // In order: nothing, no scale, a field too many, a function that reads no table, an address one
  // past 65535, a string format, a bit under function 3, a scale that is no number, a negative
  // address, an empty format.
  for (const char* bad : {"", "3,16,int", "3,16,int,1,9", "5,16,int,1", "3,65536,int,1",
                          "3,16,str-hi,1", "3,16,bit,1", "3,16,int,x", "3,-1,int,1", "3,16,,1"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(TrendSourceOfText(bad));
  }
}

TEST(TrendSeries, ARingOfBoundedSizeInTimeOrder) {
  // Five points go into room for three, so those at 100 and 200 ms are dropped.
  TTrendSeries series({}, 3);
  for (const auto& [ms, value] : std::vector<std::pair<std::int64_t, double>>{
           {100, 1}, {200, 2}, {300, 3}, {250, 4}, {400, 5}})
    series.Add(ms, value);
  ASSERT_EQ(series.Size(), 3u);
  // The oldest two went; the point from a clock set back is taken at the last time.
  EXPECT_EQ(series.At(0).Ms, 300);
  EXPECT_EQ(series.At(1).Ms, 300);
  EXPECT_EQ(series.At(1).Value, 4);
  EXPECT_EQ(series.At(2).Ms, 400);
  // The index is that of the first point not earlier than the given time, and equals the size when
  // there is none.
  EXPECT_EQ(series.LowerBound(301), 2u);
  EXPECT_EQ(series.LowerBound(401), 3u);
  // A value holds until the next point. Of two points at 300 ms the one added later counts, hence
  // 4 and not 3.
  EXPECT_EQ(series.ValueAt(350), 4);
  // Nothing is known before the oldest kept point, although one at 200 ms was once added.
  EXPECT_EQ(series.ValueAt(299), std::nullopt);
}

TEST(TrendSeries, ColumnsAndStatisticsOverTheView) {
  TTrendSeries series({});
  // 0..999 ms, one point a millisecond, the value its time modulo 10.
  for (int ms = 0; ms < 1000; ++ms)
    series.Add(ms, ms % 10);
  std::vector<TTrendColumn> columns;
  series.Columns(100, 200, 10, columns);  // 10 ms per pixel, both ends included
  ASSERT_EQ(columns.size(), 10u);
  EXPECT_EQ(columns.front().X, 0);
  EXPECT_EQ(columns.front().Min, 0);
  EXPECT_EQ(columns.front().Max, 9);
  EXPECT_EQ(columns.front().First, 0);
  EXPECT_EQ(columns.front().Last, 9);
  EXPECT_EQ(columns.back().X, 9);
  EXPECT_EQ(columns.back().Last, 0) << "the point at the view's end is in its last column";

  // The vector is refilled, not appended to. With column = offset * 3 / 19, offsets 0 to 6 fall in
  // the first column, 7 to 12 in the second and 13 to 19 in the third, where the end point is held
  // back from a fourth.
  series.Columns(10, 29, 3, columns);  // 19 ms over three columns: of 7, 6 and 7 points
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[1].Count, 6u);
  const std::optional<TTrendStats> stats = StatsOfColumns(columns);
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->Count, 20u);
  EXPECT_EQ(stats->Min, 0);
  EXPECT_EQ(stats->Max, 9);
  // Twenty points are two full runs of 0 to 9, so the sum is 90.
  EXPECT_DOUBLE_EQ(stats->Mean, 4.5);
  // The last point is at 999 ms, so this view is empty and must also clear the earlier columns;
  // without points there are no statistics.
  series.Columns(1000, 2000, 10, columns);
  EXPECT_FALSE(StatsOfColumns(columns));
}

TEST(TrendSeries, ASetTakesAnswersAndBitsIntoItsSeries) {
  TTrendSet set;
  EXPECT_TRUE(set.Add({3, 5, TValFormat::vfInt, {}, false, 1.0}));
  EXPECT_FALSE(set.Add({3, 5, TValFormat::vfInt, {}, false, 1.0})) << "not twice";
  EXPECT_TRUE(set.Add({1, 20, TValFormat::vfWord, {}, true, 1.0}));
  set.TakeAnswer({{5, 0xFFFF}}, 3, 1000);
  set.TakeAnswer({{5, 0x0001}}, 4, 1001);  // input registers: another table
  // The first bit belongs to address 16, so address 20 is the fifth one, the only one set.
  set.TakeBits(16, {false, false, false, false, true}, 1, 1002);
  set.TakeBits(16, {true, true, true, true, true}, 2, 1003);  // inputs: another table
  // One point each shows that the answers with functions 4 and 2 added nothing. The refused
  // duplicate took no place either, so the bit source is at index 1.
  ASSERT_EQ(set.Series()[0]->Size(), 1u);
  EXPECT_EQ(set.Series()[0]->At(0).Value, -1);
  ASSERT_EQ(set.Series()[1]->Size(), 1u);
  EXPECT_EQ(set.Series()[1]->At(0).Value, 1);
  // Removal goes by index, and the sources behind it move up.
  set.Remove(0);
  EXPECT_EQ(set.Sources(), (std::vector<TTrendSource>{{1, 20, TValFormat::vfWord, {}, true, 1.0}}));
}

}  // namespace
}  // namespace vorbel
