// The register grid of the Qt window with the register monitor behind it, on the offscreen
// platform: a repaint of a shown grid (the cells asked of the table model), the view's share of
// a filling (the comparison with the filling before, at most one notification), one poll step of a
// shown tab polled every 10 ms through the real view (with the values unchanged, and with every
// value new and the repaint after it), and a change of the column width, for tabs of 10 to 65535
// registers. The reads of the first poll stay pending, as with a device slower than the
// period, so every step also offers the queue its chunks again.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "gui/form_setRegVal.h"
#include "gui/main_window.h"
#include "gui/register_table_model.h"
#include "gui/register_tabs_view.h"
#include "platform/qt_dispatcher.h"
#include "registers/register_page.h"
#include "registers/unit_RegsClass.h"
#include "support/fake_que_ports.h"

namespace vorbel {
namespace {

constexpr TSheetId kDefault = 1;
constexpr int kPeriod = 10;
constexpr int kClientHeight = 191;  // 10 rows

// The Default tab of count registers in hex, every value received once, shown in the window.
struct TShownTab {
  explicit TShownTab(int count) {
    Que.Registers = &Regs;
    Tabs.Flash = [this]() -> const TEchoFlash& { return Regs.Flash(); };
    Window.show();
    QTableView& grid = *Tabs.Grid(kDefault);
    grid.setFixedHeight(kClientHeight + 2 * grid.frameWidth());
    QApplication::processEvents();
    Page.Bin2Click(TNumBase::nbHex);
    Page.Bin3Click(TValFormat::vfHex);
    Type(TControl::CntEdit, std::to_string(count));
    Type(TControl::Edit1, std::to_string(kPeriod));
    Step();
    TRegArray answer;
    for (int a = 0; a < count; ++a) {
      answer.push_back({static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(a * 7)});
    }
    Regs.StoreAnswer(answer, 0x03);
    Step();
    Repaint();
  }
  ~TShownTab() { Window.hide(); }

  // The field's change handling, as the window's controller passes it on.
  void Type(TControl field, const std::string& text) {
    Window.SetText(field, text);
    if (field == TControl::CntEdit) Page.CntEditChange();
    if (field == TControl::Edit1) Page.Edit1Change();
  }
  void Step() {
    Clock.Advance(kPeriod);
    Page.RegistryTickTimer(true);
  }
  void Repaint() { Tabs.Grid(kDefault)->viewport()->repaint(); }
  TRegisterTableModel& Model() { return *Tabs.Model(kDefault); }

  TMainWindow Window{QStringList{"vorbel"}};
  TSetRegForm SetRegForm{Window};
  TQtRegisterTabsView Tabs{Window};
  testing::FakeClock Clock{1'000'000};
  TTiming Timing;
  testing::FakeQueWindow QueWindow;
  TQue Que{QueWindow, Clock, Timing};
  TQtDispatcher Dispatcher;
  TQRegsClass Regs{Window, Tabs, Que, Clock, Dispatcher};
  TRegisterPage Page{Regs, Window, Tabs, SetRegForm, Que, QueWindow};
};

void Registers(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(10)->Arg(1000)->Arg(10000)->Arg(65535)->Unit(benchmark::kMicrosecond);
}

void CountCells(benchmark::State& state, TShownTab& tab, std::int64_t dataCalls) {
  state.counters["data_calls_per_step"] =
      benchmark::Counter(static_cast<double>(tab.Model().DataCalls() - dataCalls) /
                         static_cast<double>(state.iterations()));
}

// A repaint of the shown grid: the cells on the screen, each asked for once.
void BM_RepaintGrid(benchmark::State& state) {
  TShownTab tab(static_cast<int>(state.range(0)));
  const std::int64_t before = tab.Model().DataCalls();
  for (auto _ : state)
    tab.Repaint();
  CountCells(state, tab, before);
}
BENCHMARK(BM_RepaintGrid)->Apply(Registers);

// The view's share of a filling: the snapshot handed to the model, compared with the one before;
// the same values again notify nothing.
void BM_ShowGrid(benchmark::State& state) {
  TShownTab tab(static_cast<int>(state.range(0)));
  const std::shared_ptr<const TGridSnapshot> shown = tab.Regs.Tabs().front()->Shown;
  for (auto _ : state)
    tab.Tabs.ShowGrid(kDefault, shown);
}
BENCHMARK(BM_ShowGrid)->Apply(Registers);

// One poll step of the shown tab, without drawing: layout, filling, reads offered to the queue.
void BM_PollStep(benchmark::State& state) {
  TShownTab tab(static_cast<int>(state.range(0)));
  const std::int64_t before = tab.Model().DataCalls();
  for (auto _ : state)
    tab.Step();
  CountCells(state, tab, before);
}
BENCHMARK(BM_PollStep)->Apply(Registers);

// One poll step and the repaint that follows it on the screen.
void BM_PollStepAndRepaint(benchmark::State& state) {
  TShownTab tab(static_cast<int>(state.range(0)));
  const std::int64_t before = tab.Model().DataCalls();
  for (auto _ : state) {
    tab.Step();
    tab.Repaint();
  }
  CountCells(state, tab, before);
}
BENCHMARK(BM_PollStepAndRepaint)->Apply(Registers);

// One poll step that brings every register a new value, and the repaint that follows: the
// cells' texts are new at every step.
void BM_PollStepChangedAndRepaint(benchmark::State& state) {
  const auto count = static_cast<std::uint16_t>(state.range(0));
  TShownTab tab(count);
  TRegArray answer(count);
  std::uint16_t round = 0;
  const std::int64_t before = tab.Model().DataCalls();
  for (auto _ : state) {
    ++round;
    for (std::uint16_t a = 0; a < count; ++a)
      answer[a] = {a, static_cast<std::uint16_t>(a * 7 + round)};
    tab.Regs.StoreAnswer(answer, 0x03);
    tab.Step();
    tab.Repaint();
  }
  CountCells(state, tab, before);
}
BENCHMARK(BM_PollStepChangedAndRepaint)->Apply(Registers);

// The operator switches the address format between hex and binary: every column of the grid
// changes its width (70 and 110 pixels), then the grid is filled again.
void BM_WidthChange(benchmark::State& state) {
  TShownTab tab(static_cast<int>(state.range(0)));
  bool binary = false;
  for (auto _ : state) {
    binary = !binary;
    tab.Page.Bin2Click(binary ? TNumBase::nbBin : TNumBase::nbHex);
  }
}
BENCHMARK(BM_WidthChange)->Apply(Registers);

}  // namespace
}  // namespace vorbel

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The offscreen platform says so at every showing of a window; the figures stay readable.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
    if (!message.contains(QLatin1String("propagateSizeHints")))
      std::fprintf(stderr, "%s\n", qPrintable(message));
  });
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
