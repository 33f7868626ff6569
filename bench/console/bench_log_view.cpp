// The console log (the log view behind Memo1) at a million lines: appending a million coloured
// lines of a busy console and scrolling to the end, and one line appended and scrolled into view
// in a log of 10 lines and in one of a million, which must cost the same. Each step runs the
// event loop until the view has scrolled and repainted; paints_per_step shows that it repainted
// once.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QFontDatabase>
#include <QScrollBar>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "gui/log_view.h"

namespace vorbel {
namespace {

constexpr int kMillion = 1'000'000;

// A console exchange: the request as sent over TCP in blue, its answer in green.
const std::string kSent = "-> 00 2A 00 00  00 06 01 03  00 00 00 0A  ";
const std::string kAnswer =
    "<- 01 03 14 10  00 10 01 10  02 10 03 10  04 10 05 10  06 10 07 10  08 10 09 ";
const QColor kBlue(0, 0, 255);
const QColor kGreen(0, 128, 0);

// Counts the paints of the view's viewport.
class TPaintCounter final : public QObject {
 public:
  std::int64_t Paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints;
    return QObject::eventFilter(watched, event);
  }
};

// Memo1 with the system's fixed-pitch font and the 22 lines of the window's designed size (or the
// lines asked for), in a window widened to the longest line, so that no horizontal scroll bar
// comes and goes while the lines are timed.
struct TShownLog {
  explicit TShownLog(int pageLines = 22) {
    Log.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Log.resize(760, pageLines * Log.fontMetrics().lineSpacing() + 2 * Log.frameWidth());
    Log.show();
    Log.viewport()->installEventFilter(&Counter);
    QApplication::processEvents();
  }

  void AppendExchange(std::int64_t n) {
    Log.AppendLine(n % 2 == 0 ? kSent : kAnswer, n % 2 == 0 ? kBlue : kGreen);
  }
  // The event loop runs until the view has scrolled to the end and repainted: the scroll comes
  // in one turn, the paint that it asks for in the next. Bounded, in case no paint comes.
  void Refresh() {
    const std::int64_t before = Counter.Paints;
    for (int turn = 0; turn < 100 && Counter.Paints == before; ++turn)
      QApplication::processEvents();
  }
  bool AtTheEnd() const {
    const QScrollBar* bar = Log.verticalScrollBar();
    return bar->value() == bar->maximum();
  }

  TLogView Log;
  TPaintCounter Counter;
};

void BM_AppendMillionLines(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto shown = std::make_unique<TShownLog>();
    state.ResumeTiming();
    for (std::int64_t n = 0; n < kMillion; ++n)
      shown->AppendExchange(n);
    shown->Refresh();
    state.PauseTiming();
    if (shown->Log.LineCount() != kMillion || shown->Log.verticalScrollBar()->maximum() == 0 ||
        !shown->AtTheEnd()) {
      state.SkipWithError("the log did not end at its last line");
      break;
    }
    shown.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kMillion);
}
BENCHMARK(BM_AppendMillionLines)->Unit(benchmark::kMillisecond);

// Timed by hand, one step at a time: the short log is brought back to its 10 lines between the
// steps, outside the time, so that every step finds 10 to 20 lines in it. A paint costs by the
// lines in view, so the page holds 8 lines, which both logs fill.
void BM_AppendOneAndScroll(benchmark::State& state) {
  TShownLog shown(8);
  const auto lines = static_cast<int>(state.range(0));
  const auto fill = [&] {
    for (int n = 0; n < lines; ++n)
      shown.AppendExchange(n);
    shown.Refresh();
  };
  fill();
  std::int64_t paints = 0;
  std::int64_t n = lines;
  for (auto _ : state) {
    const std::int64_t paintsBefore = shown.Counter.Paints;
    const auto start = std::chrono::steady_clock::now();
    shown.AppendExchange(n++);
    shown.Refresh();
    const auto end = std::chrono::steady_clock::now();
    paints += shown.Counter.Paints - paintsBefore;
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    if (!shown.AtTheEnd()) {
      state.SkipWithError("the log did not end at its last line");
      break;
    }
    if (shown.Log.LineCount() >= 2 * lines) {
      shown.Log.Clear();
      fill();
    }
  }
  state.counters["paints_per_step"] =
      benchmark::Counter(static_cast<double>(paints), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AppendOneAndScroll)
    ->Arg(10)
    ->Arg(kMillion)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorbel

// The view is a widget: a QApplication, on the offscreen platform unless one is named.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
