// Every handler of the window's design is reached by its control's event as the operator causes
// it: a change through the window's state (the routing table's hooks), a click, key or drop-down
// through TMainForm::ControlEvent. Each row shows that the handler ran by what it does; the
// events that have no handler do nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "main_form_fixture.h"

namespace vorbel {
namespace {

using C = TControl;
using E = TControlEvent;
using test::MainFormTest;

// Drives each control of the main window once and checks the trace its handler leaves. Rows()
// builds a table in which a row pairs an act with a check, and FormatClick makes the rows of the
// format controls, which differ only in format and field. The parameterized test runs each row as
// a test of its own on a new fixture, act first and check second, so no state passes between rows.
// A last test asks ControlEvent directly which events it takes, on one window shared by its cases.
class ControlRoutesTest;

// Both steps receive the fixture as an argument because the table is built before any fixture
// exists.
struct TRouteRow {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits or underscores.
  const char* Name;
  std::function<void(ControlRoutesTest&)> Act;
  std::function<bool(ControlRoutesTest&)> Done;  // what the handler leaves behind
};

// gtest finds this overload by the argument's type; without it a row would be printed as raw bytes
// in the test's parameter.
void PrintTo(const TRouteRow& row, std::ostream* out) {
  *out << row.Name;
}

// The using-declarations make the base's members public here, since the lambdas of the rows are
// not members of the fixture.
class ControlRoutesTest : public MainFormTest, public ::testing::WithParamInterface<TRouteRow> {
 public:
  using MainFormTest::Files;
  using MainFormTest::Form;
  using MainFormTest::OpenTcp;
  using MainFormTest::Press;
  using MainFormTest::Socket;
  using MainFormTest::Tabs;
  using MainFormTest::View;

  const TQRegInfo& DefaultTab() const { return *Form->Registers().Tabs().front(); }
  // Takes host and port parted by a space, as the socket records them: "plc 502" matches "Connect
  // plc 502". Only the last call counts, and the empty check comes first because back() needs an
  // element.
  bool Connected(const std::string& address) const {
    return !Socket.Calls.empty() && Socket.Calls.back() == "Connect " + address;
  }
  // Counts how often the grid of the designed sheet was filled; it is still 0 when no handler has
  // drawn it.
  int Fillings() const { return Tabs.Page(Tabs.DesignedSheet()).Fillings; }
  // Demands exactly one request, so a handler that queues its request twice fails as well as one
  // that queues none.
  bool Queued(TReqPurpose purpose) const {
    const auto& requests = Form->Que().Requests();
    return requests.size() == 1 && requests.front().Purpose == purpose;
  }
};

// A click on a format control: its handler stores the format of the control's number and draws
// the grid again.
template <typename TFormat>
TRouteRow FormatClick(const char* name, TControl control, TFormat format,
                      TFormat TQRegInfo::*field) {
  // The captures are by value: the parameters are gone by the time the row runs.
  return {name, [control](ControlRoutesTest& t) { t.Press(control, E::ceClick); },
          [format, field](ControlRoutesTest& t) {
            // The count matters where the format is already the wanted one: a new tab holds vfBin,
            // so for SpeedButton7 and Bin3 only the one filling proves that the click arrived.
            return t.DefaultTab().*field == format && t.Fillings() == 1;
          }};
}

std::vector<TRouteRow> Rows() {
  // TFormat is deduced from the format and from the field, so a row that pairs a TNumBase with
  // ValFormat does not compile.
  constexpr auto addrFormat = &TQRegInfo::AddrFormat;
  constexpr auto valFormat = &TQRegInfo::ValFormat;
  return {
      // top bar
      {"AddrComboBoxChange", [](ControlRoutesTest& t) { t.View.SetText(C::AddrComboBox, "COM3"); },
       [](ControlRoutesTest& t) { return t.View.Visible(C::Panel2); }},
      {"AddrComboBoxDropDown",
       [](ControlRoutesTest& t) {
         // A planted entry that the drop-down has to replace. The check asks only that the list
         // differs, so it does not depend on the ports of the machine running the test.
         t.View.SetItems(C::AddrComboBox, {"no such port"});
         t.Press(C::AddrComboBox, E::ceDropDown);
       },
       [](ControlRoutesTest& t) {
         return t.View.Items(C::AddrComboBox) != std::vector<std::string>{"no such port"};
       }},
      {"EnterInAddrComboBox",
       [](ControlRoutesTest& t) {
         t.View.SetText(C::AddrComboBox, "plc");
         t.Press(C::AddrComboBox, E::ceEnter);
       },
       [](ControlRoutesTest& t) { return t.Connected("plc 502"); }},
      {"EnterInDeviceEdit",
       [](ControlRoutesTest& t) {
         // The address is set first because Enter in the identifier field opens the link to
         // whatever AddrComboBox holds; with no port given that is 502.
         t.View.SetText(C::AddrComboBox, "plc");
         t.Press(C::DeviceEdit, E::ceEnter);
       },
       [](ControlRoutesTest& t) { return t.Connected("plc 502"); }},
      {"DeviceEditChange", [](ControlRoutesTest& t) { t.View.SetText(C::DeviceEdit, "1F"); },
       [](ControlRoutesTest& t) { return t.Form->DeviceAddrHex() == "1F"; }},
      {"CheckBox1Click", [](ControlRoutesTest& t) { t.View.SetChecked(C::CheckBox1, true); },
       [](ControlRoutesTest& t) { return t.Queued(TReqPurpose::rpPing); }},

      // "Регистры"
      {"AddrEditChange", [](ControlRoutesTest& t) { t.View.SetText(C::AddrEdit, "1A"); },
       [](ControlRoutesTest& t) { return t.Tabs.Pages[0].Caption == "Default 001A#10"; }},
      {"CntEditChange", [](ControlRoutesTest& t) { t.View.SetText(C::CntEdit, "20"); },
       [](ControlRoutesTest& t) { return t.Tabs.Pages[0].Caption == "Default 0000#20"; }},
      {"FuncBoxChange", [](ControlRoutesTest& t) { t.View.SetItemIndex(C::FuncBox, 0); },
       [](ControlRoutesTest& t) { return t.DefaultTab().Func == 1; }},
      {"Edit1Change", [](ControlRoutesTest& t) { t.View.SetText(C::Edit1, "5"); },
       [](ControlRoutesTest& t) { return t.DefaultTab().Period == 10; }},
      FormatClick("SpeedButton7", C::SpeedButton7, TValFormat::vfBin, valFormat),
      FormatClick("SpeedButton8", C::SpeedButton8, TValFormat::vfWord, valFormat),
      FormatClick("SpeedButton9", C::SpeedButton9, TValFormat::vfInt, valFormat),
      FormatClick("SpeedButton10", C::SpeedButton10, TValFormat::vfHex, valFormat),
      FormatClick("Bin2", C::Bin2, TNumBase::nbBin, addrFormat),
      FormatClick("Dec2", C::Dec2, TNumBase::nbDec, addrFormat),
      FormatClick("Hex2", C::Hex2, TNumBase::nbHex, addrFormat),
      FormatClick("Bin3", C::Bin3, TValFormat::vfBin, valFormat),
      FormatClick("Dec3", C::Dec3, TValFormat::vfWord, valFormat),
      FormatClick("Hex3", C::Hex3, TValFormat::vfInt, valFormat),
      FormatClick("Hex4", C::Hex4, TValFormat::vfHex, valFormat),
      {"N3Click", [](ControlRoutesTest& t) { t.Press(C::N3, E::ceClick); },
       [](ControlRoutesTest& t) { return !t.Tabs.Clipboard.empty(); }},
      // An empty grid copies as an empty text.
      {"CopyTableItemClick",
       [](ControlRoutesTest& t) {
         // Without this text an empty clipboard would prove nothing, as it could have been empty
         // from the start.
         t.Tabs.Clipboard = "before";
         t.Press(C::CopyTableItem, E::ceClick);
       },
       [](ControlRoutesTest& t) { return t.Tabs.Clipboard.empty(); }},
      {"N4Click", [](ControlRoutesTest& t) { t.Press(C::N4, E::ceClick); },
       [](ControlRoutesTest& t) { return t.Tabs.Pages.size() == 2; }},
      {"N5Click",
       [](ControlRoutesTest& t) {
         // Adds a tab so that there is one to remove: 1 page, then 2, then 1 again. The N4Click
         // row shows that this step alone reaches 2.
         t.Press(C::N4, E::ceClick);
         t.Press(C::N5, E::ceClick);
       },
       [](ControlRoutesTest& t) { return t.Tabs.Pages.size() == 1; }},

      // "Команды": offline, a line sent starts the offline blink.
      {"SpeedButton6Click", [](ControlRoutesTest& t) { t.Press(C::SpeedButton6, E::ceClick); },
       [](ControlRoutesTest& t) { return t.Form->BlinkCount() == 0; }},
      {"EnterInDialogEdit", [](ControlRoutesTest& t) { t.Press(C::DialogEdit, E::ceEnter); },
       [](ControlRoutesTest& t) { return t.Form->BlinkCount() == 0; }},
      {"CtrlDInDialogEdit",
       [](ControlRoutesTest& t) {
         // Five bytes go in and six come out: Ctrl+D puts 01 in front and leaves the rest as
         // typed.
         t.View.SetText(C::DialogEdit, "03 00 00 00 01");
         t.Press(C::DialogEdit, E::ceCtrlD);
       },
       [](ControlRoutesTest& t) { return t.View.Text(C::DialogEdit) == "01 03 00 00 00 01"; }},

      // "Конфигуратор"
      {"SpeedButton1Click",
       [](ControlRoutesTest& t) {
         // The answer has to be waiting before the click, since the handler asks for the file name
         // while it runs.
         t.View.FileAnswers.push_back("/tmp/chosen.txt");
         t.Press(C::SpeedButton1, E::ceClick);
       },
       [](ControlRoutesTest& t) { return t.View.Text(C::ConfigFileEdit1) == "/tmp/chosen.txt"; }},
      {"BitBtn1Click",
       [](ControlRoutesTest& t) {
         const std::string name = t.Files.Folder() + "device.txt";
         // The temporary stream closes at the end of this statement, so the file is complete
         // before the click reads it. Binary mode keeps the line ends as written on every
         // platform. One register line gives the single write that Queued expects.
         std::ofstream(name, std::ios::binary) << "[3]\r\n100=1\r\n";
         t.View.SetText(C::ConfigFileEdit1, name);
         t.Press(C::BitBtn1, E::ceClick);
       },
       [](ControlRoutesTest& t) { return t.Queued(TReqPurpose::rpConfigWrite); }},
      {"SpeedButton2Click",
       [](ControlRoutesTest& t) {
         t.View.FileAnswers.push_back("/tmp/chosen.txt");
         t.Press(C::SpeedButton2, E::ceClick);
       },
       [](ControlRoutesTest& t) { return t.View.Text(C::ConfigFileEdit2) == "/tmp/chosen.txt"; }},
      {"BitBtn2Click", [](ControlRoutesTest& t) { t.Press(C::BitBtn2, E::ceClick); },
       [](ControlRoutesTest& t) { return t.Queued(TReqPurpose::rpConfigRead); }},

      // "Поиск": the operator's press leaves the toggle button down, then clicks.
      {"SearchButtonClick",
       [](ControlRoutesTest& t) {
         // Setting the state queues nothing by itself, as the SearchButtonSetByTheLogic row shows,
         // so the request found comes from the click.
         t.View.SetChecked(C::SearchButton, true);
         t.Press(C::SearchButton, E::ceClick);
       },
       [](ControlRoutesTest& t) { return t.Queued(TReqPurpose::rpSearch); }},
      {"ScanButtonClick",
       [](ControlRoutesTest& t) {
         // The link opens before the press because coming online clears the queue.
         t.OpenTcp("plc");
         t.View.SetChecked(C::ScanButton, true);
         t.Press(C::ScanButton, E::ceClick);
       },
       [](ControlRoutesTest& t) { return t.Queued(TReqPurpose::rpFunction); }},

      // bottom bar and status bar
      {"TimeOutEditChange", [](ControlRoutesTest& t) { t.View.SetText(C::TimeOutEdit, "500"); },
       [](ControlRoutesTest& t) { return t.Form->Timing().TimeOut == 500; }},
      {"AttemptsEditChange", [](ControlRoutesTest& t) { t.View.SetText(C::AttemptsEdit, "3"); },
       [](ControlRoutesTest& t) { return t.Form->Timing().MaxAttempts == 3; }},
      {"N2Click",
       [](ControlRoutesTest& t) {
         t.OpenTcp("plc");
         t.Form->Que().EnqueueRead(0, 1, 3);
         // Sends the read, so that the sent counter has left 0 before the click is to bring it
         // back.
         t.Form->Timer1Timer();
         t.Press(C::N2, E::ceClick);
       },
       [](ControlRoutesTest& t) {
         // The request in flight still counts as queued, so the 1 shows that N2 resets the counter
         // without dropping the exchange.
         return t.Form->Que().Sent() == 0 && t.Form->Que().QueuedCount() == 1;
       }},

      // The logic's own setting of a button or menu item is no click of the operator's.
      {"FormatButtonSetByTheLogic",
       [](ControlRoutesTest& t) { t.View.SetChecked(C::SpeedButton8, true); },
       [](ControlRoutesTest& t) {
         // A click on SpeedButton8 would store vfWord and fill the grid once; here the tab keeps
         // vfBin and nothing is drawn.
         return t.Fillings() == 0 && t.DefaultTab().ValFormat == TValFormat::vfBin;
       }},
      {"SearchButtonSetByTheLogic",
       [](ControlRoutesTest& t) { t.View.SetChecked(C::SearchButton, true); },
       [](ControlRoutesTest& t) { return t.Form->Que().QueuedCount() == 0; }},
  };
}

TEST_P(ControlRoutesTest, ReachesItsHandler) {
  GetParam().Act(*this);
  EXPECT_TRUE(GetParam().Done(*this));
}

// The rows appear as Window/ControlRoutesTest.ReachesItsHandler/N2Click and the like, so one
// control can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Window, ControlRoutesTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<TRouteRow>& row) {
                           return std::string(row.param.Name);
                         });

// A key that no handler takes reaches the field, and a change or click without a handler is
// only the control's own.
TEST_F(MainFormTest, OnlyTheEventsWithAHandlerAreTaken) {
  struct TRow {
    const char* Name;
    TControl Control;
    TControlEvent Event;
    // The expected return value of ControlEvent: true when a handler took the event, false when it
    // is left to the control.
    bool Taken;
  };
  const TRow rows[] = {
      {"Enter in DialogEdit", C::DialogEdit, E::ceEnter, true},
      {"Ctrl+D in DialogEdit", C::DialogEdit, E::ceCtrlD, true},
      {"Ctrl+D in AddrComboBox", C::AddrComboBox, E::ceCtrlD, false},
      {"Enter in AddrEdit", C::AddrEdit, E::ceEnter, false},
      {"DialogEdit typed", C::DialogEdit, E::ceChange, false},
      {"SearchButton set", C::SearchButton, E::ceChange, false},
      {"CheckBox2 clicked", C::CheckBox2, E::ceChange, false},
  };
  for (const TRow& row : rows) {
    // Names the failing case, since all of them share the one expectation below.
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(Form->ControlEvent(row.Control, row.Event), row.Taken);
  }
}

}  // namespace
}  // namespace vorbel
