// The main window's logic against a window without a toolkit, a socket without a network and a
// dispatcher that the test pumps: start-up, the online state with its blink, the status bar and
// the opening and closing of links as the operator does it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/unit_messages.h"
#include "links/link_framing.h"
#include "main_form_fixture.h"

namespace vorbel {
namespace {

using test::FakeMainView;
using test::MainFormTest;
using test::TBoxKind;

TEST_F(MainFormTest, FreshStartIsOfflineWithBuiltInStateAndNoFiles) {
  Form->FormShow([](const TTranslation&) {});
  EXPECT_EQ(View.Caption(), "Vorbel v" + VersionText());
  EXPECT_EQ(Form->BaseCaption(), View.Caption());
  EXPECT_FALSE(View.LinkStateOnline);
  EXPECT_FALSE(View.LinkStateRedFill);
  EXPECT_FALSE(View.FastTimersRunning);
  EXPECT_EQ(View.ActivePage(), TMainPage::Registers);
  EXPECT_FALSE(View.Visible(TControl::Panel2));
  EXPECT_EQ(View.CounterPanels,
            (std::vector<std::string>{"В очереди: 0", "Отправлено: 0", "TimeOut: 0", "Перезапр.: 0",
                                      "UnDef: 0"}));
  EXPECT_EQ(View.Text(TControl::ConfigFileEdit1), Files.Folder() + "dev_config.txt");
  EXPECT_EQ(View.Text(TControl::ConfigFileEdit2), Files.Folder() + "dev_config.txt");
  EXPECT_TRUE(View.Boxes.empty());
}

TEST_F(MainFormTest, TheDeferredStepRunsOnce) {
  int translations = 0;
  Form->FormShow([&](const TTranslation&) { ++translations; });
  Form->FormShow([&](const TTranslation&) { ++translations; });
  EXPECT_EQ(translations, 1);
}

TEST_F(MainFormTest, GoingOfflineFlashesRedTwiceAndEndsPlain) {
  OpenTcp("127.0.0.1:1502");
  ASSERT_TRUE(Form->Online());
  EXPECT_TRUE(View.FastTimersRunning);
  Form->StatusBarMouseUp(10);  // panel 0: the link closes
  EXPECT_FALSE(Form->Online());
  EXPECT_FALSE(View.FastTimersRunning);
  EXPECT_EQ(BlinkTicks(7), (std::vector<bool>{false, true, false, true, false, false, false}));
  EXPECT_FALSE(View.LinkStateOnline);
}

// Green told of the last answer on a link that has gone: offline the indicator is white again.
TEST_F(MainFormTest, TheIndicatorIsWhiteAgainOffline) {
  OpenTcp("127.0.0.1:1502");
  Form->Que().EnqueueRead(0, 1, 3);
  Form->Timer1Timer();
  Socket.Receive({0, 0, 0, 0, 0, 5, 1, 3, 2, 0x12, 0x34});
  ASSERT_EQ(View.Indicator, colors::Green);
  Form->StatusBarMouseUp(10);
  EXPECT_EQ(View.Indicator, colors::White);
}

// A first start has no stored speed: 9600 is selected and shown rather than none, which would
// open the line after an "Unknow baudrate!" box. A stored speed stays as it was.
TEST_F(MainFormTest, AFirstStartSelects9600AndAStoredSpeedStays) {
  Form->FormShow([](const TTranslation&) {});
  EXPECT_EQ(View.ItemIndex(TControl::SpeedBox), 6);
  EXPECT_EQ(SpeedOfEntry(View.Items(TControl::SpeedBox), 6), 9600);

  View.SetDesignedState();
  test::WriteBytes(Files.Folder() + "vorbel.ini", "[main]\r\nSpeed=3\r\n");
  TMainForm second(TMainFormSetup{View, Tabs, SetRegForm, Dispatcher, Clock, Socket, Files.Folder(),
                                  Files.Folder() + "vorbel.ini", Files.Folder() + "language.ini"});
  second.FormShow([](const TTranslation&) {});
  EXPECT_EQ(View.ItemIndex(TControl::SpeedBox), 3);
}

// A search started offline lost its probe when the link opened and cleared the queue, and stayed
// "running" with nothing sent: it probes its identifier once the link is online.
TEST_F(MainFormTest, ASearchStartedOfflineStartsWhenTheLinkComesOnline) {
  View.SetText(TControl::SFromEdit, "5");
  View.SetText(TControl::SToEdit, "7");
  View.SetChecked(TControl::SearchButton, true);
  Form->SearchPage().SearchButtonClick();
  ASSERT_TRUE(Form->Que().SearchActive());
  OpenTcp("127.0.0.1:1502");
  ASSERT_EQ(Form->Que().QueuedCount(), 1U);
  EXPECT_EQ(Form->Que().Requests()[0].Purpose, TReqPurpose::rpSearch);
  EXPECT_EQ(Form->Que().Requests()[0].Addr, TBytes{0x05});
  Form->Timer1Timer();
  ASSERT_EQ(Socket.Sent.size(), 1U);
  EXPECT_EQ(Socket.Sent[0][6], 0x05);  // the unit of the MBAP header
}

// The settings restore the start and the count before their bases; the Default tab's caption
// follows the bases they are shown in, and a file that leaves them as designed keeps "Default".
TEST_F(MainFormTest, TheDefaultCaptionAfterARestartUsesTheStoredBases) {
  test::WriteBytes(Files.Folder() + "vorbel.ini",
                   "[Reg1]\r\nAddr=16\r\nCnt=1010\r\nAddrFrmt=1\r\nCntFrmt=0\r\n");
  Form->FormShow([](const TTranslation&) {});
  EXPECT_EQ(Tabs.Page(1).Caption, "Default 16#0000000000001010");
  EXPECT_EQ(Form->Registers().GetStartAddr(), 16);
}

TEST_F(MainFormTest, ADesignedRegisterPageKeepsTheDefaultCaption) {
  test::WriteBytes(Files.Folder() + "vorbel.ini", "[Reg1]\r\nAddr=0\r\nAddrFrmt=1\r\n");
  Form->FormShow([](const TTranslation&) {});
  EXPECT_EQ(Tabs.Page(1).Caption, "Default");
}

TEST_F(MainFormTest, OnlyTheFirstFiftyPixelsOfTheStatusBarToggleTheLink) {
  View.SetText(TControl::AddrComboBox, "127.0.0.1");
  Form->StatusBarMouseUp(51);
  EXPECT_TRUE(Socket.Calls.empty());
  Form->StatusBarMouseUp(50);
  EXPECT_EQ(Socket.Calls.back(), "Connect 127.0.0.1 502");
}

TEST_F(MainFormTest, TcpExchangeThroughTheQueueAndTheTurnaround) {
  View.SetText(TControl::DeviceEdit, "11");
  OpenTcp("plc:1502");
  EXPECT_EQ(Socket.Calls, (std::vector<std::string>{"Close", "Close", "Connect plc 1502"}));
  EXPECT_EQ(View.Indicator, colors::White);
  Form->Que().EnqueueRead(0, 1, 3);
  Form->Que().EnqueueRead(1, 1, 3);
  Form->Timer1Timer();
  ASSERT_EQ(Socket.Sent.size(), 1U);
  EXPECT_EQ(Socket.Sent[0], (TBytes{0, 0, 0, 0, 0, 6, 0x11, 3, 0, 0, 0, 1}));
  // The answer sends the next request at once, without waiting for the next tick.
  Socket.Receive({0, 0, 0, 0, 0, 5, 0x11, 3, 2, 0x12, 0x34});
  ASSERT_EQ(Socket.Sent.size(), 2U);
  EXPECT_EQ(Socket.Sent[1], (TBytes{0, 1, 0, 0, 0, 6, 0x11, 3, 0, 1, 0, 1}));
  EXPECT_EQ(View.Indicator, colors::Green);
}

TEST_F(MainFormTest, APollThatQueuesReadsSendsTheFirstAtOnce) {
  View.SetText(TControl::DeviceEdit, "1");
  OpenTcp("plc");
  Clock.Advance(1000);
  Form->RegistryTickTimer();
  ASSERT_EQ(Socket.Sent.size(), 1U);  // without a tick of Timer1
  EXPECT_EQ(Socket.Sent[0], (TBytes{0, 0, 0, 0, 0, 6, 1, 3, 0, 0, 0, 10}));
  Form->RegistryTickTimer();  // nothing new queued: nothing more sent
  EXPECT_EQ(Socket.Sent.size(), 1U);
}

// The fast timers have work only online: the send step while a request waits, the poll step
// while the "Регистры" page is shown.
TEST_F(MainFormTest, TheStepsHaveWorkOnlyOnlineWithARequestOrTheRegisterPage) {
  View.SetActivePage(TMainPage::Registers);
  Form->Que().EnqueueRead(0, 1, 3);
  EXPECT_FALSE(Form->SendStepWanted());
  EXPECT_FALSE(Form->PollStepWanted());
  OpenTcp("plc");  // going online clears the queue
  EXPECT_FALSE(Form->SendStepWanted());
  EXPECT_TRUE(Form->PollStepWanted());
  Form->Que().EnqueueRead(0, 1, 3);
  EXPECT_TRUE(Form->SendStepWanted());
  Form->Timer1Timer();  // sent, waiting for its answer
  EXPECT_TRUE(Form->SendStepWanted());
  Socket.Receive({0, 0, 0, 0, 0, 5, 1, 3, 2, 0x12, 0x34});
  EXPECT_FALSE(Form->SendStepWanted());
  View.SetActivePage(TMainPage::Commands);
  EXPECT_FALSE(Form->PollStepWanted());
}

// Each step is due when its next work is: the poll step at the start of the Default tab's next
// slot (its period changed: of the new one), the send step at once for a queued request, then
// when the request in flight times out; neither while it has none, offline or with the page
// hidden. A step before then does nothing.
TEST_F(MainFormTest, EachStepIsDueWhenItsNextWorkIs) {
  View.SetActivePage(TMainPage::Registers);
  Clock.Now = 1000;
  EXPECT_EQ(Form->PollStepDueInMs(), std::nullopt);  // offline
  EXPECT_EQ(Form->SendStepDueInMs(), std::nullopt);
  OpenTcp("plc");
  EXPECT_EQ(Form->SendStepDueInMs(), std::nullopt);
  EXPECT_EQ(Form->PollStepDueInMs(), 0);  // 300 ms, never polled
  Form->RegistryTickTimer();              // slot 3, and its read goes out at once
  ASSERT_EQ(Socket.Sent.size(), 1U);
  EXPECT_EQ(Form->PollStepDueInMs(), 200);
  EXPECT_EQ(Form->SendStepDueInMs(), 301);  // the time-out of 300 ms has passed at 1301

  Clock.Now = 1199;
  Form->RegistryTickTimer();
  Form->Timer1Timer();
  EXPECT_EQ(Socket.Sent.size(), 1U);
  EXPECT_EQ(Form->PollStepDueInMs(), 1);
  Socket.Receive(
      {0, 0, 0, 0, 0, 23, 1, 3, 20, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10});
  EXPECT_EQ(Form->SendStepDueInMs(), std::nullopt);

  View.SetText(TControl::Edit1, "5000");
  EXPECT_EQ(Form->PollStepDueInMs(), 3801);
  Clock.Now = 5000;
  Form->RegistryTickTimer();
  EXPECT_EQ(Socket.Sent.size(), 2U);
  EXPECT_EQ(Form->PollStepDueInMs(), 5000);
  EXPECT_EQ(Form->SendStepDueInMs(), 301);

  View.SetActivePage(TMainPage::Commands);
  EXPECT_EQ(Form->PollStepDueInMs(), std::nullopt);
  View.SetActivePage(TMainPage::Registers);
  View.SetText(TControl::CntEdit, "0");  // a tab of no registers is not polled
  EXPECT_EQ(Form->PollStepDueInMs(), std::nullopt);
}

// Bytes of a frame whose rest never comes, with nothing queued: the send step has work until it
// has dropped them, or they would swallow the next answer.
TEST_F(MainFormTest, AnIncompleteFrameKeepsTheSendStepUntilItIsDropped) {
  OpenTcp("plc");
  Socket.Receive({0, 7, 0, 0, 0, 5, 1, 3});
  EXPECT_TRUE(Form->SendStepWanted());
  Form->Timer1Timer();
  Clock.Now += 301;
  Form->Timer1Timer();
  EXPECT_EQ(View.Caption(), Form->BaseCaption() + "+");
  EXPECT_FALSE(Form->SendStepWanted());
  Form->Que().EnqueueRead(0, 1, 3);
  Form->Timer1Timer();
  Socket.Receive({0, 0, 0, 0, 0, 5, 1, 3, 2, 0x12, 0x34});
  EXPECT_EQ(Form->Que().QueuedCount(), 0u);
}

TEST_F(MainFormTest, ARefusedConnectionEndsOfflineWithTheBlinkAndAnEmptyQueue) {
  Form->Que().EnqueueRead(0, 1, 3);
  View.SetText(TControl::AddrComboBox, "127.0.0.1:1");
  Form->AddrComboBoxKeyPress();
  Socket.Refuse();
  EXPECT_FALSE(Form->Online());
  EXPECT_EQ(Form->Que().QueuedCount(), 0U);
  EXPECT_EQ(BlinkTicks(5), (std::vector<bool>{false, true, false, true, false}));
}

// TLS goes to the socket with its files, and an address without a port reaches port 802; UDP and a
// cleared box stay plain.
TEST_F(MainFormTest, TheTlsBoxSecuresTheStreamFramingsWithTheFilesGiven) {
  View.SetText(TControl::DeviceEdit, "1");
  View.SetText(TControl::TlsCaEdit, "/etc/ca.pem");
  View.SetText(TControl::TlsCertEdit, "client.pem");
  View.SetText(TControl::TlsKeyEdit, "client.key");
  View.SetChecked(TControl::TlsCheckBox, true);
  View.SetText(TControl::AddrComboBox, "plc.local");
  Form->AddrComboBoxKeyPress();
  ASSERT_FALSE(Socket.Calls.empty());
  EXPECT_EQ(Socket.Calls.back(), "Connect plc.local 802");
  EXPECT_EQ(Socket.Tls, (TTlsSettings{"/etc/ca.pem", "client.pem", "client.key"}));

  View.SetText(TControl::AddrComboBox, "plc.local:1802");
  Form->AddrComboBoxKeyPress();
  EXPECT_EQ(Socket.Calls.back(), "Connect plc.local 1802");

  View.SetItemIndex(TControl::FramingBox, static_cast<int>(TLinkFraming::lfUdp));
  Form->AddrComboBoxKeyPress();
  EXPECT_FALSE(Socket.Tls);
  EXPECT_EQ(Socket.Calls.back(), "Connect plc.local 1802");

  View.SetItemIndex(TControl::FramingBox, 0);
  View.SetChecked(TControl::TlsCheckBox, false);
  View.SetText(TControl::AddrComboBox, "plc.local");
  Form->AddrComboBoxKeyPress();
  EXPECT_FALSE(Socket.Tls);
  EXPECT_EQ(Socket.Calls.back(), "Connect plc.local 502");
}

TEST_F(MainFormTest, AStartFailureIsShownInAnErrorBox) {
  View.SetText(TControl::DeviceEdit, "1");
  View.SetText(TControl::AddrComboBox, "");
  Form->AddrComboBoxKeyPress();
  Socket.FailStart("Cannot connect: no host name or address given");
  ASSERT_EQ(View.Boxes.size(), 1U);
  EXPECT_EQ(View.Boxes[0].Kind, TBoxKind::bkError);
  EXPECT_FALSE(Form->Online());
}

TEST_F(MainFormTest, DeviceIdentifierIsReadInTheFieldsBase) {
  View.SetText(TControl::DeviceEdit, "FF");
  EXPECT_EQ(Form->DeviceAddrHex(), "FF");
  View.SetText(TControl::DeviceEdit, "100");  // ignored while typing
  EXPECT_EQ(Form->DeviceAddrHex(), "FF");
}

// With identifier 0 every request would go to all the devices of a serial line: an identifier
// that does not read keeps the link closed, on either link, until a valid one is given.
TEST_F(MainFormTest, AnInvalidDeviceIdentifierKeepsTheLinkClosed) {
  struct TRow {
    const char* Name;
    const char* Address;
    const char* Device;
  };
  const std::vector<TRow> rows{
      {"empty, tcp", "plc", ""},
      {"above 255, tcp", "plc", "100"},
      {"not hexadecimal, serial", "/dev/vorbel-no-such-port", "XYZ"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    View.Boxes.clear();
    Socket.Calls.clear();
    Form->Que().EnqueueRead(0, 1, 3);
    View.SetText(TControl::AddrComboBox, row.Address);
    View.SetText(TControl::DeviceEdit, row.Device);
    Form->AddrComboBoxKeyPress();
    ASSERT_EQ(View.Boxes.size(), 1U);
    EXPECT_EQ(View.Boxes[0].Kind, TBoxKind::bkError);
    EXPECT_EQ(View.Boxes[0].Text, "Неверный идентификатор modbus устройства");
    EXPECT_EQ(std::count(Socket.Calls.begin(), Socket.Calls.end(), "Connect plc 502"), 0);
    EXPECT_EQ(Form->Que().QueuedCount(), 1U);  // no link opened, so the queue was not cleared
    EXPECT_FALSE(Form->Online());
  }
  View.SetText(TControl::DeviceEdit, "1F");
  OpenTcp("plc");
  EXPECT_TRUE(Form->Online());
  EXPECT_EQ(Form->DeviceAddrHex(), "1F");
  EXPECT_EQ(View.Boxes.size(), 1U);
}

TEST_F(MainFormTest, EnterClosesAnOpenLinkAndOpensItAgain) {
  OpenTcp("plc");
  Form->AddrComboBoxKeyPress();
  EXPECT_FALSE(Form->Online());
  Form->AddrComboBoxKeyPress();
  Socket.Accept();
  EXPECT_TRUE(Form->Online());
}

TEST_F(MainFormTest, TheSerialBarFollowsTheAddressAndATcpLinkIgnoresIt) {
  View.SetText(TControl::AddrComboBox, "COM3");
  EXPECT_TRUE(View.Visible(TControl::Panel2));
  View.SetText(TControl::AddrComboBox, "plc");
  EXPECT_FALSE(View.Visible(TControl::Panel2));
  OpenTcp("plc");
  View.SetText(TControl::AddrComboBox, "COM4");
  View.SetItemIndex(TControl::ParityBox, 2);
  EXPECT_TRUE(Form->Online());
  EXPECT_EQ(Socket.Calls.back(), "Connect plc 502");
}

TEST_F(MainFormTest, TickingThePingQueuesOnePingAndTheLinkComingOnlineAnother) {
  View.SetChecked(TControl::CheckBox1, true);
  View.SetChecked(TControl::CheckBox1, false);
  View.SetChecked(TControl::CheckBox1, true);
  EXPECT_EQ(Form->Que().QueuedCount(), 1U);
  OpenTcp("plc");  // Clear, then a fresh ping
  ASSERT_EQ(Form->Que().QueuedCount(), 1U);
  EXPECT_EQ(Form->Que().Requests()[0].Purpose, TReqPurpose::rpPing);
}

TEST_F(MainFormTest, TimeOutAndAttemptsFieldsSetTheTimingAndTheFile) {
  View.SetText(TControl::TimeOutEdit, "$1F4");
  View.SetText(TControl::AttemptsEdit, "3");
  EXPECT_EQ(Form->Timing().TimeOut, 500);
  EXPECT_EQ(Form->Timing().MaxAttempts, 3);
  View.SetText(TControl::TimeOutEdit, "5a");
  EXPECT_EQ(Form->Timing().TimeOut, 500);
}

TEST_F(MainFormTest, TheNumberBaseMenuConvertsTheFieldsText) {
  View.SetText(TControl::DeviceEdit, "255");
  View.SetBase(TControl::DeviceEdit, TNumBase::nbDec);
  Form->DigSysMenuPopup(TControl::DeviceEdit);
  EXPECT_TRUE(View.Checked(TControl::Dec1));
  EXPECT_FALSE(View.Checked(TControl::Hex1));
  Form->Bin1Click(TControl::DeviceEdit, TNumBase::nbHex);
  EXPECT_EQ(View.Text(TControl::DeviceEdit), "FF");
  EXPECT_EQ(Form->DeviceAddrHex(), "FF");  // read again, in the new base
  Form->Bin1Click(TControl::DeviceEdit, TNumBase::nbBin);
  EXPECT_EQ(View.Text(TControl::DeviceEdit), "11111111");
  Form->Bin1Click(TControl::DeviceEdit, TNumBase::nbHex);
  View.SetText(TControl::DeviceEdit, "XYZ");  // not hexadecimal: kept, now read as decimal
  Form->Bin1Click(TControl::DeviceEdit, TNumBase::nbDec);
  EXPECT_EQ(View.Text(TControl::DeviceEdit), "XYZ");
  EXPECT_EQ(View.Base(TControl::DeviceEdit), TNumBase::nbDec);
}

// The window's queue tells the configurator, beside the register tabs, of each request's end.
TEST_F(MainFormTest, AConfigurationWriteEndsWithItsBox) {
  Form->FormShow([](const TTranslation&) {});
  const std::string config = Files.Folder() + "dev_config.txt";
  test::WriteBytes(config, "[3]\r\n100=1\r\n");
  View.SetText(TControl::ConfigFileEdit1, config);
  OpenTcp("127.0.0.1:1502");
  ASSERT_TRUE(Form->Online());
  Press(TControl::BitBtn1, TControlEvent::ceClick);
  Form->Timer1Timer();
  ASSERT_FALSE(Socket.Sent.empty());
  TBytes echo(Socket.Sent.back().begin(), Socket.Sent.back().begin() + 12);
  echo[4] = 0;
  echo[5] = 6;  // unit, function, address and count or value
  const std::size_t boxes = View.Boxes.size();
  Socket.Receive(echo);
  Dispatcher.RunPending();
  ASSERT_EQ(View.Boxes.size(), boxes + 1);
  EXPECT_EQ(View.Boxes.back().Text, MessageText(msg::ConfigWritesAnswered));
}

// Beside the designed label of the identifier, the search tells the devices found so far and the
// time left at the pace of the probes so far.
TEST_F(MainFormTest, TheSearchShowsItsProgress) {
  Form->FormShow([](const TTranslation&) {});
  View.SetItemIndex(TControl::PingFncBox, 3);  // a read of register 0
  OpenTcp("127.0.0.1:1502");
  ASSERT_TRUE(Form->Online());
  Form->Que().StartSearch(0x10, 0x13);
  EXPECT_EQ(View.Text(TControl::Label14), "10 ");
  EXPECT_EQ(View.Text(TControl::SearchProgressLabel), "10: найдено 0");
  Form->Timer1Timer();
  ASSERT_FALSE(Socket.Sent.empty());
  const TBytes& probe = Socket.Sent.back();
  Clock.Advance(2000);
  Socket.Receive({probe[0], probe[1], 0, 0, 0, 5, 0x10, 3, 2, 0, 42});
  EXPECT_EQ(View.Text(TControl::Label14), "11");
  EXPECT_EQ(View.Text(TControl::SearchProgressLabel), "11: найдено 1, осталось 6 с");
}

TEST(MainFormFunctions, TopSwitchInAnyCaseOnly) {
  EXPECT_TRUE(HasTopSwitch({"/usr/bin/vorbel", "-top"}));
  EXPECT_TRUE(HasTopSwitch({"vorbel", "-TOP"}));
  EXPECT_TRUE(HasTopSwitch({"vorbel", "-Top"}));
  EXPECT_FALSE(HasTopSwitch({"vorbel", "/top"}));
  EXPECT_FALSE(HasTopSwitch({"vorbel", "top"}));
  EXPECT_FALSE(HasTopSwitch({"vorbel", "-topmost"}));
}

TEST(MainFormFunctions, SpeedsOfTheSpeedBoxEntries) {
  const std::vector<std::string> items = {"256000", " 57600", "  9600", "  1200"};
  EXPECT_EQ(SpeedOfEntry(items, 0), 256000);
  EXPECT_EQ(SpeedOfEntry(items, 1), 57600);
  EXPECT_EQ(SpeedOfEntry(items, 2), 9600);
  EXPECT_EQ(SpeedOfEntry(items, 3), 1200);
  EXPECT_EQ(SpeedOfEntry(items, -1), 0);
  EXPECT_EQ(SpeedOfEntry(items, 4), 0);
}

}  // namespace
}  // namespace vorbel
