/*
 * Works through a stack of address spans. The constructor cuts the range into reads of the largest
 * size, NextRequest looks at the top span without removing it, and Accept pops it with the
 * outcome, so each read needs one Accept before the next is asked for.
 */
#include "console/range_scan.h"

#include <algorithm>

namespace vorbel {

std::uint16_t TRangeScan::MaxSpan(std::uint8_t function) {
  return function <= 0x02 ? 2000 : 125;
}

TRangeScan::TRangeScan(std::uint8_t function, std::uint16_t first, std::uint16_t last)
    : FFunction(function) {
  // For function 03h and addresses 0 to 299 the pushes are 175-299, 50-174 and 0-49. The 32-bit
  // end lets a last address of FFFFh count as 10000h.
  const std::uint32_t span = MaxSpan(function);
  // Pushed from the end, so that the lowest span is read first.
  std::uint32_t end = std::uint32_t{last} + 1;
  while (end > first) {
    const std::uint32_t start = std::max<std::uint32_t>(first, end > span ? end - span : 0);
    FSpans.push_back({static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(end - 1)});
    end = start;
  }
}

std::optional<TBytes> TRangeScan::NextRequest() const {
  if (FSpans.empty()) return std::nullopt;
  const TAddressRange span = FSpans.back();
  const auto count = static_cast<std::uint16_t>(span.Last - span.First + 1);
  return TBytes{FFunction, static_cast<std::uint8_t>(span.First >> 8),
                static_cast<std::uint8_t>(span.First & 0xFFU),
                static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count & 0xFFU)};
}

void TRangeScan::Accept(bool exists) {
  if (FSpans.empty()) return;
  const TAddressRange span = FSpans.back();
  FSpans.pop_back();
  if (exists) {
    Add(span);
    return;
  }
  if (span.First == span.Last) return;
  // A refused 0-124 becomes 0-62 and 63-124; the lower half goes on top, which keeps the rising
  // order that Add needs.
  const auto middle = static_cast<std::uint16_t>(span.First + (span.Last - span.First) / 2);
  FSpans.push_back({static_cast<std::uint16_t>(middle + 1), span.Last});
  FSpans.push_back({span.First, middle});
}

void TRangeScan::Add(TAddressRange range) {
  // Spans are read in rising order, so a range can only join the last one found.
  if (!FFound.empty() && std::uint32_t{FFound.back().Last} + 1 == range.First)
    FFound.back().Last = range.Last;
  else
    FFound.push_back(range);
}

}  // namespace vorbel
