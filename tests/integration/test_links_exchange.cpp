// The whole exchange path against Modbus implementations that nobody here wrote (pymodbus and
// libmodbus): the main window's logic queues requests, Timer1's send step frames them, the Qt
// socket or the serial I/O thread carries them, and the answers come back through the queue.
// Every row runs against its own slave on a fresh link: pymodbus over TCP and over a socat pty
// pair in RTU and in ASCII framing, and the libmodbus slave over TCP and RTU.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "links_test_support.h"
#include "support/fake_que_ports.h"
#include "support/loopback_port.h"
#include "support/main_form_rig.h"
#include "support/slave_choices.h"
#include "support/slave_link.h"

namespace vorbel {
namespace {

using test::kWait;
using test::SlaveRegisters;
using test::TMainFormRig;
using test::TPeerFraming;
using test::TSlaveChoice;
using test::TSlaveLayout;
using test::TSlaveOnLink;
using test::TSlaveSoftware;

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class ExchangeThroughTheQueue : public ::testing::TestWithParam<TSlaveChoice> {
 protected:
  void SetUp() override {
    if (GetParam().Software == TSlaveSoftware::ssLibmodbus && test::kSlaveProgram.empty())
      GTEST_SKIP() << "built without libmodbus";
    Slave = std::make_unique<TSlaveOnLink>(GetParam(), test::kSlaveProgram);
    // The slaves answer within milliseconds; a long time-out keeps a loaded machine from
    // repeating requests in the tests that count them.
    Rig.View.SetText(TControl::TimeOutEdit, "1000");
    ASSERT_TRUE(Rig.OpenLink(Slave->Address(), GetParam().Framing, kWait)) << Slave->Address();
  }

  bool Tcp() const { return GetParam().Framing == TPeerFraming::pfTcp; }

  // The link is closed before its slave stops.
  std::unique_ptr<TSlaveOnLink> Slave;
  TMainFormRig Rig;
};

TEST_P(ExchangeThroughTheQueue, ReadsAndWritesHoldingRegisters) {
  TQue& que = Rig.Que();
  que.EnqueueRead(0, 10, 0x03);
  ASSERT_TRUE(Rig.WaitIdle(kWait));
  EXPECT_EQ(que.LastResult(), SlaveRegisters(0, 10));

  const TBytes device{TSlaveLayout::kDeviceId};
  que.Enqueue({0x06, 0x00, 0x05, 0x12, 0x34}, device, 0x1234, TReqPurpose::rpRegisters);
  ASSERT_TRUE(Rig.WaitIdle(kWait));
  // The device echoed the value written: the register flashes lime, not red.
  EXPECT_TRUE(Rig.Form->Registers().Flash().FlashOn);
  EXPECT_EQ(Rig.Form->Registers().Flash().FlashColor, colors::Lime);

  que.Enqueue({0x10, 0x00, 0x06, 0x00, 0x02, 0x04, 0xAA, 0xBB, 0xCC, 0xDD}, device, 0,
              TReqPurpose::rpRegisters);
  que.EnqueueRead(4, 5, 0x03);
  ASSERT_TRUE(Rig.WaitIdle(kWait));
  EXPECT_EQ(que.LastResult(), (TRegArray{{4, TSlaveLayout::Register(4)},
                                         {5, 0x1234},
                                         {6, 0xAABB},
                                         {7, 0xCCDD},
                                         {8, TSlaveLayout::Register(8)}}));

  EXPECT_EQ(que.Sent(), 4);
  EXPECT_EQ(que.Repeats(), 0);
  EXPECT_EQ(que.TimeOuts(), 0);
  EXPECT_EQ(que.UnDef(), 0);
  EXPECT_EQ(Rig.View.Indicator, colors::Green);
  EXPECT_TRUE(Rig.View.ErrorLines.empty());
  EXPECT_TRUE(Rig.View.PlainErrorLines.empty());
  // A frame lost between reads would have marked the caption with "+". (A serial line may mark
  // it with "." whenever the system splits an answer, which is no fault.)
  if (Tcp()) {
    EXPECT_EQ(Rig.View.Caption(), Rig.Form->BaseCaption());
  }
}

TEST_P(ExchangeThroughTheQueue, ExceptionReplyIsCountedAsUndefined) {
  TQue& que = Rig.Que();
  que.EnqueueRead(TSlaveLayout::kRegisterCount + 900, 1, 0x03);
  ASSERT_TRUE(Rig.WaitIdle(kWait));
  EXPECT_EQ(que.UnDef(), 1);
  EXPECT_EQ(que.Sent(), 1);
  EXPECT_EQ(que.Repeats(), 0);
  EXPECT_EQ(que.TimeOuts(), 0);
  EXPECT_TRUE(que.LastResult().empty());
  EXPECT_EQ(Rig.View.Indicator, colors::Red);
  // Illegal data address. An ASCII frame reaches the queue with its LRC byte, which the dump
  // shows.
  const std::string dump = GetParam().Framing == TPeerFraming::pfAscii ? "] 83 02 7A " : "] 83 02 ";
  ASSERT_EQ(Rig.View.ErrorLines.size(), 1U);
  EXPECT_TRUE(EndsWith(Rig.View.ErrorLines[0], dump)) << Rig.View.ErrorLines[0];
}

TEST_P(ExchangeThroughTheQueue, SilentDeviceIsAskedMaxAttemptsTimesThenGivenUp) {
  Rig.View.SetText(TControl::DeviceEdit, "2");  // no slave answers device 2
  Rig.View.SetText(TControl::TimeOutEdit, "100");
  Rig.View.SetText(TControl::AttemptsEdit, "3");
  TQue& que = Rig.Que();
  que.EnqueueRead(0, 10, 0x03);
  ASSERT_TRUE(Rig.WaitFor([&] { return que.TimeOuts() == 1; }, kWait));
  EXPECT_EQ(que.Sent(), 3);
  EXPECT_EQ(que.Repeats(), 2);
  EXPECT_EQ(que.UnDef(), 0);
  EXPECT_EQ(que.QueuedCount(), 0U);
  EXPECT_EQ(Rig.View.Indicator, colors::Red);
  // Transaction ids 0, 1 and 2 since the link opened; the last one is named.
  ASSERT_EQ(Rig.View.ErrorLines.size(), 1U);
  EXPECT_TRUE(EndsWith(Rig.View.ErrorLines[0], "] Time out 02 on fnc=03 query: 03 00 00 00  0A "))
      << Rig.View.ErrorLines[0];
  // Nothing came back, so the serial thread's own time-outs wrote no line.
  EXPECT_TRUE(Rig.View.PlainErrorLines.empty());
}

INSTANTIATE_TEST_SUITE_P(Slaves, ExchangeThroughTheQueue, test::EverySlave(),
                         test::SlaveChoiceName);

// A link that cannot open: no slave at all behind the address.
struct TUnreachable {
  const char* Name;
  bool Serial;
};

void PrintTo(const TUnreachable& row, std::ostream* out) {
  *out << row.Name;
}

class LinkThatCannotOpen : public ::testing::TestWithParam<TUnreachable> {};

TEST_P(LinkThatCannotOpen, EndsOfflineWithTheBlinkAndAnEmptyQueue) {
  test::TRefusingPort refusing;
  TMainFormRig rig;
  rig.Que().EnqueueRead(0, 10, 0x03);  // queued while offline: opening clears it
  rig.View.SetItemIndex(TControl::SpeedBox, TMainFormRig::kSpeed115200);
  rig.EnterAddress(GetParam().Serial ? "/dev/vorbel-no-such-port"
                                     : "127.0.0.1:" + std::to_string(refusing.Port()));
  ASSERT_TRUE(rig.WaitFor([&] { return rig.Form->BlinkCount() == 0; }, kWait));
  EXPECT_FALSE(rig.Form->Online());
  EXPECT_EQ(rig.Que().QueuedCount(), 0U);
  EXPECT_TRUE(rig.View.Boxes.empty());
  // The blink: plain, then red.
  rig.Form->BlinkTimerTimer();
  EXPECT_FALSE(rig.View.LinkStateRedFill);
  rig.Form->BlinkTimerTimer();
  EXPECT_TRUE(rig.View.LinkStateRedFill);
  EXPECT_FALSE(rig.View.LinkStateOnline);
}

INSTANTIATE_TEST_SUITE_P(Links, LinkThatCannotOpen,
                         ::testing::Values(TUnreachable{"RefusedTcpPort", false},
                                           TUnreachable{"MissingSerialDevice", true}),
                         [](const ::testing::TestParamInfo<TUnreachable>& row) {
                           return row.param.Name;
                         });

}  // namespace
}  // namespace vorbel
