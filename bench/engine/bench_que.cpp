// The send step and the answer handler with a short queue and a long one (10 and 10,000
// requests in flight on TCP): both walk the list, so their cost grows with its length. And the
// duplicate check of a poll that offers a large tab's reads again while they still wait.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/clock.h"
#include "engine/que_ports.h"
#include "engine/timing.h"
#include "engine/unit_que.h"

namespace vorbel {
namespace {

class StillClock final : public IClock {
 public:
  std::uint64_t NowMs() const override { return 1000; }
  std::string LocalDateTimeText() const override { return "01.02.2026 10:20:30"; }
};

class QuietWindow final : public IQueWindow {
 public:
  void SetIndicator(TColor) override {}
  void WriteCounterPanels(const std::array<std::string, 5>& panels) override {
    benchmark::DoNotOptimize(panels.data());
  }
  void RestoreBaseCaption() override {}
  void ClearSearchResults() override {}
  void AddSearchResult(const std::string&) override {}
  void SetSearchProgress(const std::string&) override {}
  void ReleaseSearchButton() override {}
  bool IsPingTicked() const override { return false; }
  int PingFunctionIndex() const override { return 0; }
  TBytes DeviceAddr() const override { return {0x01}; }
};

class QuietMonitor final : public IRegisterMonitor {
 public:
  void StoreAnswer(const TRegArray& values, std::uint8_t) override {
    benchmark::DoNotOptimize(values.data());
  }
  void ShowEcho(std::uint16_t, bool) override {}
};

// A queue with the given number of register reads in flight, ids 0 to count - 1; the time-out
// is far away, so no step gives anything up.
struct TBusyQueue {
  explicit TBusyQueue(std::int64_t count) : nextStart(static_cast<std::uint16_t>(count)) {
    timing.TimeOut = 1'000'000;
    que.Registers = &monitor;
    for (std::int64_t i = 0; i < count; ++i) {
      que.EnqueueRead(static_cast<std::uint16_t>(i), 2, 0x03);
      que.SendTick();
    }
  }

  StillClock clock;
  TTiming timing;
  QuietWindow window;
  QuietMonitor monitor;
  TQue que{window, clock, timing};
  std::uint16_t nextStart;
};

// Filling a queue costs a walk per request, so each length is built once and shared by every
// run; no benchmark changes its length.
TBusyQueue& BusyQueue(std::int64_t count) {
  static std::map<std::int64_t, std::unique_ptr<TBusyQueue>> queues;
  auto& queue = queues[count];
  if (!queue) queue = std::make_unique<TBusyQueue>(count);
  return *queue;
}

// Two registers from device 01h: the TCP header, then 01 03 04 and four data bytes.
TBytes ReadAnswer(std::uint16_t transId) {
  TBytes frame{static_cast<std::uint8_t>(transId >> 8), static_cast<std::uint8_t>(transId & 0xFF)};
  frame.insert(frame.end(), {0x00, 0x00, 0x00, 0x07, 0x01, 0x03, 0x04, 0x12, 0x34, 0x56, 0x78});
  return frame;
}

// A step that finds nothing due: the whole list is walked and nothing is sent.
void BM_SendTickNothingDue(benchmark::State& state) {
  TBusyQueue& busy = BusyQueue(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(busy.que.SendTick());
}
BENCHMARK(BM_SendTickNothingDue)->Arg(10)->Arg(10'000);

// The usual pipeline: the oldest request is answered, and a new read is queued and sent, which
// keeps the queue at its length. Includes one Enqueue and one SendTick per answer.
void BM_AnswerOldestAndSendNext(benchmark::State& state) {
  TBusyQueue& busy = BusyQueue(state.range(0));
  for (auto _ : state) {
    busy.que.HandleAnswer(ReadAnswer(busy.que.Requests().front().TransId));
    busy.que.EnqueueRead(busy.nextStart++, 2, 0x03);
    benchmark::DoNotOptimize(busy.que.SendTick());
  }
}
BENCHMARK(BM_AnswerOldestAndSendNext)->Arg(10)->Arg(10'000);

// A late answer whose id matches no request: the handler walks the whole list.
void BM_HandleAnswerNoMatch(benchmark::State& state) {
  TBusyQueue& busy = BusyQueue(state.range(0));
  const TBytes late = ReadAnswer(0xFFFF);
  for (auto _ : state)
    busy.que.HandleAnswer(late);
}
BENCHMARK(BM_HandleAnswerNoMatch)->Arg(10)->Arg(10'000);

// A poll step of a tab of all 65535 registers offers its 586 reads of at most 112 registers
// (kMaxReadCount) while the previous poll's 586 still wait: each offer is a duplicate and is
// refused. Today's index against the former scan of the queue for each offer.
void BM_OfferTabReadsAllPending(benchmark::State& state) {
  constexpr std::uint32_t kTabCount = 65535;
  const auto offer = [](TQue& que) {
    for (std::uint32_t start = 0; start < kTabCount; start += kMaxReadCount)
      que.EnqueueRead(
          static_cast<std::uint16_t>(start),
          static_cast<std::uint16_t>(std::min<std::uint32_t>(kMaxReadCount, kTabCount - start)),
          0x03);
  };
  StillClock clock;
  TTiming timing;
  QuietWindow window;
  TQue que{window, clock, timing};
  offer(que);
  for (auto _ : state)
    offer(que);
  state.counters["pending"] = static_cast<double>(que.QueuedCount());
}
BENCHMARK(BM_OfferTabReadsAllPending)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorbel
