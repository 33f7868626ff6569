/*
 * Checks the response time histogram against quantiles worked out from the full list of samples.
 * Small and lone values must come back exactly, while random samples over three ranges may differ
 * by the bucket error. The remaining tests cover the empty state, the step at which p99 reaches
 * the slow answers, and reuse after Reset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "traffic/response_histogram.h"

namespace vorbel {
namespace {

// The nearest-rank quantile of the samples, as the histogram defines it.
std::uint32_t Exact(std::vector<std::uint32_t> samples, std::uint32_t hundredthsOfPercent) {
  // The samples come by value, so sorting leaves the caller's order alone. They must not be empty,
  // since even the lowest rank reads an element.
  std::sort(samples.begin(), samples.end());
  // Adding 9999 before the division rounds the rank up: 5 samples at 5000 give 34999 / 10000 = 3,
  // the third smallest. A quantile of 0 would give rank 0, so 1 is the floor.
  const std::uint64_t rank = std::max<std::uint64_t>(
      (samples.size() * std::uint64_t{hundredthsOfPercent} + 9999) / 10000, 1);
  return samples[rank - 1];
}

TEST(ResponseHistogram, EmptyHasNoFigures) {
  const TResponseHistogram histogram;
  EXPECT_EQ(histogram.Count(), 0U);
  // An empty histogram gives no value instead of 0, because 0 is a time that can be recorded.
  EXPECT_FALSE(histogram.Min());
  EXPECT_FALSE(histogram.Max());
  EXPECT_FALSE(histogram.Quantile(TResponseHistogram::kMedian));
}

TEST(ResponseHistogram, ShortTimesAreExact) {
  TResponseHistogram histogram;
  // Sorted, these are 0, 1, 3, 5, 127: the median is the third, p99 the fifth, and quantile 0 the
  // first.
  for (const std::uint32_t us : {5U, 1U, 127U, 3U, 0U})
    histogram.Add(us);
  EXPECT_EQ(histogram.Min(), 0U);
  EXPECT_EQ(histogram.Max(), 127U);
  EXPECT_EQ(histogram.Quantile(TResponseHistogram::kMedian), 3U);
  EXPECT_EQ(histogram.Quantile(TResponseHistogram::kP99), 127U);
  EXPECT_EQ(histogram.Quantile(0), 0U);
}

// One value alone: every quantile is that value, exactly, since it is the minimum and maximum.
TEST(ResponseHistogram, OneValueIsEveryQuantile) {
  for (const std::uint32_t us : {0U, 128U, 2345U, 0xFFFFFFFFU}) {
    SCOPED_TRACE(us);
    TResponseHistogram histogram;
    histogram.Add(us);
    EXPECT_EQ(histogram.Quantile(TResponseHistogram::kMedian), us);
    EXPECT_EQ(histogram.Quantile(TResponseHistogram::kP99), us);
  }
}

struct TDistributionRow {
  const char* Name;
  std::uint32_t Low;
  std::uint32_t High;
};

class Distributions : public testing::TestWithParam<TDistributionRow> {};

// Quantiles from the buckets lie within half a bucket, 1/256 of the value, of the exact ones.
TEST_P(Distributions, QuantilesWithinTheBucketBound) {
  const auto& row = GetParam();
  // The seed is fixed, so runs with the same standard library draw the same samples.
  std::mt19937 random(7);
  std::uniform_int_distribution<std::uint32_t> draw(row.Low, row.High);
  std::vector<std::uint32_t> samples;
  TResponseHistogram histogram;
  for (int i = 0; i < 20000; ++i) {
    samples.push_back(draw(random));
    histogram.Add(samples.back());
  }
  EXPECT_EQ(histogram.Count(), samples.size());
  EXPECT_EQ(histogram.Min(), *std::min_element(samples.begin(), samples.end()));
  EXPECT_EQ(histogram.Max(), *std::max_element(samples.begin(), samples.end()));
  for (const std::uint32_t q : {TResponseHistogram::kMedian, TResponseHistogram::kP99, 10000U}) {
    SCOPED_TRACE(q);
    const double exact = Exact(samples, q);
    const double estimate = *histogram.Quantile(q);
    // The extra 0.5 leaves room for rounding. For an exact value below 128 the bound stays under
    // 1, so a whole-number estimate has to equal it.
    EXPECT_LE(std::abs(estimate - exact), exact / 256 + 0.5);
  }
}

INSTANTIATE_TEST_SUITE_P(Ranges, Distributions,
                         testing::Values(TDistributionRow{"serial_ms", 2'000, 60'000},
                                         TDistributionRow{"loopback_us", 20, 400},
                                         TDistributionRow{"wide", 1, 0xFFFFFFFFU}),
                         [](const auto& row) { return std::string(row.param.Name); });

// Slow answers among quick ones: the p99 shows them once they are more than 1 in 100.
TEST(ResponseHistogram, P99SeesTheSlowestHundredth) {
  TResponseHistogram histogram;
  for (int i = 0; i < 990; ++i)
    histogram.Add(1000);
  for (int i = 0; i < 10; ++i)
    histogram.Add(250'000);
  // 1000 µs lies in the bucket 1000 to 1003, whose middle is taken.
  EXPECT_NEAR(*histogram.Quantile(TResponseHistogram::kP99), 1000, 1000 / 256);
  // With 1000 samples p99 has rank 990, the last quick one. This makes 1001, and 990.99 rounds up
  // to rank 991, the first slow one; the median, at rank 501, stays quick.
  histogram.Add(250'000);
  EXPECT_NEAR(*histogram.Quantile(TResponseHistogram::kP99), 250'000, 250'000 / 256);
  EXPECT_NEAR(*histogram.Quantile(TResponseHistogram::kMedian), 1000, 1000 / 256);
}

TEST(ResponseHistogram, ResetForgetsAll) {
  TResponseHistogram histogram;
  histogram.Add(500);
  histogram.Reset();
  EXPECT_EQ(histogram.Count(), 0U);
  EXPECT_FALSE(histogram.Min());
  // Reset leaves the histogram ready for use, with the next value setting minimum and median
  // afresh.
  histogram.Add(7);
  EXPECT_EQ(histogram.Min(), 7U);
  EXPECT_EQ(histogram.Quantile(TResponseHistogram::kMedian), 7U);
}

}  // namespace
}  // namespace vorbel
