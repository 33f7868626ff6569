// The trend chart's repaint with 10 series of 100,000 points each, on the offscreen platform:
// the whole drawing of a 1200 × 600 view (columns, grid, lines, legend with the statistics over
// the view) into an image, with every point in view and with a tenth of them (zoomed in), and a
// series taking a new point at its capacity (the ring's step, which every answer costs).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>

#include "gui/trend_view.h"

namespace vorbel {
namespace {

constexpr int kSeries = 10;
constexpr int kPoints = 100'000;
constexpr std::int64_t kStepMs = 10;  // a poll every 10 ms: 1,000 s of points
constexpr std::int64_t kEndMs = kPoints * kStepMs;

// Each series a sine of its own period with a drift and some noise, so the columns differ.
TTrendSet TenSeries() {
  TTrendSet set;
  for (int s = 0; s < kSeries; ++s) {
    set.Add({3, static_cast<std::uint16_t>(s), TValFormat::vfInt, {}, false, 1.0});
    TTrendSeries& series = *set.Series().back();
    for (int i = 0; i < kPoints; ++i) {
      const double t = static_cast<double>(i) / (200.0 + 50 * s);
      series.Add(i * kStepMs, 1000 * std::sin(t) + i * 0.001 * s + (i * 7919 % 13));
    }
  }
  return set;
}

void Repaint(benchmark::State& state, std::int64_t span) {
  const TTrendSet set = TenSeries();
  TTrendView view(set, [] { return kEndMs; });
  view.resize(1200, 600);
  view.SetSpanMs(span);
  QImage image(view.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    view.Render(painter, image.rect());
  }
  state.counters["points_in_view"] =
      static_cast<double>(kSeries) * static_cast<double>(span / kStepMs);
}

void BM_TrendRepaintAllPoints(benchmark::State& state) {
  Repaint(state, kEndMs);
}
BENCHMARK(BM_TrendRepaintAllPoints)->Unit(benchmark::kMillisecond);

void BM_TrendRepaintTenthOfThePoints(benchmark::State& state) {
  Repaint(state, kEndMs / 10);
}
BENCHMARK(BM_TrendRepaintTenthOfThePoints)->Unit(benchmark::kMillisecond);

void BM_TrendAddAtCapacity(benchmark::State& state) {
  TTrendSeries series({}, kPoints);
  std::int64_t ms = 0;
  for (int i = 0; i < kPoints; ++i)
    series.Add(++ms, i);
  for (auto _ : state)
    series.Add(++ms, 1.0);
}
BENCHMARK(BM_TrendAddAtCapacity);

}  // namespace
}  // namespace vorbel

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
