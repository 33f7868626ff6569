// Cutting the received TCP stream into frames: frames split over reads, several frames in one
// read, bytes that no frame can begin with, and a length field that the device does not fill.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/unit_frame.h"
#include "engine/unit_utils.h"
#include "links/unit_tcplink.h"
#include "support/fake_socket.h"
#include "support/recording_tcp_host.h"

namespace vorbel {
namespace {

using test::FrameBytes;
using test::TFakeSocket;
using test::TRecordingTcpHost;

// An answer to a read of two holding registers (length 7) and one of one register (length 5).
const std::string kFrameA = "00 01 00 00 00 07 01 03 04 10 00 10 01";
const std::string kFrameB = "00 02 00 00 00 05 01 03 02 12 34";

struct TCutCase {
  const char* Name;
  std::vector<std::string> Reads;  // one entry per data event, as hexadecimal text
  std::vector<std::string> Expected;
  friend void PrintTo(const TCutCase& row, std::ostream* out) { *out << row.Name; }
};

class TcpLinkCut : public ::testing::TestWithParam<TCutCase> {};

TEST_P(TcpLinkCut, DeliversWholeFramesOnly) {
  TFakeSocket socket;
  TRecordingTcpHost host;
  TTcpLink link(socket, host);
  link.Connect("127.0.0.1", "502");
  socket.Accept();
  host.Log.clear();

  for (const std::string& read : GetParam().Reads)
    socket.Receive(FrameBytes(read));

  EXPECT_EQ(host.Log, GetParam().Expected);
  // Each run of dropped bytes whose dump the console shows goes to the traffic monitor as well.
  std::vector<std::string> dumps;
  for (const std::string& entry : GetParam().Expected)
    if (entry.rfind("Console ", 0) == 0) dumps.push_back(entry.substr(8));
  std::vector<std::string> dropped;
  for (const TBytes& bytes : host.Dropped)
    dropped.push_back(HexDump(bytes, THexStyle::Spaced));
  EXPECT_EQ(dropped, dumps);
}

const TCutCase kCutCases[] = {
    {"TwoWholeFramesInOneRead",
     {kFrameA + " " + kFrameB},
     {"Frame " + kFrameA, "Frame " + kFrameB}},
    {"FrameAndEightBytesThenTheRest",
     {kFrameA + " 00 02 00 00 00 05 01 03", "02 12 34"},
     {"Frame " + kFrameA, "Frame " + kFrameB}},
    {"HeaderSplitInsideTheLengthField",
     {"00 01 00 00 00", "07 01 03 04 10 00 10 01"},
     {"Frame " + kFrameA}},
    {"ReadOfThreeBytes", {"00 01 00"}, {}},
    {"ReadOfAWholeHeaderOnly", {"00 01 00 00 00 07"}, {}},
    {"ReadOfSixBytesThenTheRest",
     {"00 01 00 00 00 07", "01 03 04 10 00 10 01"},
     {"Frame " + kFrameA}},
    // A length below 2 holds no function code, one above 254 more than the longest PDU, and a
    // protocol id other than 0 is not Modbus: such bytes are dropped up to the next place where
    // a header can begin, with a "+" and their dump.
    {"LengthZeroIsNoFrame",
     {"00 09 00 00 00 00 " + kFrameB},
     {"Caption +", "Console 00 09 00 00  00 00 ", "Frame " + kFrameB}},
    {"LengthOneIsNoFrame",
     {"00 09 00 00 00 01 01 " + kFrameB},
     {"Caption +", "Console 00 09 00 00  00 01 01 ", "Frame " + kFrameB}},
    // The last bytes of a read may begin a frame that the next read completes: they wait.
    {"Length255IsNoFrame",
     {"00 01 00 00 00 FF 01 03", kFrameB},
     {"Caption +", "Console 00 01 00 00  00 FF ", "Caption +", "Console 01 03 ",
      "Frame " + kFrameB}},
    {"Length65535IsNoFrame",
     {"00 01 00 00 FF FF 01", kFrameB},
     {"Caption +", "Console 00 01 00 00  FF ", "Caption +", "Console FF 01 ", "Frame " + kFrameB}},
    {"AProtocolIdOtherThanZeroIsNoFrame",
     {"00 01 00 01 00 05 01 03 02 12 34 " + kFrameB},
     {"Caption +", "Console 00 01 00 01  00 05 01 03  02 12 34 ", "Frame " + kFrameB}},
    // A device that sends a byte more after each answer: the byte waits, and is dropped when the
    // next answer shows that no header begins with it.
    {"AByteAfterEachAnswerCostsOnlyThatByte",
     {kFrameA + " FF", kFrameB + " FF", kFrameA},
     {"Frame " + kFrameA, "Caption +", "Console FF ", "Frame " + kFrameB, "Caption +",
      "Console FF ", "Frame " + kFrameA}},
    {"NoiseBetweenTwoFramesInOneRead",
     {kFrameA + " 12 34 56 " + kFrameB},
     {"Frame " + kFrameA, "Caption +", "Console 12 34 56 ", "Frame " + kFrameB}},
    {"ANoFrameHeaderAfterAWholeFrameDropsOnlyWhatCannotBegin",
     {kFrameA + " 00 03 00 00 01 00 01 03 02"},
     {"Frame " + kFrameA, "Caption +", "Console 00 03 00 00  01 00 01 "}},
    // Zero bytes hold headers of their own ("00 00 00 00 00 02"): the stream goes on only where
    // the bytes behind such a frame can begin one too.
    {"RunsOfZerosBeforeAFrame",
     {"00 00 00 00 00 00 00 00 00 00 00 00 " + kFrameB},
     {"Caption +", "Console 00 00 00 00  00 00 00 00  00 00 00 00  ", "Frame " + kFrameB}},
};

INSTANTIATE_TEST_SUITE_P(Reads, TcpLinkCut, ::testing::ValuesIn(kCutCases),
                         [](const ::testing::TestParamInfo<TCutCase>& row) {
                           return std::string(row.param.Name);
                         });

TEST(TcpLinkCutSizes, LongestFrameIsDeliveredWhole) {
  TFakeSocket socket;
  TRecordingTcpHost host;
  TTcpLink link(socket, host);
  socket.Accept();
  host.Log.clear();

  // Length field 254: unit identifier, function code and 252 data bytes, 260 bytes in all.
  TBytes frame = FrameBytes("00 04 00 00 00 FE 01 03");
  frame.resize(kTcpHeaderSize + TTcpLink::kMaxLengthField, 0xAB);
  const TBytes head(frame.begin(), frame.begin() + 100);
  const TBytes tail(frame.begin() + 100, frame.end());
  socket.Receive(head);
  EXPECT_TRUE(host.Log.empty());
  socket.Receive(tail);

  ASSERT_EQ(host.Frames.size(), 1u);
  EXPECT_EQ(host.Frames[0], frame);
}

TEST(TcpLinkCutSizes, FrameArrivingOneByteAtATimeIsDeliveredOnceAtItsLastByte) {
  TFakeSocket socket;
  TRecordingTcpHost host;
  TTcpLink link(socket, host);
  socket.Accept();
  host.Log.clear();

  const TBytes frame = FrameBytes(kFrameA + " " + kFrameB);
  for (std::size_t i = 0; i < frame.size(); ++i) {
    socket.Receive(TBytes{frame[i]});
    const std::size_t delivered = i + 1 < 13 ? 0 : (i + 1 < frame.size() ? 1 : 2);
    ASSERT_EQ(host.Frames.size(), delivered) << "after byte " << i;
  }
  EXPECT_EQ(host.Log, (std::vector<std::string>{"Frame " + kFrameA, "Frame " + kFrameB}));
}

// A length field within the limit that the device does not fill: the frame waits for its rest
// until it has waited half the time-out when a request times out, or a whole time-out at any
// send step; the next answer is then framed on its own. A frame that TCP has split is not
// dropped by a time-out of another request at once.
TEST(TcpLinkCutSizes, AnIncompleteFrameIsDroppedOnceItHasWaitedTooLong) {
  const std::vector<std::string> dropped{
      "Caption +", "Console 00 01 00 00  00 FE 01 03  04 10 00 10  01 ", "Frame " + kFrameB};
  struct TRow {
    const char* Name;
    std::uint64_t LaterMs;
    bool TimedOut;
    bool Dropped;
  } const rows[] = {
      {"a time-out at once", 0, true, false},
      {"a time-out after half the time-out", 50, true, true},
      {"no time-out after half the time-out", 50, false, false},
      {"no time-out after the whole time-out", 100, false, false},
      {"no time-out after more than the time-out", 101, false, true},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TFakeSocket socket;
    TRecordingTcpHost host;
    TTcpLink link(socket, host);
    socket.Accept();
    host.Log.clear();

    link.CheckIncompleteFrame(1000, 100, true);
    socket.Receive(FrameBytes("00 01 00 00 00 FE 01 03 04 10 00 10 01"));
    link.CheckIncompleteFrame(1000, 100, false);
    link.CheckIncompleteFrame(1000 + row.LaterMs, 100, row.TimedOut);
    socket.Receive(FrameBytes(kFrameB));
    if (row.Dropped)
      EXPECT_EQ(host.Log, dropped);
    else
      EXPECT_TRUE(host.Log.empty());
  }
}

}  // namespace
}  // namespace vorbel
