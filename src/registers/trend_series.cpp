/*
 * Turns read answers into chart points, and points into what a chart draws. A source has a legend
 * name and a settings text, and TrendValue applies it to an answer to get one scaled number.
 * TTrendSet offers an answer to its series, and a series keeps its points in a ring that
 * overwrites the oldest when full. The points stay in time order, on which the binary search
 * depends, and through it ValueAt and Columns; StatsOfColumns works from finished columns, without
 * a second pass over the points.
 */
#include "registers/trend_series.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdio>
#include <limits>

#include "engine/unit_numbers.h"

namespace vorbel {

namespace {

// The order must follow the numbers of TValFormat: FormatName indexes by the format, and
// TrendSourceOfText turns a position back into one.
constexpr std::array<const char*, 4> kValFormatNames{"bin", "word", "int", "hex"};
constexpr const char* kItemName = "bit";

std::string FormatName(const TTrendSource& source) {
  if (source.Item) return kItemName;
  if (source.Wide.Kind != TWideKind::wkNone) return WideFormatName(source.Wide);
  return kValFormatNames[static_cast<std::size_t>(source.ValFormat)];
}

// A double as the settings keep it: the shortest text that reads back the same.
std::string ScaleText(double scale) {
  // The shortest text of a double takes at most 24 characters, as -2.2250738585072014e-308 does,
  // so the conversion cannot run out of room.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, scale).ptr;
  return std::string(text, end);
}

std::optional<double> WordsValue(const std::vector<std::uint16_t>& words, TWideKind kind,
                                 TByteOrder order) {
  const std::uint64_t joined = JoinRegisters(words, order);
  switch (kind) {
    case TWideKind::wkU32:
    case TWideKind::wkHex32:
    case TWideKind::wkU64:
      return static_cast<double>(joined);
    case TWideKind::wkI32:
      // Cut to 32 bits before the sign is read: FFFFFFFEh becomes -2, not 4294967294.
      return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(joined)));
    case TWideKind::wkI64:
      return static_cast<double>(static_cast<std::int64_t>(joined));
    case TWideKind::wkF32:
      // The bits are taken as they are, not converted: 3F800000h is 1.0.
      return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(joined)));
    case TWideKind::wkF64:
      return std::bit_cast<double>(joined);
    case TWideKind::wkBcd: {
      // Four decimal digits; a nibble above 9 is no number.
      double value = 0;
      // From the highest nibble down: 0259h gives 0, 2, 25, 259, while 025Ah ends without a value.
      for (int shift = 12; shift >= 0; shift -= 4) {
        const auto digit = (words[0] >> shift) & 0xF;
        if (digit > 9) return std::nullopt;
        value = value * 10 + digit;
      }
      return value;
    }
    case TWideKind::wkNone:
    case TWideKind::wkStrHi:
    case TWideKind::wkStrLo:
      break;
  }
  return std::nullopt;
}

}  // namespace

std::string TrendSourceName(const TTrendSource& source) {
  std::string name =
      IntToHex(source.Function, 2) + ":" + IntToHex(source.Address, 4) + " " + FormatName(source);
  if (source.Scale != 1.0) name += " \xC3\x97" + ScaleText(source.Scale);  // "×"
  return name;
}

std::string TrendSourceText(const TTrendSource& source) {
  return std::to_string(source.Function) + "," + std::to_string(source.Address) + "," +
         FormatName(source) + "," + ScaleText(source.Scale);
}

std::optional<TTrendSource> TrendSourceOfText(std::string_view text) {
  std::array<std::string_view, 4> parts;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t comma = text.find(',');
    // The first three parts must end at a comma and the fourth must not, so "3,16,int" fails at
    // its third part and a fourth comma fails at the last.
    if ((comma == std::string_view::npos) != (i + 1 == parts.size())) return std::nullopt;
    parts[i] = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  TTrendSource source;
  unsigned function = 0;
  unsigned address = 0;
  const auto number = [](std::string_view part, unsigned& value) {
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // The whole part has to be digits: an empty part, a sign, a trailing blank or an overflow is
    // refused.
    return error == std::errc() && end == part.data() + part.size();
  };
  if (!number(parts[0], function) || function < 1 || function > 4) return std::nullopt;
  if (!number(parts[1], address) || address > 0xFFFF) return std::nullopt;
  source.Function = static_cast<std::uint8_t>(function);
  source.Address = static_cast<std::uint16_t>(address);
  const auto designed = std::find(kValFormatNames.begin(), kValFormatNames.end(), parts[2]);
  if (parts[2] == kItemName) {
    if (function > 2) return std::nullopt;
    source.Item = true;
  } else if (designed != kValFormatNames.end()) {
    // The position in the name table is the format's number, the reverse of FormatName.
    source.ValFormat = static_cast<TValFormat>(designed - kValFormatNames.begin());
  } else if (const auto wide = WideFormatOfName(parts[2]); wide && !IsString(wide->Kind)) {
    source.Wide = *wide;
  } else {
    return std::nullopt;
  }
  const auto [end, error] =
      std::from_chars(parts[3].data(), parts[3].data() + parts[3].size(), source.Scale);
  if (error != std::errc() || end != parts[3].data() + parts[3].size()) return std::nullopt;
  return source;
}

std::optional<double> TrendValue(const TTrendSource& source, const TRegArray& answer,
                                 std::uint8_t function) {
  // Coils and inputs shown as items come through TakeBits instead.
  if (function != source.Function || source.Item) return std::nullopt;
  const std::size_t count =
      source.Wide.Kind == TWideKind::wkNone ? 1 : RegistersPerValue(source.Wide.Kind);
  if (count == 0) return std::nullopt;  // a string
  std::vector<std::uint16_t> words(count);
  std::size_t found = 0;
  for (const TRegEntry& entry : answer) {
    // The 16-bit difference wraps, so one comparison rejects both sides: for a source at 0010h,
    // 0011h has offset 1 and 000Fh has offset FFFFh. The entries may come in any order.
    const auto offset = static_cast<std::uint16_t>(entry.Addr - source.Address);
    if (offset < count) {
      words[offset] = entry.Value;
      ++found;
    }
  }
  // A value is not made from part of its registers, as the missing words would count as 0.
  if (found < count) return std::nullopt;
  std::optional<double> value;
  if (source.Wide.Kind != TWideKind::wkNone)
    value = WordsValue(words, source.Wide.Kind, source.Wide.Order);
  else if (source.ValFormat == TValFormat::vfInt)
    value = static_cast<std::int16_t>(words[0]);
  else
    value = words[0];
  if (value) *value *= source.Scale;
  return value;
}

// At least one slot, since the ring's index arithmetic divides by its size. The ring is allocated
// in full here, so Add never allocates.
TTrendSeries::TTrendSeries(TTrendSource source, std::size_t capacity)
    : FSource(source), FRing(std::max<std::size_t>(capacity, 1)) {}

void TTrendSeries::Add(std::int64_t ms, double value) {
  if (FSize > 0) ms = std::max(ms, At(FSize - 1).Ms);
  if (FSize < FRing.size()) {
    FRing[(FHead + FSize) % FRing.size()] = {ms, value};
    ++FSize;
  } else {
    // A full ring has its oldest point at FHead. Overwriting it and moving FHead on makes the new
    // point the last: with three slots and FHead 0, slot 0 is written and slot 1 becomes the
    // oldest.
    FRing[FHead] = {ms, value};
    FHead = (FHead + 1) % FRing.size();
  }
}

const TTrendPoint& TTrendSeries::At(std::size_t index) const {
  return FRing[(FHead + index) % FRing.size()];
}

std::size_t TTrendSeries::LowerBound(std::int64_t ms) const {
  std::size_t low = 0;
  std::size_t high = FSize;
  // Points before low are earlier than ms, and those from high on are not; the two meet at the
  // answer.
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (At(middle).Ms < ms)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

std::optional<TTrendStats> StatsOfColumns(const std::vector<TTrendColumn>& columns) {
  TTrendStats stats;
  // Infinities lose to the first column's extremes, so no column needs special treatment.
  stats.Min = std::numeric_limits<double>::infinity();
  stats.Max = -stats.Min;
  double sum = 0;
  for (const TTrendColumn& column : columns) {
    stats.Min = std::min(stats.Min, column.Min);
    stats.Max = std::max(stats.Max, column.Max);
    sum += column.Sum;
    stats.Count += column.Count;
  }
  if (stats.Count == 0) return std::nullopt;
  // Divided by the number of points, not of columns, so a crowded column weighs more than one with
  // a single point.
  stats.Mean = sum / static_cast<double>(stats.Count);
  return stats;
}

std::optional<double> TTrendSeries::ValueAt(std::int64_t ms) const {
  // The first point later than ms; the one before it is the answer. Among points of the same time,
  // the last added wins.
  const std::size_t after = LowerBound(ms + 1);
  if (after == 0) return std::nullopt;
  return At(after - 1).Value;
}

void TTrendSeries::Columns(std::int64_t from, std::int64_t to, int width,
                           std::vector<TTrendColumn>& out) const {
  out.clear();
  if (width <= 0 || to <= from) return;
  // Integer column arithmetic: a point is compared with the next column's first time, and only
  // a point that passes it costs a division.
  const std::int64_t span = to - from;
  // Starting at from makes the first point open a column, so out.back() below has an element.
  std::int64_t nextColumn = from;  // the first time of the column after the last one begun
  Scan(LowerBound(from), [&](const TTrendPoint& point) {
    if (point.Ms > to) return false;
    if (point.Ms >= nextColumn) {
      const auto x =
          static_cast<int>(std::min<std::int64_t>(width - 1, (point.Ms - from) * width / span));
      // The least time whose column is x + 1: from + ceil((x + 1) * span / width).
      nextColumn = from + ((x + 1) * span + width - 1) / width;
      // A point exactly at to is clamped into the last column. Without this it would open a second
      // entry with the same x, as the computed next time is to itself.
      if (x == width - 1) nextColumn = std::numeric_limits<std::int64_t>::max();
      out.push_back({x, point.Value, point.Value, point.Value, point.Value, point.Value, 1});
      return true;
    }
    TTrendColumn& column = out.back();
    column.Min = std::min(column.Min, point.Value);
    column.Max = std::max(column.Max, point.Value);
    column.Last = point.Value;
    column.Sum += point.Value;
    ++column.Count;
    return true;
  });
}

bool TTrendSet::Add(const TTrendSource& source) {
  // The comparison takes in the format and the scale, so one register may be charted twice in
  // different formats or scales.
  for (const auto& series : FSeries) {
    if (series->Source() == source) return false;
  }
  FSeries.push_back(std::make_unique<TTrendSeries>(source));
  return true;
}

void TTrendSet::Remove(std::size_t index) {
  // Destroys the series with its points; the others stay where they are in memory, as the vector
  // holds pointers. An index past the end does nothing.
  if (index < FSeries.size()) FSeries.erase(FSeries.begin() + static_cast<std::ptrdiff_t>(index));
}

std::vector<TTrendSource> TTrendSet::Sources() const {
  std::vector<TTrendSource> sources;
  for (const auto& series : FSeries)
    sources.push_back(series->Source());
  return sources;
}

void TTrendSet::TakeAnswer(const TRegArray& values, std::uint8_t function, std::int64_t ms) {
  for (const auto& series : FSeries) {
    if (const std::optional<double> value = TrendValue(series->Source(), values, function))
      series->Add(ms, *value);
  }
}

void TTrendSet::TakeBits(std::uint16_t start, const std::vector<bool>& bits, std::uint8_t function,
                         std::int64_t ms) {
  for (const auto& series : FSeries) {
    const TTrendSource& source = series->Source();
    // Wraps like the offset in TrendValue: a source before start gets a large offset and fails the
    // size check.
    const auto offset = static_cast<std::uint16_t>(source.Address - start);
    if (source.Item && source.Function == function && offset < bits.size())
      series->Add(ms, bits[offset] ? source.Scale : 0.0);
  }
}

}  // namespace vorbel
