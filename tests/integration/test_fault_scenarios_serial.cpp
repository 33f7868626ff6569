// Faults of a serial line, injected per frame by the line simulator between the program and a
// pymodbus slave in RTU or ASCII framing: the outcome of the read that meets the fault (counters,
// stored values, the queue's and the I/O thread's error lines), then a good read on the same link.
// A late answer, and a device that disappears while the link is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/unit_utils.h"
#include "links/port_open_failure.h"
#include "links_test_support.h"
#include "support/fault_scenarios.h"
#include "support/line_simulator.h"
#include "support/main_form_rig.h"

namespace vorbel::test {
namespace {

// SpeedBox entries.
constexpr int kSpeed9600 = 6;
constexpr int kSpeed1200 = 9;

struct TSerialRow {
  const char* Name;
  bool Ascii = false;
  int Baud = 9600;
  const char* Script = "";
  int TimeOut = 300;
  int Attempts = 2;
  TCounters Counters;
  std::vector<std::string> Errors{};      // the queue's lines
  std::vector<std::string> PlainLines{};  // the I/O thread's lines
  bool Stored = false;
  // Answers that are over on the line before the good read is queued.
  std::size_t SettleAnswers = 0;
};

void PrintTo(const TSerialRow& row, std::ostream* out) {
  *out << row.Name;
}

std::string Dump(std::string_view hex) {
  return HexDump(HexToBytes(KeepHexDigits(hex)), THexStyle::Spaced);
}

// The RTU answer to the fault read, as the slave sends it, with the bits of mask flipped in a byte.
std::string FaultReadAnswer(std::size_t byte, std::uint8_t mask) {
  TBytes frame = HexToBytes(KeepHexDigits("01 03 04 10 10 10 11"));
  const std::uint16_t crc = Crc16(frame);
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  frame[byte] ^= mask;
  return HexDump(frame, THexStyle::Spaced);
}

class SerialFault : public ::testing::TestWithParam<TSerialRow> {
 protected:
  void SetUp() override {
    const TSerialRow& row = GetParam();
    Line = std::make_unique<TLineSimulator>(TLineSettings{row.Baud, false, row.Ascii},
                                            ParseFaultScript(row.Script));
    Slave = std::make_unique<TPymodbusPeer>(row.Ascii ? TPeerFraming::pfAscii : TPeerFraming::pfRtu,
                                            Line->PeerPath());
    Rig.View.SetText(TControl::TimeOutEdit, std::to_string(row.TimeOut));
    Rig.View.SetText(TControl::AttemptsEdit, std::to_string(row.Attempts));
    ASSERT_TRUE(Rig.OpenLink(Line->ProgramPath(),
                             row.Ascii ? TPeerFraming::pfAscii : TPeerFraming::pfRtu, kWait,
                             row.Baud == 1200 ? kSpeed1200 : kSpeed9600));
  }

  // What went over the line, for a failure to show.
  void TearDown() override {
    if (!HasFailure() || !Line) return;
    Line->WaitForFrames(TLineDirection::ToPeer, 2, std::chrono::milliseconds(500));
    std::ostringstream out;
    for (const auto& f : Line->Frames())
      out << (f.Direction == TLineDirection::ToPeer ? "request " : "answer  ")
          << std::chrono::duration<double, std::milli>(f.Start).count() << " to "
          << std::chrono::duration<double, std::milli>(f.End).count() << " ms: " << HexDump(f.Bytes)
          << "\n";
    ADD_FAILURE() << "the line:\n" << out.str();
  }

  std::unique_ptr<TLineSimulator> Line;
  std::unique_ptr<TPymodbusPeer> Slave;
  TMainFormRig Rig;  // last: its serial thread ends before the line goes
};

TEST_P(SerialFault, EndsAsScriptedAndTheNextReadSucceeds) {
  const TSerialRow& row = GetParam();
  Rig.Que().EnqueueRead(kFaultRead, kReadCount, 0x03);
  ASSERT_TRUE(Rig.WaitIdle(kWait));
  EXPECT_EQ(CountersOf(Rig.Que()), row.Counters);
  EXPECT_EQ(ErrorTexts(Rig.View), row.Errors);
  EXPECT_EQ(Rig.View.PlainErrorLines, row.PlainLines);
  EXPECT_EQ(Rig.Que().LastResult(),
            row.Stored ? SlaveRegisters(kFaultRead, kReadCount) : TRegArray{});

  ASSERT_TRUE(Line->WaitForFrames(TLineDirection::ToProgram, row.SettleAnswers, kWait));
  const TCounters before = CountersOf(Rig.Que());
  const std::size_t errors = Rig.View.ErrorLines.size();
  Rig.Que().EnqueueRead(kGoodRead, kReadCount, 0x03);
  ASSERT_TRUE(Rig.WaitIdle(kWait));
  EXPECT_EQ(Rig.Que().LastResult(), SlaveRegisters(kGoodRead, kReadCount));
  EXPECT_EQ(CountersOf(Rig.Que()),
            (TCounters{before.Sent + 1, before.Repeats, before.TimeOuts, before.UnDef}));
  EXPECT_EQ(Rig.View.ErrorLines.size(), errors);
  EXPECT_EQ(Rig.View.Indicator, colors::Green);
}

std::vector<TSerialRow> Rows() {
  return {
      // The CRC's high byte is wrong: never delivered, reported at the time-out, repeated.
      {.Name = "wrong_crc",
       .Script = "answer 1: flip bit 0 of byte 8",
       .Counters = {2, 1, 0, 0},
       .PlainLines = {"TimeOut, buffer: [" + FaultReadAnswer(8, 0x01) + "]"},
       .Stored = true},
      // The device address reads "00": the LRC does not match; the packet leaves the buffer, so
      // the time-out writes no line.
      {.Name = "wrong_lrc_ascii",
       .Ascii = true,
       .Script = "answer 1: flip bit 0 of byte 2",
       .Counters = {2, 1, 0, 0},
       .PlainLines = {"Invalid packet: [" + Dump("00 03 04 10 10 10 11 B7") + "]"},
       .Stored = true},
      // The answer is found behind the noise.
      {.Name = "noise_before_rtu",
       .Script = "answer 1: noise before 00 FF",
       .Counters = {1, 0, 0, 0},
       .Stored = true},
      // Noise right behind the answer, without a silence between: the answer is taken as long as
      // its byte count says.
      {.Name = "noise_after_rtu",
       .Script = "answer 1: noise after 11 22",
       .Counters = {1, 0, 0, 0},
       .Stored = true},
      {.Name = "noise_before_ascii",
       .Ascii = true,
       .Script = "answer 1: noise before 00 41 0D 0A",
       .Counters = {1, 0, 0, 0},
       .Stored = true},
      // The start of another packet after the line end waits in the buffer; the next write
      // empties it.
      {.Name = "noise_after_ascii",
       .Ascii = true,
       .Script = "answer 1: noise after 3A 30 31",
       .Counters = {1, 0, 0, 0},
       .Stored = true},
      {.Name = "answer_one_byte_at_a_time_rtu",
       .Script = "answer 1: gap 3 chars before byte 1; answer 1: gap 3 chars before byte 2;"
                 "answer 1: gap 3 chars before byte 3; answer 1: gap 3 chars before byte 4;"
                 "answer 1: gap 3 chars before byte 5; answer 1: gap 3 chars before byte 6;"
                 "answer 1: gap 3 chars before byte 7; answer 1: gap 3 chars before byte 8",
       .Counters = {1, 0, 0, 0},
       .Stored = true},
      {.Name = "answer_from_another_id_rtu",
       .Script = "answer 1: address 05",
       .Counters = {1, 0, 0, 1},
       .Errors = {Dump("05 03 04 10 10 10 11") + " on fnc=03"}},
      {.Name = "answer_from_another_id_ascii",
       .Ascii = true,
       .Script = "answer 1: address 05",
       .Counters = {1, 0, 0, 1},
       .Errors = {Dump("05 03 04 10 10 10 11 B3") + " on fnc=03"}},
      // Requests for device 07h, which the slave does not answer: silence, then a repeat.
      {.Name = "two_time_outs_and_repeats_at_1200",
       .Baud = 1200,
       .Script = "request 1: address 07; request 2: address 07",
       .TimeOut = 600,
       .Attempts = 3,
       .Counters = {3, 2, 0, 0},
       .Stored = true},
      {.Name = "give_up_at_1200",
       .Baud = 1200,
       .Script = "request 1: address 07; request 2: address 07",
       .TimeOut = 600,
       .Attempts = 2,
       .Counters = {2, 1, 1, 0},
       // The transaction id of the last transmission.
       .Errors = {"Time out 01 on fnc=03 query: 03 00 10 00  02 "}},
  };
}

// The answer once more, 3.5 characters later, over on the line before the good read is queued:
// with nothing in flight the copy should go unused.
std::vector<TSerialRow> CopyBeforeTheNextReadRows() {
  return {{.Name = "two_frames_in_one_read_rtu",
           .Script = "answer 1: duplicate",
           .Counters = {1, 0, 0, 0},
           .Stored = true,
           .SettleAnswers = 2},
          {.Name = "two_frames_in_one_read_ascii",
           .Ascii = true,
           .Script = "answer 1: duplicate",
           .Counters = {1, 0, 0, 0},
           .Stored = true,
           .SettleAnswers = 2}};
}

// The answer once more, 3.5 characters later, while the good read's request is going out.
std::vector<TSerialRow> CopyDuringTheNextRequestRows() {
  return {{.Name = "copy_during_the_next_request_rtu",
           .Script = "answer 1: duplicate",
           .Counters = {1, 0, 0, 0},
           .Stored = true},
          {.Name = "copy_during_the_next_request_ascii",
           .Ascii = true,
           .Script = "answer 1: duplicate",
           .Counters = {1, 0, 0, 0},
           .Stored = true}};
}

std::string RowName(const ::testing::TestParamInfo<TSerialRow>& info) {
  return info.param.Name;
}

INSTANTIATE_TEST_SUITE_P(Scripted, SerialFault, ::testing::ValuesIn(Rows()), RowName);
// The copy is handed over after the good read has been queued and is taken as its answer,
// although that read was never sent: the read ends with the copy's values at its addresses.
INSTANTIATE_TEST_SUITE_P(CopyBeforeTheNextRead, SerialFault,
                         ::testing::ValuesIn(CopyBeforeTheNextReadRows()), RowName);
// The copy begins while the good read's request is going out, and is taken as its answer: its
// values are stored at the good read's addresses. On a line only the time the request takes at
// the line's speed tells the two apart, and a pseudo-terminal pair, whose far end may be a program
// that answers at once, has no such time; a copy that comes before the request is written is
// dropped.
INSTANTIATE_TEST_SUITE_P(DISABLED_CopyDuringTheNextRequest, SerialFault,
                         ::testing::ValuesIn(CopyDuringTheNextRequestRows()), RowName);

// The device answers the first of two reads 1000 ms late, just after its time-out (TimeOut 1000,
// one attempt), while the second waits to go out, as the chunks of a long read do. The late
// answer is discarded and counted as undefined; the second read goes out once the line has
// fallen silent and gets its own answer: no value is stored at the wrong addresses.
TEST(SerialLateAnswer, IsDiscardedAndTheNextReadGetsItsOwnAnswer) {
  auto line = std::make_unique<TLineSimulator>(TLineSettings{9600, false, false},
                                               ParseFaultScript("answer 1: delay 1000 ms"));
  auto slave = std::make_unique<TPymodbusPeer>(TPeerFraming::pfRtu, line->PeerPath());
  TMainFormRig rig;  // after the line: its serial thread ends first
  rig.View.SetText(TControl::TimeOutEdit, "1000");
  rig.View.SetText(TControl::AttemptsEdit, "1");
  ASSERT_TRUE(rig.OpenLink(line->ProgramPath(), TPeerFraming::pfRtu, kWait, kSpeed9600));
  rig.Que().EnqueueRead(kFaultRead, kReadCount, 0x03);
  rig.Que().EnqueueRead(kGoodRead, kReadCount, 0x03);
  ASSERT_TRUE(rig.WaitIdle(kWait));

  EXPECT_EQ(rig.Que().LastResult(), SlaveRegisters(kGoodRead, kReadCount));
  EXPECT_EQ(CountersOf(rig.Que()), (TCounters{2, 0, 1, 1}));
  EXPECT_EQ(ErrorTexts(rig.View),
            std::vector<std::string>{"Time out 00 on fnc=03 query: 03 00 10 00  02 "});
  EXPECT_EQ(rig.View.PlainErrorLines,
            std::vector<std::string>{"Discarded, buffer: [" + FaultReadAnswer(0, 0) + "]"});
  const auto answers = line->Frames(TLineDirection::ToProgram);
  const auto requests = line->Frames(TLineDirection::ToPeer);
  ASSERT_EQ(requests.size(), 2u);
  ASSERT_FALSE(answers.empty());
  EXPECT_GT(requests[1].Start, answers[0].End) << "the second read waited for the late answer";
}

// The pseudo-terminal goes away under the open port, as a USB adapter that is pulled out: the
// next read finds it gone, the link goes offline by itself with the reason on the error page, and
// a new line works.
TEST(SerialDeviceGone, TheLinkGoesOfflineWithTheReasonAndTheNextLineWorks) {
  auto line = std::make_unique<TLineSimulator>(TLineSettings{9600, false, false});
  auto slave = std::make_unique<TPymodbusPeer>(TPeerFraming::pfRtu, line->PeerPath());
  TMainFormRig rig;  // after the line: its serial thread ends first
  rig.View.SetText(TControl::TimeOutEdit, "300");
  rig.View.SetText(TControl::AttemptsEdit, "1");
  const std::string port = line->ProgramPath();
  ASSERT_TRUE(rig.OpenLink(port, TPeerFraming::pfRtu, kWait, kSpeed9600));
  rig.Que().EnqueueRead(kFaultRead, kReadCount, 0x03);
  ASSERT_TRUE(rig.WaitIdle(kWait));
  ASSERT_EQ(rig.Que().LastResult(), SlaveRegisters(kFaultRead, kReadCount));

  slave.reset();
  line.reset();
  rig.Que().EnqueueRead(kGoodRead, kReadCount, 0x03);
  ASSERT_TRUE(rig.WaitFor([&] { return !rig.Form->Online(); }, kWait))
      << "online with time-outs after the port has gone";
  const std::vector<std::string> errors = ErrorTexts(rig.View);
  EXPECT_NE(std::find(errors.begin(), errors.end(), PortLostText(port)), errors.end());
  EXPECT_EQ(rig.Que().LastResult(), SlaveRegisters(kFaultRead, kReadCount));

  line = std::make_unique<TLineSimulator>(TLineSettings{9600, false, false});
  slave = std::make_unique<TPymodbusPeer>(TPeerFraming::pfRtu, line->PeerPath());
  ASSERT_TRUE(rig.OpenLink(line->ProgramPath(), TPeerFraming::pfRtu, kWait, kSpeed9600));
  rig.Que().EnqueueRead(kGoodRead, kReadCount, 0x03);
  ASSERT_TRUE(rig.WaitIdle(kWait));
  EXPECT_EQ(rig.Que().LastResult(), SlaveRegisters(kGoodRead, kReadCount));
}

}  // namespace
}  // namespace vorbel::test
