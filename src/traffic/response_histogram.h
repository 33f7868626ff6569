// Response times of one device in bounded memory: a histogram whose buckets are exact below
// 128 µs and then 128 to each doubling, so that a quantile is within 1/256 of the true value (half
// a bucket: 8 µs at 2 ms, 0.4 ms at 100 ms), whatever the count, in 26 KB. The minimum and the
// maximum are kept exactly. A reservoir of samples would hold exact values but give a p99 that
// swings with the draw of the few slow answers it happens to keep; the histogram counts every
// answer, costs one increment per answer, and its error has a bound.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vorbel {

class TResponseHistogram {
 public:
  // Quantiles in hundredths of a percent: the median is 5000, p99 9900.
  static constexpr std::uint32_t kMedian = 5000;
  static constexpr std::uint32_t kP99 = 9900;

  void Add(std::uint32_t us);
  void Reset();

  std::uint64_t Count() const { return FCount; }
  std::optional<std::uint32_t> Min() const;
  std::optional<std::uint32_t> Max() const;
  // The value at rank ceil(count * q / 10000) (the nearest rank, counted from 1), as the middle of
  // its bucket, kept within the minimum and the maximum. Nothing before the first answer.
  std::optional<std::uint32_t> Quantile(std::uint32_t hundredthsOfPercent) const;

 private:
  static constexpr int kSubBucketBits = 7;
  static constexpr std::uint32_t kSubBuckets = 1U << kSubBucketBits;
  // The bucket of 2^32 - 1 µs is the last: 24 doublings above the exact ones.
  static constexpr std::size_t kBuckets = 25 * kSubBuckets + kSubBuckets;

  static std::size_t BucketOf(std::uint32_t us);
  static std::uint32_t MiddleOf(std::size_t bucket);

  std::array<std::uint64_t, kBuckets> FBuckets{};
  std::uint64_t FCount = 0;
  std::uint32_t FMin = 0;
  std::uint32_t FMax = 0;
};

}  // namespace vorbel
