// A line that hears itself (an RS-485 adapter that does not mute its receiver while it sends):
// with the echo choice, the request that comes back before the answer is skipped, in whatever
// chunks it comes; the answer is the device's alone.
#include "links/line_echo.h"

#include "test_comthread_fixture.h"

namespace vorbel::test {
namespace {

TEST(LineEcho, TheEchoIsTakenOffTheFrontOfEachChunk) {
  struct TRow {
    const char* Name;
    TBytes EchoLeft;
    TBytes Chunk;
    TBytes Rest;
    TBytes EchoLeftAfter;
  };
  const TRow rows[] = {
      {"echo whole, then the answer",
       Bytes("01 03 00"),
       Bytes("01 03 00 01 03"),
       Bytes("01 03"),
       {}},
      {"part of the echo", Bytes("01 03 00"), Bytes("01"), {}, Bytes("03 00")},
      {"a byte that differs ends the echo",
       Bytes("01 03 00"),
       Bytes("01 04 00"),
       Bytes("04 00"),
       {}},
      {"no echo awaited", {}, Bytes("01 03"), Bytes("01 03"), {}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TBytes echoLeft = row.EchoLeft;
    const std::span<const std::uint8_t> rest = SkipEcho(echoLeft, row.Chunk);
    EXPECT_EQ(TBytes(rest.begin(), rest.end()), row.Rest);
    EXPECT_EQ(echoLeft, row.EchoLeftAfter);
  }
}

const TBytes kAnswer = WithCrc(Bytes("01 03 02 00 0A"));

TEST_F(ComThreadTest, TheEchoOfARequestIsSkippedBeforeItsAnswer) {
  StartOnline(false, false, 9600, true);
  Request();
  Answer(TBytes(kRequest.begin(), kRequest.begin() + 3));
  Answer(TBytes(kRequest.begin() + 3, kRequest.end()));
  EXPECT_TRUE(WithoutMarks(Host.Log).empty());
  Answer(kAnswer);
  EXPECT_EQ(WithoutMarks(Host.Log), (TLog{"Frame 010302000A", "Ready"}));

  // Echo and answer in one chunk.
  Host.Log.clear();
  Request();
  TBytes both = kRequest;
  both.insert(both.end(), kAnswer.begin(), kAnswer.end());
  Answer(both);
  EXPECT_EQ(WithoutMarks(Host.Log), (TLog{"Frame 010302000A", "Ready"}));
}

// A 06h write's echo is the very frame its answer would be: without the choice, the line's echo
// of a write to a device that is not there reads as the device's answer.
TEST_F(ComThreadTest, TheEchoOfAWriteIsNoAnswerOfADeviceThatIsNotThere) {
  const TBytes write = WithCrc(Bytes("01 06 00 05 00 2A"));
  for (const bool echo : {false, true}) {
    SCOPED_TRACE(echo ? "echo skipped" : "echo taken");
    Thread.reset();  // its "Online 0" is handled before the next opening
    ASSERT_TRUE(Dispatcher.PumpUntil([&] { return Dispatcher.PendingCount() == 0; }));
    Host.Log.clear();
    StartOnline(false, false, 9600, echo);
    Request(write);
    Answer(write);
    OutlastTimeOut();
    const TLog expected = echo ? TLog{"Ready"} : TLog{"Frame 01060005002A", "Ready"};
    EXPECT_EQ(WithoutMarks(Host.Log), expected);
  }
}

TEST_F(ComThreadTest, AnAsciiEchoIsSkippedToo) {
  StartOnline(true, false, 9600, true);
  const std::string request = ":010300000001FB\r\n";
  Request(TBytes(request.begin(), request.end()));
  Answer(request + ":010302000AF0\r\n");
  EXPECT_EQ(WithoutMarks(Host.Log), (TLog{"Frame 010302000AF0", "Ready"}));
}

}  // namespace
}  // namespace vorbel::test
