// Cutting one read of many frames (answers of a device that floods the connection): the cost per
// byte must not grow with the read, so 4 MB cost a thousand times 4 kB and not a million.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>

#include "links/socket.h"
#include "links/unit_tcplink.h"

namespace vorbel {
namespace {

class NoSocket final : public ISocket {
 public:
  void SetEvents(ISocketEvents*) override {}
  void SetTransport(TSocketTransport) override {}
  void SetTls(std::optional<TTlsSettings>) override {}
  void Connect(const std::string&, const std::string&) override {}
  void Close() override {}
  void Send(const TBytes&) override {}
};

class CountingHost final : public ITcpLinkHost {
 public:
  void ClearQueue() override {}
  void SetOnline(bool) override {}
  void DeliverFrame(std::span<const std::uint8_t> frame) override { Bytes += frame.size(); }
  void AppendCaptionMark(const std::string&) override {}
  void AddConsoleLine(const std::string&) override {}
  void AppendPlainErrorLine(const std::string&) override {}
  void ShowError(const std::string&) override {}
  std::size_t Bytes = 0;
};

// state.range(0) answers of one register, 11 bytes each, in one read.
void BM_CutFramesOfOneRead(benchmark::State& state) {
  const TBytes frame{0x77, 0x77, 0x00, 0x00, 0x00, 0x05, 0x01, 0x03, 0x02, 0xAA, 0xAA};
  TBytes read;
  for (std::int64_t i = 0; i < state.range(0); ++i)
    read.insert(read.end(), frame.begin(), frame.end());
  NoSocket socket;
  CountingHost host;
  TTcpLink link(socket, host);
  for (auto _ : state)
    link.WSocketDataAvailable(read);
  state.SetBytesProcessed(static_cast<std::int64_t>(host.Bytes));
}
BENCHMARK(BM_CutFramesOfOneRead)->Arg(400)->Arg(400'000);

}  // namespace
}  // namespace vorbel
