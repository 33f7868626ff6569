// The cost of recording one frame on the traffic monitor, as the queue and the links report
// them: a poll of 112 registers over TCP is a 12-byte request and a 235-byte answer. The ring is
// the default million frames, run past its bound so that frames fall out as in a long session.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "traffic/traffic_monitor.h"

namespace vorbel {
namespace {

std::vector<std::uint8_t> TcpFrame(std::uint16_t transId, std::vector<std::uint8_t> body) {
  std::vector<std::uint8_t> frame{static_cast<std::uint8_t>(transId >> 8),
                                  static_cast<std::uint8_t>(transId & 0xFF),
                                  0,
                                  0,
                                  static_cast<std::uint8_t>(body.size() >> 8),
                                  static_cast<std::uint8_t>(body.size() & 0xFF)};
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

void BM_ReportPollFrames(benchmark::State& state) {
  TTrafficMonitor monitor;
  TLinkInfo link;
  link.Name = "127.0.0.1:1502";
  const TLinkId id = monitor.OpenLink(link);
  const auto request = TcpFrame(1, {0x01, 0x03, 0x00, 0x00, 0x00, 112});
  std::vector<std::uint8_t> answerBody{0x01, 0x03, 224};
  answerBody.resize(answerBody.size() + 224, 0x5A);
  const auto answer = TcpFrame(1, answerBody);
  TFrameEvent out{.TimeUs = 0,
                  .Direction = TFrameDirection::fdOut,
                  .Outcome = TFrameOutcome::foSent,
                  .Link = id,
                  .Purpose = TReqPurpose::rpRegisters,
                  .Bytes = request,
                  .ResponseUs = std::nullopt};
  TFrameEvent in = out;
  in.Direction = TFrameDirection::fdIn;
  in.Outcome = TFrameOutcome::foAnswer;
  in.Bytes = answer;
  std::int64_t now = 0;
  for (auto _ : state) {
    out.TimeUs = now += 500;
    monitor.Report(out);
    in.TimeUs = now += 500;
    in.ResponseUs = 500;
    monitor.Report(in);
  }
  state.SetItemsProcessed(state.iterations() * 2);  // frames
  state.counters["fell_out"] = static_cast<double>(monitor.Ring().FellOut());
}
BENCHMARK(BM_ReportPollFrames);

}  // namespace
}  // namespace vorbel
