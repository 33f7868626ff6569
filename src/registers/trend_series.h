// The data of a trend: what each series charts (a register value in its format, times a scale)
// and its points as the read answers bring them, at most kTrendCapacity per series with the
// oldest dropped first, so memory stays bounded however long the run; and what the chart asks
// of them: the points of a pixel column, a value at a time, statistics over the view.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/unit_types.h"
#include "engine/value_formats.h"

namespace vorbel {

// 10 series of 200,000 points take 32 MB; at a 10 ms period that is over half an hour each.
inline constexpr std::size_t kTrendCapacity = 200'000;

struct TTrendSource {
  std::uint8_t Function = 3;  // 01h to 04h
  std::uint16_t Address = 0;  // the value's first register, or the coil or input
  TValFormat ValFormat = TValFormat::vfWord;
  TWideFormat Wide;    // wkNone: the 16-bit ValFormat; no strings
  bool Item = false;   // one coil or input (functions 01h and 02h), 0 or 1
  double Scale = 1.0;  // the charted value is the register value times this
  friend bool operator==(const TTrendSource&, const TTrendSource&) = default;
};

// The legend's name: "03:0010 int", "04:0100 f32-cdab ×0.1", "01:0007 bit".
std::string TrendSourceName(const TTrendSource& source);
// The settings' text: "function,address,format,scale" with the format a read option name
// ("int", "u32-cdab", "bit"), and back; nothing for text that is none.
std::string TrendSourceText(const TTrendSource& source);
std::optional<TTrendSource> TrendSourceOfText(std::string_view text);

// The source's value in a read answer of that function, times its scale; nothing when the answer
// lacks one of its registers.
std::optional<double> TrendValue(const TTrendSource& source, const TRegArray& answer,
                                 std::uint8_t function);

struct TTrendPoint {
  std::int64_t Ms = 0;  // UTC milliseconds since 1970
  double Value = 0;
};

struct TTrendStats {
  std::size_t Count = 0;
  double Min = 0;
  double Max = 0;
  double Mean = 0;
};

// One pixel column of a series: its points' extremes and the first and last of them, so that the
// line drawn through the columns is the line through all the points, a pixel wide.
struct TTrendColumn {
  int X = 0;
  double Min = 0;
  double Max = 0;
  double First = 0;
  double Last = 0;
  double Sum = 0;  // for the mean over the view, taken in the same pass
  std::size_t Count = 0;
};

// Over the points of the columns; nothing for none.
std::optional<TTrendStats> StatsOfColumns(const std::vector<TTrendColumn>& columns);

class TTrendSeries {
 public:
  explicit TTrendSeries(TTrendSource source, std::size_t capacity = kTrendCapacity);

  const TTrendSource& Source() const { return FSource; }
  // A point earlier than the last (the system clock set back) is taken at the last one's time,
  // so the points stay in time order.
  void Add(std::int64_t ms, double value);
  std::size_t Size() const { return FSize; }
  const TTrendPoint& At(std::size_t index) const;  // 0: the oldest
  // The index of the first point at ms or later; Size() when there is none.
  std::size_t LowerBound(std::int64_t ms) const;

  // The value of the last point at ms or before.
  std::optional<double> ValueAt(std::int64_t ms) const;
  // The columns from from to to over width pixels (column x holds the times from
  // from + x * span / width); columns without points are left out. The vector is reused.
  void Columns(std::int64_t from, std::int64_t to, int width, std::vector<TTrendColumn>& out) const;

 private:
  // Calls visit with each point from the index on, oldest first, while it returns true: the
  // ring's two runs in order, without a division per point (the repaint visits every point in
  // view, up to a million of them).
  template <typename TVisit>
  void Scan(std::size_t index, TVisit visit) const {
    const std::size_t capacity = FRing.size();
    for (std::size_t run = 0; run < 2 && index < FSize; ++run) {
      const std::size_t begin = (FHead + index) % capacity;
      const std::size_t end = std::min(capacity, begin + (FSize - index));
      for (std::size_t i = begin; i < end; ++i) {
        if (!visit(FRing[i])) return;
      }
      index += end - begin;
    }
  }

  TTrendSource FSource;
  std::vector<TTrendPoint> FRing;
  std::size_t FHead = 0;  // the oldest point
  std::size_t FSize = 0;
};

// The series of a trend, fed from the read answers.
class TTrendSet {
 public:
  // Not twice the same source.
  bool Add(const TTrendSource& source);
  void Remove(std::size_t index);
  const std::vector<std::unique_ptr<TTrendSeries>>& Series() const { return FSeries; }
  std::vector<TTrendSource> Sources() const;

  // A register answer, or the bits of a coil or input answer, at that time.
  void TakeAnswer(const TRegArray& values, std::uint8_t function, std::int64_t ms);
  void TakeBits(std::uint16_t start, const std::vector<bool>& bits, std::uint8_t function,
                std::int64_t ms);

 private:
  std::vector<std::unique_ptr<TTrendSeries>> FSeries;
};

}  // namespace vorbel
