// Fuzzes the TCP link's cutting of the received stream into frames: arbitrary bytes in arbitrary
// chunks. Every delivered frame is a header with protocol id 0 and as many bytes as its length
// field counts, 2 to 254; the frames delivered and the bytes dropped because no frame could
// begin with them, in the order they come out, are the stream fed, once a last run of bytes and
// the drop of an incomplete frame have pushed out whatever was still pending.
// A host may open a new connection from inside a delivery, as the queue's handling may lead to:
// then nothing of the old connection comes out afterwards.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/unit_frame.h"
#include "engine/unit_utils.h"
#include "fuzz_check.h"
#include "links/unit_tcplink.h"
#include "support/fake_socket.h"

namespace {

using namespace vorbel;

constexpr std::size_t kMinLength = TTcpLink::kMinLengthField;
constexpr std::size_t kMaxLength = TTcpLink::kMaxLengthField;

// Follows the stream fed: every byte that leaves the link must be the next one of the current
// connection, which starts with the first chunk fed after it was opened.
class TCheckingHost final : public ITcpLinkHost {
 public:
  void ClearQueue() override {}
  void SetOnline(bool) override {}
  void DeliverFrame(std::span<const std::uint8_t> frame) override {
    VORBEL_FUZZ_CHECK(frame.size() >= kTcpHeaderSize);
    VORBEL_FUZZ_CHECK(frame[2] == 0 && frame[3] == 0);
    const std::size_t length = std::size_t{frame[4]} * 256 + frame[5];
    VORBEL_FUZZ_CHECK(length >= kMinLength && length <= kMaxLength);
    VORBEL_FUZZ_CHECK(frame.size() == kTcpHeaderSize + length);
    TakeOut(frame);
    ++Frames;
    if (OnFrame) OnFrame();
  }
  void AppendCaptionMark(const std::string& mark) override { VORBEL_FUZZ_CHECK(mark == "+"); }
  // The dropped bytes, as the console line shows them: never nothing, and never a whole frame
  // that the cutting had to deliver.
  void AddConsoleLine(const std::string& text) override {
    const TBytes dropped = HexToBytes(KeepHexDigits(text));
    VORBEL_FUZZ_CHECK(HexDump(dropped, THexStyle::Spaced) == text);
    VORBEL_FUZZ_CHECK(!dropped.empty());
    TakeOut(dropped);
  }
  // Modbus TCP framing never reports packets.
  void AppendPlainErrorLine(const std::string&) override { VORBEL_FUZZ_CHECK(false); }
  void ShowError(const std::string&) override {}

  void Feed(TTcpLink& link, const TBytes& chunk) {
    if (Reconnected) Consumed = Fed.size();
    Reconnected = false;
    Fed.insert(Fed.end(), chunk.begin(), chunk.end());
    link.WSocketDataAvailable(chunk);
  }

  TBytes Fed;
  std::size_t Consumed = 0;  // bytes of Fed delivered, dropped, or lost with their connection
  bool Reconnected = false;
  std::size_t Frames = 0;
  std::function<void()> OnFrame;

 private:
  void TakeOut(std::span<const std::uint8_t> bytes) {
    VORBEL_FUZZ_CHECK(!Reconnected);
    VORBEL_FUZZ_CHECK(bytes.size() <= Fed.size() - Consumed);
    VORBEL_FUZZ_CHECK(std::equal(bytes.begin(), bytes.end(),
                                 Fed.begin() + static_cast<std::ptrdiff_t>(Consumed)));
    Consumed += bytes.size();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  test::TFakeSocket socket;
  TCheckingHost host;
  TTcpLink link(socket, host);
  socket.Accept();

  if (input.ConsumeBool()) {
    const unsigned every = input.ConsumeIntegral<std::uint8_t>() + 1U;
    host.OnFrame = [&, every] {
      if (host.Frames % every != 0) return;
      link.Connect("127.0.0.1", "502");
      socket.Accept();
      host.Reconnected = true;
    };
  }

  while (input.remaining_bytes() > 0)
    host.Feed(link, fuzz::TakeBytes(input, 600));

  // At most one incomplete frame is pending; FFh bytes after it complete it (its length is at
  // most 254) and then are dropped themselves, as no header holds FFh in its protocol id, but for
  // the last two, which may still begin one. Dropping the incomplete rest, as a request's time-out
  // does, empties the buffer: every byte fed has come out.
  host.Feed(link, TBytes(kTcpHeaderSize + kMaxLength, 0xFF));
  link.CheckIncompleteFrame(0, 0, true);
  if (!host.Reconnected) VORBEL_FUZZ_CHECK(host.Consumed == host.Fed.size());
  return 0;
}
