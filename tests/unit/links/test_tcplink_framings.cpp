// The host link's other framings: RTU and ASCII frames carried in a TCP stream, cut by the serial
// answer rules across reads, and Modbus TCP over UDP, one frame in each datagram.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "links/unit_tcplink.h"
#include "support/fake_socket.h"
#include "support/recording_tcp_host.h"

namespace vorbel {
namespace {

using test::FrameBytes;
using test::TFakeSocket;
using test::TRecordingTcpHost;

// A read of two holding registers from device 1 and its answer, 1000h and 1001h.
const std::string kRequest = "01 03 00 00 00 02 C4 0B";
const std::string kAnswer = "01 03 04 10 00 10 01 32 F3";
const std::string kAnswerFrame = "Frame 01 03 04 10 00 10 01";
const std::string kOtherAnswer = "01 03 02 12 34 B5 33";
// The same answer in ASCII, ":01030410001001D7" and CR LF.
const std::string kAsciiAnswer = "3A 30 31 30 33 30 34 31 30 30 30 31 30 30 31 44 37 0D 0A";
const std::string kAsciiAnswerFrame = "Frame 01 03 04 10 00 10 01 D7";
const std::string kTcpAnswer = "00 02 00 00 00 05 01 03 02 12 34";

struct TFramingCase {
  const char* Name;
  TStreamFraming Framing;
  bool NoCheck;
  std::vector<std::string> Reads;  // one entry per data event, as hexadecimal text
  std::vector<std::string> Expected;
  friend void PrintTo(const TFramingCase& row, std::ostream* out) { *out << row.Name; }
};

class TcpLinkFramings : public ::testing::TestWithParam<TFramingCase> {};

TEST_P(TcpLinkFramings, DeliversTheAnswersOfTheFraming) {
  TFakeSocket socket;
  TRecordingTcpHost host;
  TTcpLink link(socket, host);
  link.SetFraming(GetParam().Framing, GetParam().NoCheck);
  EXPECT_EQ(socket.Transport, GetParam().Framing == TStreamFraming::sfMbapDatagram
                                  ? TSocketTransport::stDatagram
                                  : TSocketTransport::stStream);
  link.Connect("127.0.0.1", "502");
  socket.Accept();
  link.Send(FrameBytes(kRequest));
  host.Log.clear();

  for (const std::string& read : GetParam().Reads)
    socket.Receive(FrameBytes(read));

  EXPECT_EQ(host.Log, GetParam().Expected);
}

const TFramingCase kFramingCases[] = {
    {"RtuAnswerInThreePieces",
     TStreamFraming::sfRtu,
     false,
     {"01 03", "04 10 00", "10 01 32 F3"},
     {kAnswerFrame}},
    {"RtuTwoAnswersInOneRead",
     TStreamFraming::sfRtu,
     false,
     {kAnswer + " " + kOtherAnswer},
     {kAnswerFrame, "Frame 01 03 02 12 34"}},
    {"RtuAnswerAndTheStartOfTheNext",
     TStreamFraming::sfRtu,
     false,
     {kAnswer + " 01 03 02", "12 34 B5 33"},
     {kAnswerFrame, "Frame 01 03 02 12 34"}},
    // Bytes before the request's own answer are noise, dropped with a "+" and their dump.
    {"RtuNoiseBeforeTheAnswer",
     TStreamFraming::sfRtu,
     false,
     {"FF 00 " + kAnswer},
     {"Caption +", "Console FF 00 ", kAnswerFrame}},
    {"RtuWrongCrcWaits", TStreamFraming::sfRtu, false, {"01 03 04 10 00 10 01 32 F4"}, {}},
    {"RtuWithoutCheckSumWaitsForTheSilence", TStreamFraming::sfRtu, true, {kAnswer}, {}},
    {"AsciiAnswerAfterNoiseInTwoPieces",
     TStreamFraming::sfAscii,
     false,
     {"41 42 3A 30 31 30 33", kAsciiAnswer.substr(15)},
     {"Caption +", "Console 41 42 ", kAsciiAnswerFrame}},
    {"AsciiWrongLrcIsAnInvalidPacket",
     TStreamFraming::sfAscii,
     false,
     {"3A 30 31 30 33 30 34 31 30 30 30 31 30 30 31 44 38 0D 0A"},
     {"ErrorLine Invalid packet: [01 03 04 10  00 10 01 D8  ]"}},
    {"AsciiWithoutCheckSumDeliversTheBytes",
     TStreamFraming::sfAscii,
     true,
     {"3A 30 31 30 33 30 34 31 30 30 30 31 30 30 31 44 38 0D 0A"},
     {"Frame 01 03 04 10 00 10 01 D8"}},
    {"DatagramFrameAndMore",
     TStreamFraming::sfMbapDatagram,
     false,
     {kTcpAnswer + " 00 01"},
     {"Frame " + kTcpAnswer, "Caption +", "Console 00 01 "}},
    // What a datagram holds is all there is: the next one does not complete a frame.
    {"DatagramsDoNotJoin",
     TStreamFraming::sfMbapDatagram,
     false,
     {"00 02 00 00 00 05 01 03", "02 12 34", kTcpAnswer},
     {"Caption +", "Console 00 02 00 00  00 05 01 03  ", "Caption +", "Console 02 12 34 ",
      "Frame " + kTcpAnswer}},
    {"DatagramOfTwoFrames",
     TStreamFraming::sfMbapDatagram,
     false,
     {kTcpAnswer + " " + kTcpAnswer},
     {"Frame " + kTcpAnswer, "Frame " + kTcpAnswer}},
};

INSTANTIATE_TEST_SUITE_P(Reads, TcpLinkFramings, ::testing::ValuesIn(kFramingCases),
                         [](const auto& row) { return std::string(row.param.Name); });

// RTU without check sum: only the silence after the latest bytes ends the answer, as the send
// steps see it; the bytes of the place of the CRC are left off.
TEST(TcpLinkSilentRtu, TheAnswerEndsAfterTheStreamFellSilent) {
  TFakeSocket socket;
  TRecordingTcpHost host;
  TTcpLink link(socket, host);
  link.SetFraming(TStreamFraming::sfRtu, true);
  link.Connect("127.0.0.1", "502");
  socket.Accept();
  host.Log.clear();

  socket.Receive(FrameBytes("01 03 04 10"));
  link.CheckIncompleteFrame(1000, 300, false);  // the step that first sees the bytes
  socket.Receive(FrameBytes("00 10 01 32 F3"));
  link.CheckIncompleteFrame(1010, 300, false);  // more came: the silence starts again
  link.CheckIncompleteFrame(1010 + TTcpLink::kRtuStreamSilenceMs, 300, false);
  EXPECT_TRUE(host.Log.empty());
  link.CheckIncompleteFrame(1011 + TTcpLink::kRtuStreamSilenceMs, 300, false);
  EXPECT_EQ(host.Log, std::vector<std::string>{kAnswerFrame});
  EXPECT_FALSE(link.HasIncompleteFrame());
}

// An RTU frame that never completes (a CRC that does not match) is dropped once it has waited
// the answer time-out, as an incomplete Modbus TCP frame is.
TEST(TcpLinkSilentRtu, AFrameThatNeverCompletesIsDroppedAfterTheTimeOut) {
  TFakeSocket socket;
  TRecordingTcpHost host;
  TTcpLink link(socket, host);
  link.SetFraming(TStreamFraming::sfRtu, false);
  link.Connect("127.0.0.1", "502");
  socket.Accept();
  host.Log.clear();
  socket.Receive(FrameBytes("01 03 04 10 00 10 01 32 F4"));
  link.CheckIncompleteFrame(1000, 300, false);
  link.CheckIncompleteFrame(1300, 300, false);
  EXPECT_TRUE(host.Log.empty());
  link.CheckIncompleteFrame(1301, 300, false);
  EXPECT_EQ(host.Log,
            (std::vector<std::string>{"Caption +", "Console 01 03 04 10  00 10 01 32  F4 "}));
}

}  // namespace
}  // namespace vorbel
