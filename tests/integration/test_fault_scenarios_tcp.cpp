// Faults of a Modbus TCP device, each scripted byte for byte by the peer of
// tests/peers/scripted_tcp_peer.py: the outcome of the read that meets the fault (counters,
// stored values, error lines, caption marks, console dumps), then a good read on the same link.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "links_test_support.h"
#include "support/fault_scenarios.h"
#include "support/main_form_rig.h"
#include "support/peer_process.h"

namespace vorbel::test {
namespace {

// The proper answer to the fault read, with the request's own transaction id.
constexpr const char* kAnswer = "ID 00 00 00 07 01 03 04 10 10 10 11";

struct TTcpRow {
  const char* Name;
  std::vector<std::string> Steps;  // the peer's script, one step per request
  int TimeOut = 1000;
  int Attempts = 2;
  TCounters Counters;
  std::vector<std::string> Errors{};
  bool Stored = false;  // the fault read's own values reached the register monitor
  std::string CaptionMarks{};
  std::vector<std::string> Console{};  // plain dump lines of incomplete frames
  bool CheckTraces = true;             // the caption marks and the console lines are known
  bool Closed = false;                 // the peer ended the connection; the test connects again
};

void PrintTo(const TTcpRow& row, std::ostream* out) {
  *out << row.Name;
}

class TcpFault : public ::testing::TestWithParam<TTcpRow> {
 protected:
  TcpFault() : Peer(Command(GetParam().Steps)) {}

  static std::vector<std::string> Command(const std::vector<std::string>& steps) {
    std::vector<std::string> argv{"/usr/bin/python3", VORBEL_SCRIPTED_TCP_PEER};
    argv.insert(argv.end(), steps.begin(), steps.end());
    return argv;
  }

  void SetUp() override {
    const auto port = Peer.WaitForLine("READY ", kWait);
    ASSERT_TRUE(port);
    Address = "127.0.0.1:" + *port;
    Rig.View.SetText(TControl::TimeOutEdit, std::to_string(GetParam().TimeOut));
    Rig.View.SetText(TControl::AttemptsEdit, std::to_string(GetParam().Attempts));
    ASSERT_TRUE(Rig.OpenLink(Address, TPeerFraming::pfTcp, kWait));
  }

  std::vector<std::string> ConsoleTexts() const {
    std::vector<std::string> texts;
    for (const auto& line : Rig.View.ConsoleLines)
      texts.push_back(line.Text);
    return texts;
  }

  TPeerProcess Peer;
  std::string Address;
  TMainFormRig Rig;
};

TEST_P(TcpFault, EndsAsScriptedAndTheNextReadSucceeds) {
  const TTcpRow& row = GetParam();
  Rig.Que().EnqueueRead(kFaultRead, kReadCount, 0x03);
  if (row.Closed) {
    ASSERT_TRUE(Rig.WaitFor([&] { return !Rig.Form->Online(); }, kWait));
  } else {
    ASSERT_TRUE(Rig.WaitIdle(kWait));
  }
  EXPECT_EQ(CountersOf(Rig.Que()), row.Counters);
  EXPECT_EQ(ErrorTexts(Rig.View), row.Errors);
  // LastResult is what the register monitor was handed last; the connection emptied it.
  EXPECT_EQ(Rig.Que().LastResult(),
            row.Stored ? SlaveRegisters(kFaultRead, kReadCount) : TRegArray{});
  if (row.CheckTraces) {
    EXPECT_EQ(Rig.View.Caption(), Rig.Form->BaseCaption() + row.CaptionMarks);
    EXPECT_EQ(ConsoleTexts(), row.Console);
  }

  if (row.Closed) {
    Rig.Form->AddrComboBoxKeyPress();
    ASSERT_TRUE(Rig.WaitOnline(kWait));
    EXPECT_EQ(Rig.Que().QueuedCount(), 0U);
  }
  const TCounters before = CountersOf(Rig.Que());
  const std::size_t errors = Rig.View.ErrorLines.size();
  Rig.Que().EnqueueRead(kGoodRead, kReadCount, 0x03);
  ASSERT_TRUE(Rig.WaitIdle(kWait));
  EXPECT_EQ(Rig.Que().LastResult(), SlaveRegisters(kGoodRead, kReadCount));
  EXPECT_EQ(CountersOf(Rig.Que()).Sent, before.Sent + 1);
  EXPECT_EQ(CountersOf(Rig.Que()).UnDef, before.UnDef);
  EXPECT_EQ(Rig.View.ErrorLines.size(), errors);
  EXPECT_EQ(Rig.View.Indicator, colors::Green);
}

std::vector<TTcpRow> Rows() {
  const std::string answer = kAnswer;
  return {
      // A length below 2 holds no function code and one above 254 more than any PDU: no frame
      // begins there. The bytes are dropped with a "+" and their dump up to the next place where
      // one can begin; the last bytes of a read wait, as they may begin a frame that the next
      // read completes, and are dropped when it shows that none does.
      {.Name = "mbap_length_0_then_the_answer",
       .Steps = {"send: ID 00 00 00 00 " + answer},
       .Counters = {1, 0, 0, 0},
       .Stored = true,
       .CaptionMarks = "+",
       .Console = {"00 00 00 00  00 00 "}},
      {.Name = "mbap_length_1",
       .Steps = {"send: ID 00 00 00 01 01"},
       .TimeOut = 500,
       .Counters = {2, 1, 0, 0},
       .Stored = true,
       .CaptionMarks = "++",
       .Console = {"00 00 00 00  00 ", "01 01 "}},
      {.Name = "mbap_length_255",
       .Steps = {"send: ID 00 00 00 FF 01 03 04 10 10 10 11"},
       .TimeOut = 500,
       .Counters = {2, 1, 0, 0},
       .Stored = true,
       .CaptionMarks = "++",
       .Console = {"00 00 00 00  00 FF 01 03  04 10 10 ", "10 11 "}},
      {.Name = "mbap_length_65535",
       .Steps = {"send: ID 00 00 FF FF 01 03 04 10 10 10 11"},
       .TimeOut = 500,
       .Counters = {2, 1, 0, 0},
       .Stored = true,
       .CaptionMarks = "++",
       .Console = {"00 00 00 00  FF FF 01 03  04 10 10 ", "10 11 "}},
      // The link completes a frame over as many reads as it takes.
      {.Name = "answer_one_byte_at_a_time",
       .Steps = {"bytes: " + answer},
       .Counters = {1, 0, 0, 0},
       .Stored = true},
      {.Name = "two_frames_in_one_read_the_second_for_no_request",
       .Steps = {"send: " + answer + " 77 77 00 00 00 07 01 03 04 AA AA BB BB"},
       .Counters = {1, 0, 0, 0},
       .Stored = true},
      // The answer comes right before the next read's own answer, after the give-up.
      {.Name = "late_answer_after_a_give_up",
       .Steps = {"hold: " + answer},
       .TimeOut = 300,
       .Attempts = 1,
       .Counters = {1, 0, 1, 0},
       .Errors = {"Time out 00 on fnc=03 query: 03 00 10 00  02 "}},
      // The fault read's answer comes again, with its own id, before the good read's answer.
      {.Name = "duplicated_answer_before_the_next_answer",
       .Steps = {"good",
                 "send: PREV 00 00 00 07 01 03 04 10 10 10 11 "
                 "ID 00 00 00 07 01 03 04 10 20 10 21"},
       .Counters = {1, 0, 0, 0},
       .Stored = true},
      {.Name = "answer_from_another_id",
       .Steps = {"send: ID 00 00 00 07 02 03 04 10 10 10 11"},
       .Counters = {1, 0, 0, 1},
       .Errors = {"02 03 04 10  10 10 11  on fnc=03"}},
      // The part of the answer waits for the rest and goes with the connection, without a trace.
      // Another device asks for the read again (05h): it is sent again as a repeat.
      {.Name = "another_id_answers_05",
       .Steps = {"send: ID 00 00 00 03 02 05 00"},
       .Counters = {2, 1, 0, 0},
       .Stored = true},
      // Another device with 83h: the read ends without a count or a line.
      {.Name = "another_id_answers_83",
       .Steps = {"send: ID 00 00 00 03 02 83 02"},
       .Counters = {1, 0, 0, 0}},
      // The request stays queued until the next connection clears the queue.
      {.Name = "peer_closes_mid_answer",
       .Steps = {"close: ID 00 00 00 07 01 03 04 10"},
       .Counters = {1, 0, 0, 0},
       .Closed = true},
      // Whether the part before the reset is still read depends on the moment the reset comes.
      {.Name = "peer_resets_mid_answer",
       .Steps = {"reset: ID 00 00 00 07 01 03 04 10"},
       .Counters = {1, 0, 0, 0},
       .CheckTraces = false,
       .Closed = true},
  };
}

std::vector<TTcpRow> ExceptionRows() {
  static const char* const kNames[] = {"exception_01", "exception_02", "exception_03",
                                       "exception_04", "exception_05", "exception_06",
                                       "exception_07", "exception_08", "exception_09",
                                       "exception_0A", "exception_0B"};
  std::vector<TTcpRow> rows;
  for (int code = 1; code <= 0x0B; ++code) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", code);
    rows.push_back({.Name = kNames[code - 1],
                    .Steps = {std::string("send: ID 00 00 00 03 01 83 ") + hex},
                    .Counters = {1, 0, 0, 1},
                    .Errors = {std::string("83 ") + hex + " "}});
  }
  return rows;
}

// Bytes that no frame can begin with are dropped up to the next place where one can, so the
// answers behind them are framed as they come.
std::vector<TTcpRow> StreamRows() {
  return {
      // A byte more after every answer: each costs a "+" and its dump once the next answer shows
      // that no header begins with it; the good read is answered at its first transmission.
      {.Name = "a_byte_after_each_answer",
       .Steps = {"tail: FF", "tail: FF"},
       .Counters = {1, 0, 0, 0},
       .Stored = true},
      // 4 MiB of frames for no request in one read, the answer behind them.
      {.Name = "flood_of_frames_before_the_answer",
       .Steps = {"flood: 77 77 00 00 00 05 01 03 02 AA AA"},
       .TimeOut = 10000,
       .Attempts = 1,
       .Counters = {1, 0, 0, 0},
       .Stored = true},
  };
}

// A length field the device does not fill, yet within the longest frame: the bytes wait for the
// rest until the request has waited its whole time-out.
std::vector<TTcpRow> ResyncRows() {
  return {{.Name = "mbap_length_254_with_7_bytes_after_the_header",
           .Steps = {"send: ID 00 00 00 FE 01 03 04 10 10 10 11"},
           .TimeOut = 300,
           .Attempts = 1,
           .Counters = {1, 0, 1, 0},
           .Errors = {"Time out 00 on fnc=03 query: 03 00 10 00  02 "},
           .CaptionMarks = "+",
           .Console = {"00 00 00 00  00 FE 01 03  04 10 10 10  11 "},
           .CheckTraces = false}};
}

std::string RowName(const ::testing::TestParamInfo<TTcpRow>& info) {
  return info.param.Name;
}

INSTANTIATE_TEST_SUITE_P(Scripted, TcpFault, ::testing::ValuesIn(Rows()), RowName);
INSTANTIATE_TEST_SUITE_P(ExceptionCodes, TcpFault, ::testing::ValuesIn(ExceptionRows()), RowName);
INSTANTIATE_TEST_SUITE_P(Stream, TcpFault, ::testing::ValuesIn(StreamRows()), RowName);
// The short frame is dropped when its request has waited its whole time-out, and the stream is
// framed afresh from the good read's answer on.
INSTANTIATE_TEST_SUITE_P(Resync, TcpFault, ::testing::ValuesIn(ResyncRows()), RowName);

// Answers under the read's own transaction id that do not fit the read: refused with their dump,
// and the read waits on for its repeat. Another device that asks for the read again at every
// attempt ends it as an answer from another device when the attempts are used up.
std::vector<TTcpRow> StrictRows() {
  return {
      {.Name = "answer_with_two_registers_more",
       .Steps = {"send: ID 00 00 00 0B 01 03 08 10 10 10 11 10 12 10 13"},
       .TimeOut = 300,
       .Counters = {2, 1, 0, 1},
       .Errors = {"01 03 08 10  10 10 11 10  12 10 13  on fnc=03"},
       .Stored = true},
      {.Name = "answer_without_byte_count",
       .Steps = {"send: ID 00 00 00 02 01 03"},
       .TimeOut = 300,
       .Counters = {2, 1, 0, 1},
       .Errors = {"01 03  on fnc=03"},
       .Stored = true},
      {.Name = "another_id_asks_again_at_every_attempt",
       .Steps = {"send: ID 00 00 00 03 02 05 00", "send: ID 00 00 00 03 02 05 00"},
       .Counters = {2, 1, 0, 1},
       .Errors = {"02 05 00  on fnc=03"}},
  };
}

INSTANTIATE_TEST_SUITE_P(Strict, TcpFault, ::testing::ValuesIn(StrictRows()), RowName);

}  // namespace
}  // namespace vorbel::test
