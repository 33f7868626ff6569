// A serial link of the main window's logic on a pseudo-terminal: its I/O thread opens the port,
// carries an exchange and closes it again.
#include <filesystem>
#include <functional>

#include "main_form_fixture.h"
#include "support/pty_pair.h"

namespace vorbel {
namespace {

using test::MainFormTest;

// A serial link on a pseudo-terminal: online once the thread has opened the port, reopened with
// the new parity about 210 ms after a change, and a port that does not exist never online.
class MainFormSerialTest : public MainFormTest {
 protected:
  void OpenSerial(const std::string& path) {
    View.SetItemIndex(TControl::SpeedBox, 6);
    View.SetText(TControl::AddrComboBox, path);
    Press(TControl::AddrComboBox, TControlEvent::ceEnter);
  }
  test::TPtyPair Pty;
};

TEST_F(MainFormSerialTest, OpensExchangesAndCloses) {
  View.SetText(TControl::DeviceEdit, "1");
  OpenSerial(Pty.Path());
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return Form->Online(); }));
  EXPECT_TRUE(View.Visible(TControl::Panel2));
  Form->Que().EnqueueRead(0, 1, 3);
  ASSERT_TRUE(Dispatcher.PumpUntil([&] {
    Form->Timer1Timer();
    return Form->Que().Sent() == 1;
  }));
  EXPECT_EQ(Pty.Far().Read(8, std::chrono::seconds(2)), (TBytes{1, 3, 0, 0, 0, 1, 0x84, 0x0A}));
  Pty.Far().Write(TBytes{1, 3, 2, 0x12, 0x34, 0xB5, 0x33});
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return Form->Que().QueuedCount() == 0; }));
  EXPECT_EQ(View.Indicator, colors::Green);
  Form->StatusBarMouseUp(0);
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return !Form->Online(); }));
}

// A link that socat or udev made to a device, outside /dev: the address names the port.
TEST_F(MainFormSerialTest, AnAbsolutePathOutsideDevIsASerialPort) {
  const std::string link = Files.Folder() + "ttyV0";
  std::filesystem::create_symlink(Pty.Path(), link);
  View.SetText(TControl::DeviceEdit, "1");
  OpenSerial(link);
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return Form->Online(); }));
  EXPECT_TRUE(View.Visible(TControl::Panel2));
  EXPECT_TRUE(View.Boxes.empty());
}

// Each of the four settings of the serial bar, changed while online, reopens the port.
TEST_F(MainFormSerialTest, ChangingASerialSettingReopensThePort) {
  struct TRow {
    const char* Name;
    std::function<void(test::FakeMainView&)> Change;
  };
  const TRow rows[] = {
      {"speed", [](test::FakeMainView& view) { view.SetItemIndex(TControl::SpeedBox, 2); }},
      {"parity", [](test::FakeMainView& view) { view.SetItemIndex(TControl::ParityBox, 2); }},
      {"check sum",
       [](test::FakeMainView& view) { view.SetChecked(TControl::CRCCheckBox, false); }},
      {"ASCII", [](test::FakeMainView& view) { view.SetChecked(TControl::asciiCheckBox, true); }},
  };
  OpenSerial(Pty.Path());
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return Form->Online(); }));
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    row.Change(View);
    ASSERT_TRUE(Dispatcher.PumpUntil([&] { return !Form->Online(); }));
    ASSERT_TRUE(Dispatcher.PumpUntil([&] { return Form->Online(); }));
  }
}

// The reason is a time-stamped line on the error page, as the queue writes its own (the view
// marks the page's tab for such lines), with the offline blink, and no message box.
TEST_F(MainFormSerialTest, APortThatDoesNotExistSaysWhyAndNeverGoesOnline) {
  View.SetText(TControl::DeviceEdit, "1");
  OpenSerial("/dev/vorbel-no-such-port");
  ASSERT_TRUE(Dispatcher.PumpUntil([&] { return Form->BlinkCount() == 0; }));
  EXPECT_FALSE(Form->Online());
  EXPECT_TRUE(View.Boxes.empty());
  ASSERT_EQ(View.ErrorLines.size(), 1u);
  EXPECT_TRUE(View.ErrorLines[0].starts_with("["));
  EXPECT_TRUE(View.ErrorLines[0].ends_with("] Нет такого порта: /dev/vorbel-no-such-port"))
      << View.ErrorLines[0];
  EXPECT_TRUE(View.PlainErrorLines.empty());
}

}  // namespace
}  // namespace vorbel
