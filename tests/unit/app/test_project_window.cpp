// A project opened in the window and saved from it again: the window holds the link fields and
// the register tabs, and keeps the map and the checks.
#include <gtest/gtest.h>

#include "app/project_document.h"
#include "app/project_window.h"
#include "engine/unit_messages.h"
#include "main_form_fixture.h"

namespace vorbel::test {
namespace {

// Takes project texts through parsing, into the window and out again, and through the document
// object that opens, saves and checks them. ApplyProject sets the fixture's Form and View from a
// parsed project and GatherProject reads them back, so comparing the two projects shows whether a
// setting was lost on the way. TProjectDocument works on the same Form and View and is also given
// the settings file. Nothing here runs on real time or a real connection: the tests move the
// clock, call the timer handlers and feed the answers themselves.
constexpr const char* kProject = R"(
[link]
address = 127.0.0.1:1502
device = 17
speed = 19200
parity = even
ascii = yes
crc = no
timeout = 250
attempts = 3

[tab Status]
function = 3
start = 100
count = 20
period = 500
format = int
addr-format = dec

[tab Energy]
function = 4
start = 0x200
count = 8
period = 1000
format = f32-cdab
addr-format = hex
addr-notation = ref

[tab Relays]
function = 1
start = 0
count = 16
period = 2000
format = bin
addr-format = bin
addr-notation = dec1
item-bits = yes

[register 3:100]
name = Temperature
scale = 0.1

[check temperature]
read = 3:100
expect = 20..25
)";

class ProjectWindowTest : public MainFormTest {};

TEST_F(ProjectWindowTest, AProjectOpenedAndSavedAgainIsTheSame) {
  Form->FormShow([](const TTranslation&) {});
  // std::get throws if the parser returned an error instead of a project, so a mistake in kProject
  // ends the test here.
  const TProject project = std::get<TProject>(ParseProject(kProject));
  ApplyProject(*Form, View, project);
  ASSERT_EQ(Form->Registers().Tabs().size(), 3U);
  // Read from the tabs themselves: GatherProject is handed the original project as well, so its
  // result alone would not prove that these settings ever reached the window.
  EXPECT_EQ(Form->Registers().Tabs()[1]->Wide, *WideFormatOfName("f32-cdab"));
  EXPECT_EQ(Form->Registers().Tabs()[2]->AddrFormat, TNumBase::nbBin);
  EXPECT_EQ(Form->Registers().Tabs()[1]->AddrNotation, TAddrNotation::anReference);
  EXPECT_TRUE(Form->Registers().Tabs()[2]->ItemBits);

  const TProject saved = GatherProject(*Form, View, project);
  // The link and the tabs are compared on their own first, so that a failure names the part; the
  // whole comparison then also covers the register map and the checks.
  EXPECT_EQ(saved.Link, project.Link);
  EXPECT_EQ(saved.Tabs, project.Tabs);
  EXPECT_EQ(saved, project);
  // The written text is parsed again rather than compared with kProject, so it may spell a value
  // differently, such as 0x200, as long as it reads as the same project.
  const TProjectReading again = ParseProject(ProjectText(saved));
  ASSERT_TRUE(std::holds_alternative<TProject>(again));
  EXPECT_EQ(std::get<TProject>(again), project);

  // A second project with fewer tabs replaces them all.
  TProject fewer = project;
  // Only "Status" is left, while the window still holds three tabs. If applying merely overwrote
  // the first one, "Energy" and "Relays" would come back from GatherProject.
  fewer.Tabs.resize(1);
  ApplyProject(*Form, View, fewer);
  EXPECT_EQ(GatherProject(*Form, View, fewer).Tabs, fewer.Tabs);
}

TEST_F(ProjectWindowTest, OpensSavesAndRemembersTheRecentProjects) {
  Form->FormShow([](const TTranslation&) {});
  WriteBytes(Files.Folder() + "vorbel.ini", "");
  TProjectDocument document(*Form, View, Clock, Files.Folder() + "vorbel.ini");
  const std::string good = Files.Folder() + "good.vproj";
  const std::string bad = Files.Folder() + "bad.vproj";
  WriteBytes(good, kProject);
  WriteBytes(bad, "[tab]\ncount = 3\nfunction = 9\n");

  ASSERT_TRUE(document.Open(good));
  EXPECT_FALSE(document.Open(bad));
  ASSERT_FALSE(View.Boxes.empty());
  EXPECT_EQ(View.Boxes.back().Kind, TBoxKind::bkError);
  EXPECT_EQ(View.Boxes.back().Text.rfind(bad + ":3: function '9'", 0), 0U)
      << View.Boxes.back().Text;
  EXPECT_EQ(document.FileName(), good);  // the open project stays

  const std::string copy = Files.Folder() + "copy.vproj";
  ASSERT_TRUE(document.SaveAs(copy));
  TProjectDocument reopened(*Form, View, Clock, Files.Folder() + "vorbel.ini");
  ASSERT_TRUE(reopened.Open(copy));
  EXPECT_EQ(reopened.Project(), std::get<TProject>(ParseProject(kProject)));
  // Newest first. This document opened only the copy, so "good" was carried over from the first
  // one; the copy, saved there and opened here, is listed once, and the file that failed to open
  // is absent.
  EXPECT_EQ(reopened.Recent(), (std::vector<std::string>{copy, good}));
}

// The checks go through the window's queue like every other request.
TEST_F(ProjectWindowTest, RunsTheChecksOnTheWindowsQueue) {
  Form->FormShow([](const TTranslation&) {});
  const std::string file = Files.Folder() + "checks.vproj";
  WriteBytes(file, "[check answer]\nread = 3:0\nexpect = 42\n");
  TProjectDocument document(*Form, View, Clock, Files.Folder() + "vorbel.ini");
  ASSERT_TRUE(document.Open(file));
  std::vector<TCheckResult> results;
  // Runs only when the last answer is in, so results stays empty until the socket delivers it
  // below.
  const auto done = [&](const std::vector<TCheckResult>& verdicts) { results = verdicts; };
  EXPECT_FALSE(document.RunChecks(done));  // offline

  OpenTcp("127.0.0.1:1502");
  ASSERT_TRUE(Form->Online());
  ASSERT_TRUE(document.RunChecks(done));
  EXPECT_FALSE(document.RunChecks(done));  // still running
  // Starting the checks only queues their read; this tick sends it.
  Form->Timer1Timer();
  ASSERT_FALSE(Socket.Sent.empty());
  const TBytes& request = Socket.Sent.back();
  ASSERT_EQ(request.size(), 12U);
  // Twelve bytes are the 7-byte Modbus TCP header and a 5-byte read request. From offset 6 on they
  // are unit 1, function 3, address 0 and count 1, which is what "read = 3:0" asks for.
  EXPECT_EQ(TBytes(request.begin() + 6, request.end()), (TBytes{1, 3, 0, 0, 0, 1}));
  // The answer must repeat the transaction number of the request, its first two bytes. The length
  // 5 counts unit, function, byte count 2 and the data 0, 42, the value the check expects.
  Socket.Receive({request[0], request[1], 0, 0, 0, 5, 1, 3, 2, 0, 42});
  ASSERT_EQ(results.size(), 1U);
  EXPECT_TRUE(results[0].Passed) << results[0].Detail;
  EXPECT_FALSE(document.ChecksRunning());
}

// The write dialog of a mapped register takes a scaled value; a read-only one is refused.
TEST_F(ProjectWindowTest, TheWriteDialogTakesScaledValuesAndRefusesReadOnlyRegisters) {
  Form->FormShow([](const TTranslation&) {});
  const std::string file = Files.Folder() + "map.vproj";
  WriteBytes(file,
             "[tab]\nfunction = 3\nstart = 0\ncount = 4\nperiod = 100\nformat = word\n"
             "[register 3:0]\nname = Set point\nunit = °C\nscale = 0.1\n"
             "[register 3:1]\nname = Serial\naccess = ro\n");
  TProjectDocument document(*Form, View, Clock, Files.Folder() + "vorbel.ini");
  ASSERT_TRUE(document.Open(file));
  OpenTcp("127.0.0.1:1502");
  // A poll sizes the tab's values, the answer fills them, the next poll shows them.
  Clock.Advance(1000);
  Form->RegistryTickTimer();
  // Stored directly as address and value pairs for function 3, so no frame has to pass through the
  // socket.
  Form->Registers().StoreAnswer({{0, 235}, {1, 77}, {2, 5}, {3, 6}}, 3);
  Clock.Advance(1000);
  Form->RegistryTickTimer();
  const TSheetId sheet = Tabs.DesignedSheet();
  const auto& page = Tabs.Page(sheet);
  ASSERT_TRUE(page.Shown);
  // The grid shows the raw word even though register 3:0 has a scale; the dialog below shows the
  // same word as 235 * 0.1 = 23.5.
  ASSERT_EQ(Tabs.Cell(sheet, 1, 0), "235") << page.Shown->Values.size();
  // The double click carries no position, so the mouse move before it chooses the cell: 5 pixels
  // past the first column, and 5 into the row, each row taking its height plus one pixel.
  const auto doubleClick = [&](int row) {
    Form->RegisterPage().RegistryGridMouseMove(page.ColumnWidth + 5,
                                               row * (page.RowHeight + 1) + 5);
    Form->RegisterPage().RegistryGridDblClick(sheet);
  };
  // Keeps only function 06 requests, because the polls above may have left reads in the same
  // queue.
  const auto writes = [&] {
    std::vector<TBytes> pdus;
    for (const TPack& request : Form->Que().Requests()) {
      if (!request.Pdu.empty() && request.Pdu[0] == 0x06) pdus.push_back(request.Pdu);
    }
    return pdus;
  };

  // 24.6 is in the register's own unit; divided by the scale 0.1 it becomes 246, or 00F6h, the
  // word the write must carry.
  SetRegForm.Answer = {true, "24.6", TNumBase::nbDec, 1};
  SetRegForm.KeepValue = true;
  doubleClick(0);
  ASSERT_EQ(SetRegForm.Shown.size(), 1U);
  EXPECT_EQ(SetRegForm.Shown[0].Caption, "0000 Set point, °C=");
  EXPECT_EQ(SetRegForm.Shown[0].ValueText, "23.5");
  EXPECT_EQ(writes(), (std::vector<TBytes>{{0x06, 0x00, 0x00, 0x00, 0xF6}}));  // 246

  // Counted beforehand, so that exactly one new box is put down to this double click.
  const std::size_t boxes = View.Boxes.size();
  doubleClick(1);
  EXPECT_EQ(SetRegForm.Shown.size(), 1U);  // no dialog
  ASSERT_EQ(View.Boxes.size(), boxes + 1);
  EXPECT_EQ(View.Boxes.back().Text, MessageText(msg::RegisterReadOnly));

  // An unmapped register keeps the designed dialog.
  SetRegForm.KeepValue = false;
  doubleClick(2);
  ASSERT_EQ(SetRegForm.Shown.size(), 2U);
  EXPECT_EQ(SetRegForm.Shown[1].Caption, "0002=");
}

}  // namespace
}  // namespace vorbel::test
