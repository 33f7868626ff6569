/*
 * Counts response times in buckets ordered by value and finds a quantile by adding up the counts
 * from the lowest. BucketOf and MiddleOf describe the same layout from both sides and have to
 * change together. FMin and FMax mean something only while FCount is above zero.
 */
#include "traffic/response_histogram.h"

#include <algorithm>
#include <bit>

namespace vorbel {

// 2000 has 11 bits, so e = 3, 2000 >> 3 = 250 and the bucket is 3 * 128 + 250 = 634. MiddleOf(634)
// finds e = 3 again, the lowest value 2000 and the middle 2003.
std::size_t TResponseHistogram::BucketOf(std::uint32_t us) {
  if (us < kSubBuckets) return us;
  // us lies in [2^k, 2^(k+1)) with k >= 7: shifted right by e = k - 7 it is 128 to 255, and each
  // doubling takes the next 128 buckets.
  const auto e = static_cast<std::uint32_t>(std::bit_width(us)) - (kSubBucketBits + 1);
  return static_cast<std::size_t>(e) * kSubBuckets + (us >> e);
}

std::uint32_t TResponseHistogram::MiddleOf(std::size_t bucket) {
  if (bucket < kSubBuckets) return static_cast<std::uint32_t>(bucket);
  const auto e = static_cast<std::uint32_t>(bucket / kSubBuckets - 1);
  const auto lowest = static_cast<std::uint32_t>(bucket - e * kSubBuckets) << e;
  return lowest + ((1U << e) - 1) / 2;
}

void TResponseHistogram::Add(std::uint32_t us) {
  ++FBuckets[BucketOf(us)];
  FMin = FCount == 0 ? us : std::min(FMin, us);
  FMax = FCount == 0 ? us : std::max(FMax, us);
  ++FCount;
}

void TResponseHistogram::Reset() {
  FBuckets.fill(0);
  FCount = 0;
  FMin = 0;
  FMax = 0;
}

std::optional<std::uint32_t> TResponseHistogram::Min() const {
  if (FCount == 0) return std::nullopt;
  return FMin;
}

std::optional<std::uint32_t> TResponseHistogram::Max() const {
  if (FCount == 0) return std::nullopt;
  return FMax;
}

std::optional<std::uint32_t> TResponseHistogram::Quantile(std::uint32_t hundredthsOfPercent) const {
  if (FCount == 0) return std::nullopt;
  const std::uint64_t q = std::min<std::uint32_t>(hundredthsOfPercent, 10000);
  // Adding 9999 rounds up: p99 of 10 answers is rank 10, the median rank 5. A quantile of 0 still
  // takes rank 1.
  const std::uint64_t rank = std::max<std::uint64_t>((FCount * q + 9999) / 10000, 1);
  std::uint64_t seen = 0;
  for (std::size_t bucket = BucketOf(FMin); bucket < kBuckets; ++bucket) {
    seen += FBuckets[bucket];
    // The clamp makes a single answer of 2000 µs read 2000, not 2003.
    if (seen >= rank) return std::clamp(MiddleOf(bucket), FMin, FMax);
  }
  return FMax;
}

}  // namespace vorbel
