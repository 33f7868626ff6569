// Back-to-back exchanges through the whole path, against the libmodbus slave of tests/peers:
// the main window's logic with the Qt socket or the serial I/O thread, the Qt dispatcher and a
// 1 ms Timer1, reading 10 holding registers and queueing the next read while each answer is
// handled. One iteration is one exchange, so items_per_second is exchanges per second. The slave
// times the master's turnaround: from the end of writing an answer to the arrival of the next
// request's first byte (gap_*_us), and its own time from a request's arrival to its answer
// written (slave_us).
//
// On a pty the line speed moves no byte any slower; it decides the silence the serial thread
// keeps between the last byte on the line and the next write, 1.75 ms at every speed above
// 19200 bit/s. Both the speed of most devices and the highest speed are measured.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdint>
#include <exception>
#include <string>

#include "engine/que_ports.h"
#include "support/main_form_rig.h"
#include "support/slave_link.h"

namespace vorbel {
namespace {

using test::TMainFormRig;
using test::TPeerFraming;
using test::TSlaveChoice;
using test::TSlaveOnLink;
using test::TSlaveSoftware;

const std::string kSlaveProgram = VORBEL_MODBUS_SLAVE;
constexpr std::chrono::milliseconds kWait{10000};
constexpr std::uint16_t kReadCount = 10;

// Takes the register monitor's place in the queue: each answer queues the next identical read
// while it is being handled, so the next request goes out as soon as the link takes it.
class TChainedReads final : public IRegisterMonitor {
 public:
  explicit TChainedReads(TQue& que) : FQue(que) {}

  void StoreAnswer(const TRegArray& values, std::uint8_t) override {
    ++Answers;
    if (values.size() != kReadCount) ++ShortAnswers;
    if (Running) FQue.EnqueueRead(0, kReadCount, 0x03);
  }
  void ShowEcho(std::uint16_t, bool) override {}

  std::int64_t Answers = 0;
  std::int64_t ShortAnswers = 0;
  bool Running = true;

 private:
  TQue& FQue;
};

void BackToBack(benchmark::State& state, TSlaveChoice choice, int speedEntry) {
  try {
    TSlaveOnLink slave(choice, kSlaveProgram);
    TMainFormRig rig;
    if (!rig.OpenLink(slave.Address(), choice.Framing, kWait, speedEntry)) {
      state.SkipWithError("the link did not come online");
      return;
    }
    TQue& que = rig.Que();
    TChainedReads chain(que);
    que.Registers = &chain;
    que.EnqueueRead(0, kReadCount, 0x03);
    if (!rig.WaitFor([&] { return chain.Answers > 0; }, kWait)) {
      state.SkipWithError("the first answer did not come");
      return;
    }
    slave.Libmodbus()->TakeStats();  // counting starts here

    for (auto _ : state) {
      const std::int64_t next = chain.Answers + 1;
      if (!rig.WaitFor([&] { return chain.Answers >= next; }, kWait)) {
        state.SkipWithError("an answer did not come");
        break;
      }
    }
    chain.Running = false;
    const test::TSlaveStats stats = slave.Libmodbus()->TakeStats();
    que.Registers = &rig.Form->Registers();

    if (que.TimeOuts() != 0 || que.Repeats() != 0 || que.UnDef() != 0 || chain.ShortAnswers != 0)
      state.SkipWithError("an exchange failed");
    state.SetItemsProcessed(state.iterations());
    state.counters["gap_median_us"] = static_cast<double>(stats.MedianGapNs) / 1e3;
    state.counters["gap_p90_us"] = static_cast<double>(stats.P90GapNs) / 1e3;
    state.counters["gap_max_us"] = static_cast<double>(stats.MaxGapNs) / 1e3;
    state.counters["slave_us"] = static_cast<double>(stats.MedianServiceNs) / 1e3;
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

BENCHMARK_CAPTURE(BackToBack, Tcp,
                  TSlaveChoice{"LibmodbusTcp", TSlaveSoftware::ssLibmodbus, TPeerFraming::pfTcp},
                  TMainFormRig::kSpeed115200)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BackToBack, PtyRtu115200,
                  TSlaveChoice{"LibmodbusRtu", TSlaveSoftware::ssLibmodbus, TPeerFraming::pfRtu},
                  TMainFormRig::kSpeed115200)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BackToBack, PtyRtu256000,
                  TSlaveChoice{"LibmodbusRtu", TSlaveSoftware::ssLibmodbus, TPeerFraming::pfRtu},
                  TMainFormRig::kSpeed256000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorbel

// The links deliver their events through the Qt event loop.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
