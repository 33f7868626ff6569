// The register-range scan: which addresses of a read function exist on a device, found by reads
// of whole spans, each span that the device refuses with exception 02h (illegal data address)
// split in halves until the single addresses that are missing, so that a table with k edges
// costs about k x log2(span) reads beyond one read per span.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/unit_types.h"

namespace vorbel {

struct TAddressRange {
  std::uint16_t First = 0;
  std::uint16_t Last = 0;
  friend bool operator==(const TAddressRange&, const TAddressRange&) = default;
};

class TRangeScan {
 public:
  // function 01h to 04h; every address from first to last is looked at.
  TRangeScan(std::uint8_t function, std::uint16_t first, std::uint16_t last);

  // The read to send next; nothing when the scan is over.
  std::optional<TBytes> NextRequest() const;
  // The outcome of that read: true when it was answered with values, false for exception 02h.
  void Accept(bool exists);
  // The addresses found so far, in rising order, adjoining ones joined.
  const std::vector<TAddressRange>& Found() const { return FFound; }

  // Items per read: the protocol's 2000 coils or inputs, 125 registers.
  static std::uint16_t MaxSpan(std::uint8_t function);

 private:
  void Add(TAddressRange range);

  std::uint8_t FFunction;
  // Spans still to read, the next one at the back.
  std::vector<TAddressRange> FSpans;
  std::vector<TAddressRange> FFound;
};

}  // namespace vorbel
