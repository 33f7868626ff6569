// The serial I/O thread on a terminal left as the kernel sets up every new one: software flow
// control on, CR and LF mapped both ways, line editing and echo. The port must carry every byte
// as it is, 11h (XON) and 13h (XOFF) among them, and must not leave its output stopped for the
// next opening.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/timing.h"
#include "test_comthread_fixture.h"

namespace vorbel::test {
namespace {

// Register values that hold XON, XOFF, CR, LF and FFh, in both directions.
const TBytes kWrite = WithCrc(Bytes("01 10 00 00 00 04 08 11 13 0D 0A FF 13 0A 11"));
const TBytes kWriteEcho = WithCrc(Bytes("01 10 00 00 00 04"));
const TBytes kRead = WithCrc(Bytes("01 03 00 00 00 04"));
const TBytes kReadAnswer = WithCrc(Bytes("01 03 08 11 13 0D 0A FF 13 0A 11"));

TEST(ComThreadOnKernelDefaults, EveryByteGoesThroughAndTheNextOpeningStillWrites) {
  TManualDispatcher dispatcher;
  TPtyPair pty(TTerminalStart::tsKernelDefaults);
  TTiming timing;
  timing.TimeOut = 1000;
  for (const int run : {1, 2}) {
    SCOPED_TRACE(run);
    TRecordingComHost host;
    {
      TCOMthread thread(dispatcher, host, timing);
      thread.FPortName = pty.Path();
      thread.FBaudRate = 19200;
      thread.Start();
      ASSERT_TRUE(dispatcher.PumpUntil([&] { return host.Online; }));
      for (const auto& [request, answer] : {std::pair{kWrite, kWriteEcho}, {kRead, kReadAnswer}}) {
        ASSERT_TRUE(
            dispatcher.PumpUntil([&] { return thread.State() == TTransferState::tsReady; }));
        thread.SendFrame(request);
        EXPECT_EQ(pty.Far().Read(request.size(), 2s), request);
        const std::size_t delivered = host.Frames.size();
        pty.Far().Write(answer);
        ASSERT_TRUE(dispatcher.PumpUntil([&] {
          return host.Frames.size() > delivered || thread.State() == TTransferState::tsReady;
        }));
        ASSERT_EQ(host.Frames.size(), delivered + 1) << "no time-out";
        EXPECT_EQ(host.Frames.back(), TBytes(answer.begin(), answer.end() - 2));
      }
    }
    dispatcher.RunPending();
    EXPECT_FALSE(host.Online);
  }
}

}  // namespace
}  // namespace vorbel::test
