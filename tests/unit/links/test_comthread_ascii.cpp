// ASCII reception of the serial I/O thread: a packet runs from ":" to CR LF, its LRC is checked
// unless the "CRC" box is cleared, and a bad packet is logged and dropped while the wait goes on.
#include "test_comthread_fixture.h"

namespace vorbel::test {
namespace {

struct TStep {
  std::string Chunk;  // what the far end sends
  TLog Log;           // the host's calls once the thread has handled it
};

struct TAsciiCase {
  const char* Name;
  bool NoCheck;
  std::vector<TStep> Steps;
  TLog AfterTimeOut;  // the calls that the time-out adds
};

class AsciiReception : public ComThreadTest, public ::testing::WithParamInterface<TAsciiCase> {};

TEST_P(AsciiReception, Packets) {
  const TAsciiCase& c = GetParam();
  StartOnline(true, c.NoCheck);
  Request(Bytes("3A 30 31 0D 0A"));
  for (const TStep& step : c.Steps) {
    SCOPED_TRACE(step.Chunk);
    Answer(step.Chunk);
    EXPECT_EQ(Host.Log, step.Log);
  }
  const TLog before = Host.Log;
  OutlastTimeOut();
  EXPECT_EQ(TLog(Host.Log.begin() + static_cast<std::ptrdiff_t>(before.size()), Host.Log.end()),
            c.AfterTimeOut);
}

const std::string kGood = ":0103020001F9\r\n";

INSTANTIATE_TEST_SUITE_P(
    ComThread, AsciiReception,
    ::testing::Values(
        // The LRC byte stays in the frame for the queue.
        TAsciiCase{"NoiseBeforeTheColonIsDropped",
                   false,
                   {{"\x11zz" + kGood, {"Frame 0103020001F9", "Ready"}}},
                   {}},
        TAsciiCase{"APacketInTwoChunks",
                   false,
                   {{":010302", {}}, {"0001F9\r\n", {"Frame 0103020001F9", "Ready"}}},
                   {}},
        // Removed from the buffer, the bad packet leaves nothing for the time-out line.
        TAsciiCase{"AWrongLrcIsLoggedAndTheWaitGoesOn",
                   false,
                   {{":0103020001F8\r\n", {"Line Invalid packet: [01 03 02 00  01 F8 ]"}}},
                   {"Ready"}},
        // One flipped bit turns the "0" of 00h into a blank: the pairs that are left still match
        // their LRC, with the value shifted. Not a digit, or an odd digit: a bad packet.
        TAsciiCase{"ACharacterThatIsNotADigit",
                   false,
                   {{":010302 001F9\r\n", {"Line Invalid packet: [01 03 02 01  F9 ]"}}},
                   {"Ready"}},
        TAsciiCase{"AnOddDigit",
                   true,
                   {{":0103020001F9A\r\n", {"Line Invalid packet: [01 03 02 00  01 F9 ]"}}},
                   {"Ready"}},
        TAsciiCase{"NothingBetweenColonAndLineEnd",
                   false,
                   {{":\r\n", {"Line Invalid packet: []"}}},
                   {"Ready"}},
        TAsciiCase{"NoCheckDeliversTheBytesUnchecked",
                   true,
                   {{":0103020001F8\r\n", {"Frame 0103020001F8", "Ready"}}},
                   {}},
        // The second packet waits until more bytes arrive.
        TAsciiCase{"TwoPacketsInOneChunk",
                   false,
                   {{kGood + ":0103020002F8\r\n", {"Frame 0103020001F9", "Ready"}},
                    {"\x11", {"Frame 0103020001F9", "Ready", "Frame 0103020002F8", "Ready"}}},
                   {}},
        // Bytes without a ":" stay in the buffer, and the time-out line shows them.
        TAsciiCase{"NoColonAtAll",
                   false,
                   {{"0103\r\n", {}}},
                   {"Line TimeOut, buffer: [30 31 30 33  0D 0A ]", "Ready"}}),
    [](const auto& row) { return std::string(row.param.Name); });

}  // namespace
}  // namespace vorbel::test
