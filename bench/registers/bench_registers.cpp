// The cost of polling a visible tab of 65535 registers, with and without its log line, and of
// the cell texts of one screenful that the grid asks for when it draws.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "registers/register_grid.h"
#include "support/temp_folder.h"
#include "unit/registers/register_fakes.h"

namespace vorbel {
namespace {

constexpr std::uint16_t kRegisters = 65535;
constexpr int kPeriod = 10;

// A Default tab of 65535 registers polled every 10 ms, with every value received once. The
// reads of the first poll stay pending, as with a device slower than the period, so every step
// also offers the queue its 586 chunks again.
struct LargeTab {
  LargeTab() {
    rig.Que.Clock.Now = 1'000'000;
    rig.Page.Bin2Click(TNumBase::nbHex);
    rig.Page.Bin3Click(TValFormat::vfInt);
    rig.Type(TControl::CntEdit, std::to_string(kRegisters));
    rig.Type(TControl::Edit1, std::to_string(kPeriod));
    rig.Tick(1);
    TRegArray answer;
    for (std::uint32_t a = 0; a < kRegisters; ++a) {
      answer.push_back({static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(a * 7)});
    }
    rig.Regs.StoreAnswer(answer, 0x03);
  }
  void Step() { rig.Tick(kPeriod); }

  testing::RegsRig rig;
};

void BM_PollLargeTab(benchmark::State& state) {
  LargeTab tab;
  for (auto _ : state)
    tab.Step();
  state.SetLabel("65535 registers, display only");
}
BENCHMARK(BM_PollLargeTab)->Unit(benchmark::kMicrosecond);

void BM_PollLargeTabLogging(benchmark::State& state) {
  const test::TTempFolder folder;
  const std::string name = folder.File("RegOut.txt");
  LargeTab tab;
  auto& page = tab.rig.Tabs.Page(1);
  page.FileText = name;
  page.SaveChecked = true;
  tab.rig.Page.Reg1SaveBoxClick();
  tab.rig.Regs.StoreAnswer({{0, 1}}, 0x03);
  std::int64_t steps = 0;
  for (auto _ : state) {
    tab.Step();
    // A line is about 330 kB: the file is emptied now and then so that the disk does not fill.
    if (++steps % 200 == 0) {
      state.PauseTiming();
      if (std::FILE* file = std::fopen(name.c_str(), "wb")) std::fclose(file);
      state.ResumeTiming();
    }
  }
  state.SetLabel("65535 registers, log line appended to a file");
}
BENCHMARK(BM_PollLargeTabLogging)->Unit(benchmark::kMicrosecond);

// A large window: 55 rows of 18 pixels and 26 columns of 70 pixels.
void BM_ScreenfulOfCellTexts(benchmark::State& state) {
  TRegArray values;
  for (std::uint32_t a = 0; a < kRegisters; ++a) {
    values.push_back({static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(a * 7)});
  }
  const TGridLayout layout =
      LayOutGrid(55 * 18, 17, kRegisters, TNumBase::nbHex, static_cast<TValFormat>(state.range(0)));
  const TGridSnapshot snapshot =
      TakeSnapshot(layout, TNumBase::nbHex, static_cast<TValFormat>(state.range(0)), values);
  const int firstColumn = layout.ColumnCount() / 2;  // scrolled to the middle
  for (auto _ : state) {
    for (int column = firstColumn; column < firstColumn + 26; ++column) {
      for (int row = 0; row < layout.Rows; ++row) {
        benchmark::DoNotOptimize(CellText(snapshot, column, row));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * 26 * layout.Rows);
  state.SetLabel("1430 cells");
}
BENCHMARK(BM_ScreenfulOfCellTexts)
    ->Arg(static_cast<int>(TValFormat::vfBin))
    ->Arg(static_cast<int>(TValFormat::vfInt))
    ->Arg(static_cast<int>(TValFormat::vfHex))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorbel
