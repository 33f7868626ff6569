// The register-range scan against simulated device tables: the ranges it reports are exactly the
// table's, with at most two reads per missing address (which only a read of that one address can
// prove missing), eight per edge between present and missing (log2 125 = 7, plus one) and one
// per span of the function's most items: present addresses cost next to nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/range_scan.h"

namespace vorbel {
namespace {

struct TRow {
  const char* Name;
  std::uint8_t Function;
  std::uint16_t First, Last;            // what is scanned
  std::vector<TAddressRange> Table;     // what exists on the device
  std::vector<TAddressRange> Expected;  // what the scan reports
};

bool Exists(const std::vector<TAddressRange>& table, std::uint32_t first, std::uint32_t last) {
  for (std::uint32_t a = first; a <= last; ++a) {
    const bool in = std::any_of(table.begin(), table.end(), [&](const TAddressRange& r) {
      return a >= r.First && a <= r.Last;
    });
    if (!in) return false;
  }
  return true;
}

TEST(RangeScan, FindsTheExactRangesOfTheTable) {
  const std::vector<TRow> rows{
      {"two holes",
       0x03,
       0,
       299,
       {{0, 99}, {110, 199}, {201, 299}},
       {{0, 99}, {110, 199}, {201, 299}}},
      {"table beyond the scan", 0x03, 50, 60, {{0, 99}}, {{50, 60}}},
      {"nothing", 0x04, 0, 249, {}, {}},
      {"single addresses", 0x03, 0, 20, {{3, 3}, {17, 17}}, {{3, 3}, {17, 17}}},
      {"coils in 2000-bit spans, joined", 0x01, 0, 4999, {{0, 4999}}, {{0, 4999}}},
      {"top of the address space", 0x03, 65500, 65535, {{65530, 65535}}, {{65530, 65535}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    TRangeScan scan(row.Function, row.First, row.Last);
    std::size_t reads = 0;
    while (const auto request = scan.NextRequest()) {
      ASSERT_EQ(request->size(), 5U);
      ASSERT_EQ((*request)[0], row.Function);
      const std::uint32_t start = ((*request)[1] << 8) | (*request)[2];
      const std::uint32_t count = ((*request)[3] << 8) | (*request)[4];
      ASSERT_GE(count, 1U);
      ASSERT_LE(count, TRangeScan::MaxSpan(row.Function));
      ASSERT_LE(start + count - 1, 65535U);
      scan.Accept(Exists(row.Table, start, start + count - 1));
      ASSERT_LT(++reads, 100000U);
    }
    EXPECT_EQ(scan.Found(), row.Expected);
    std::size_t missing = 0;
    std::size_t edges = 0;
    for (std::uint32_t a = row.First; a <= row.Last; ++a) {
      const bool here = Exists(row.Table, a, a);
      missing += here ? 0 : 1;
      if (a > row.First && here != Exists(row.Table, a - 1, a - 1)) ++edges;
    }
    const std::size_t size = std::size_t{row.Last} - row.First + 1;
    const std::size_t span = TRangeScan::MaxSpan(row.Function);
    EXPECT_LE(reads, 2 * missing + 8 * edges + (size + span - 1) / span);
  }
}

}  // namespace
}  // namespace vorbel
