// The settings file: its name and place, every key through the window's controls, the change
// handling of the time-out fields, the console history, and files that cannot be written.
#include "app/unit_config.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/serial_detect.h"
#include "files/unit_cp1251.h"
#include "support/fake_main_view.h"
#include "support/file_contents.h"

namespace vorbel {
namespace {

using test::FakeMainView;
using test::ReadBytes;
using test::TTempFolder;
using test::WriteBytes;
using C = TControl;

// The window as designed, with the change handling that the settings rely on.
class Settings : public ::testing::Test {
 protected:
  // The handlers are attached last, so filling the designed state is neither counted nor stored.
  // From then on a SetText on either field acts like typing by the operator.
  void SetUp() override {
    View.SetDesignedState();
    // The window fills the detection's lists before it loads the settings.
    FillDetectLists(View);
    // Counts each change, also one whose text SaveTimeOut turns down. The status is dropped here,
    // so a save that fails shows only in Timing and in the file.
    View.OnChange(C::TimeOutEdit, [this] {
      ++TimeOutChanges;
      SaveTimeOut(FileName, View.Text(C::TimeOutEdit), Timing);
    });
    // Not counted, unlike the time-out. A text that is no number, such as an empty one, leaves
    // Timing.MaxAttempts at its last value.
    View.OnChange(C::AttemptsEdit,
                  [this] { SaveMaxAttempts(FileName, View.Text(C::AttemptsEdit), Timing); });
  }

  // Drops the status of the load; a test that needs the reason of a failure calls LoadSettings
  // itself. RegisterStores tells how often the load reached the point where the register monitor
  // takes its page over.
  void Load() {
    LoadSettings(FileName, View, Size, [this] { ++RegisterStores; });
  }
  // Test texts are UTF-8 while the file holds CP1251, so Cyrillic has to be converted here and
  // back in FileText. Tests that compare ReadBytes directly see the bytes as stored.
  void WriteFile(const std::string& utf8) { WriteBytes(FileName, Utf8ToCp1251(utf8)); }
  std::string FileText() const { return Cp1251ToUtf8(ReadBytes(FileName)); }

  // Has to stay declared before FileName, whose initializer calls it: members are initialized in
  // the order of their declaration.
  TTempFolder Folder;
  std::string FileName = Folder.File("vorbel.ini");
  FakeMainView View;
  TTiming Timing;
  // The size that a save writes when the test passes no other: Width=469 and Height=508 in the
  // expected file.
  TWindowSize Size{469, 508};
  int TimeOutChanges = 0;
  int RegisterStores = 0;
};

// Every control whose state the settings keep, for comparing two windows.
struct TKeptState {
  // The values stand in the order in which KeptState lists the controls, so the position of a
  // difference names the control: Texts[2] is the time-out field, Texts[3] the attempts.
  std::vector<std::string> Texts;
  std::vector<int> Indexes;
  std::vector<bool> Checks;
  std::vector<TNumBase> Bases;
  std::vector<std::string> History;
  // Two rows, the speeds first and then the parities, each with one flag per item of its list.
  std::vector<std::vector<bool>> ItemChecks;
};

// Compares the groups one by one without stopping, so one failing run shows each group that
// differs.
void ExpectSameState(const TKeptState& actual, const TKeptState& expected) {
  EXPECT_EQ(actual.Texts, expected.Texts);
  EXPECT_EQ(actual.Indexes, expected.Indexes);
  EXPECT_EQ(actual.Checks, expected.Checks);
  EXPECT_EQ(actual.Bases, expected.Bases);
  EXPECT_EQ(actual.History, expected.History);
  EXPECT_EQ(actual.ItemChecks, expected.ItemChecks);
}

// A control missing from these lists can lose its setting unnoticed by the tests that compare two
// states. The window's size and the selected entry of the address list are not part of the state
// and are checked apart.
TKeptState KeptState(const IMainView& view) {
  TKeptState state;
  for (const C c : {C::AddrComboBox, C::DeviceEdit, C::TimeOutEdit, C::AttemptsEdit, C::AddrEdit,
                    C::CntEdit, C::Reg1FileEdit, C::Edit1, C::ConfigFileEdit1, C::ConfigFileEdit2,
                    C::ConfigAddrEdit, C::ConfigCntEdit, C::ScanFromEdit, C::ScanToEdit}) {
    state.Texts.push_back(view.Text(c));
  }
  for (const C c : {C::SpeedBox, C::ParityBox, C::PingFncBox, C::FuncBox, C::ConfigFuncBox,
                    C::WideFormatBox, C::AddrNoteBox, C::IdentLevelBox, C::ScanFuncBox}) {
    state.Indexes.push_back(view.ItemIndex(c));
  }
  for (const C c : {C::CRCCheckBox, C::asciiCheckBox, C::Bin2, C::Dec2, C::Hex2, C::Bin3, C::Dec3,
                    C::Hex3, C::Hex4, C::SpeedButton7, C::SpeedButton8, C::SpeedButton9,
                    C::SpeedButton10, C::ItemBitsBox, C::SearchIdentCheckBox}) {
    state.Checks.push_back(view.Checked(c));
  }
  for (const C c : {C::DeviceEdit, C::AddrEdit, C::CntEdit})
    state.Bases.push_back(view.Base(c));
  // The console history is taken from the control's items, so a test that stores a history must
  // also put it into DialogEdit before it compares.
  state.History = view.Items(C::DialogEdit);
  for (const C c : {C::DetectSpeedList, C::DetectParityList})
    state.ItemChecks.push_back(view.ItemChecks(c));
  return state;
}

TEST(SettingsPlace, FileNameFromTheProgramFile) {
  TTempFolder folder;
  struct TCase {
    std::string Program;
    std::string FileName;
  };
  // Only the last extension is replaced: "vorbel.new.bin" gives "vorbel.new.ini". A dot at the
  // start begins no extension, so ".vorbel" keeps its whole name, and a program named without a
  // folder gives a file in the current one.
  const std::vector<TCase> cases = {
      {folder.Folder() + "vorbel", folder.Folder() + "vorbel.ini"},
      {folder.Folder() + "Vorbel.exe", folder.Folder() + "Vorbel.ini"},
      {folder.Folder() + "vorbel.new.bin", folder.Folder() + "vorbel.new.ini"},
      {folder.Folder() + ".vorbel", folder.Folder() + ".vorbel.ini"},
      {"vorbel", "./vorbel.ini"},
  };
  for (const TCase& c : cases) {
    // The program's folder can be written, so the user's folder given here must not show up in the
    // result.
    EXPECT_EQ(SettingsFileName(c.Program, "/nowhere/"), c.FileName) << c.Program;
  }
  EXPECT_EQ(ProgramFolder(folder.Folder() + "vorbel"), folder.Folder());
  EXPECT_EQ(ProgramFolder("/vorbel"), "/");
}

TEST(SettingsPlace, ProgramFolderThatCannotBeWrittenGivesTheUsersFolder) {
  TTempFolder folder;
  const std::string installed = folder.File("bin");
  // Mode 0555 takes the right to write from the owner too. Root is not bound by such modes, so the
  // case is meant for an ordinary user.
  ASSERT_EQ(::mkdir(installed.c_str(), 0555), 0);
  // This folder does not exist and is not made here: the file name is worked out without it, and
  // with or without a slash at the end it comes out the same.
  const std::string user = folder.File("config/vorbel");
  EXPECT_EQ(SettingsFileName(installed + "/vorbel", user), user + "/vorbel.ini");
  EXPECT_EQ(SettingsFileName(installed + "/vorbel", user + "/"), user + "/vorbel.ini");
  EXPECT_EQ(SettingsFileName(installed + "/vorbel", ""), installed + "/vorbel.ini")
      << "without a user's folder the program's folder is all there is";
}

TEST(SettingsPlace, UsersFolderFromTheEnvironment) {
  // Copies the value, as the pointer from getenv may not outlive the setenv calls below. The
  // optional keeps a variable that is unset apart from one that is empty.
  const auto keep = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  const std::optional<std::string> configHome = keep("XDG_CONFIG_HOME");
  const std::optional<std::string> home = keep("HOME");
  struct TCase {
    const char* ConfigHome;  // nullptr: unset
    const char* Home;
    std::string Folder;
  };
  // XDG_CONFIG_HOME counts only as an absolute path: a relative or empty value gives the same
  // folder as an unset one, .config below HOME. A slash at the end of either variable is not
  // doubled.
  const std::vector<TCase> cases = {
      {"/tmp/cfg", "/home/op", "/tmp/cfg/vorbel/"},
      {"/tmp/cfg/", "/home/op", "/tmp/cfg/vorbel/"},
      {"relative/cfg", "/home/op", "/home/op/.config/vorbel/"},
      {nullptr, "/home/op", "/home/op/.config/vorbel/"},
      {"", "/home/op/", "/home/op/.config/vorbel/"},
  };
  for (const TCase& c : cases) {
    if (c.ConfigHome != nullptr) {
      ::setenv("XDG_CONFIG_HOME", c.ConfigHome, 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
    ::setenv("HOME", c.Home, 1);
    // Expects without stopping, so the lines after the loop that put the environment back are
    // reached even when a case fails.
    EXPECT_EQ(UserSettingsFolder(), c.Folder) << (c.ConfigHome ? c.ConfigHome : "unset");
  }
  // The environment belongs to the whole process, so later tests would otherwise run with the
  // folders of the last case. A variable that was unset is unset again, not left empty.
  configHome ? ::setenv("XDG_CONFIG_HOME", configHome->c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
  home ? ::setenv("HOME", home->c_str(), 1) : ::unsetenv("HOME");
}

TEST(Commands, StoredForm) {
  struct TCase {
    const char* Name;
    std::vector<std::string> History;
    std::string Stored;
  };
  // Entries are joined with form feeds. One is quoted when it is empty or holds a blank, a control
  // character or a quote, and a quote inside is doubled: a"b is stored as "a""b". The quotes
  // around an empty line keep a history of one empty line apart from an empty history.
  const std::vector<TCase> cases = {
      {"empty history", {}, ""},
      {"one empty line", {""}, "\"\""},
      {"blanks quote, plain does not",
       {"01 03 00 00 00 0A", "0106000100FF"},
       "\"01 03 00 00 00 0A\"\f0106000100FF"},
      {"double quote doubled", {"a\"b"}, "\"a\"\"b\""},
      {"control characters quote", {"a\tb", "a\fb"}, "\"a\tb\"\f\"a\fb\""},
      {"Cyrillic needs no quotes", {"Адрес"}, "Адрес"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(EncodeCommands(c.History), c.Stored) << c.Name;
    // The same table read backwards: what was encoded has to come back entry for entry.
    EXPECT_EQ(DecodeCommands(c.Stored), c.History) << c.Name;
  }
}

TEST(Commands, ReadingHandWrittenValues) {
  struct TCase {
    const char* Name;
    std::string Stored;
    std::vector<std::string> History;
  };
  // Blanks, tabs and form feeds outside quotes all separate, and a run of them makes no empty
  // entries. Within quotes they belong to the text, so without a closing quote the form feed in
  // "ab\fcd" stays in the entry. A quote opens an entry only at its start.
  const std::vector<TCase> cases = {
      {"blanks and separators between entries", "  a \f\f  b\t\fc  ", {"a", "b", "c"}},
      {"a blank ends an unquoted entry", "01 03", {"01", "03"}},
      {"closing quote ends the entry", "\"ab\"cd", {"ab", "cd"}},
      {"missing closing quote runs to the end", "\"ab\fcd", {"ab\fcd"}},
      {"quote inside an unquoted entry", "a\"b", {"a\"b"}},
      {"only blanks", " \t ", {}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(DecodeCommands(c.Stored), c.History) << c.Name;
}

TEST_F(Settings, WithoutAFileControlsKeepTheirDesignedStateAndCloseWritesEveryKey) {
  // The register formats are the one exception: without stored formats the Default tab shows
  // hexadecimal addresses and hex values, like an added tab.
  FakeMainView hexFormats;
  hexFormats.SetDesignedState();
  FillDetectLists(hexFormats);
  hexFormats.SetChecked(C::Hex2, true);
  hexFormats.SetChecked(C::Hex4, true);
  // The expected state is taken from a second window, so the test does not repeat the design's
  // values one by one.
  const TKeptState designed = KeptState(hexFormats);
  Load();
  ExpectSameState(KeptState(View), designed);
  EXPECT_EQ(View.Text(C::AttemptsEdit), "5");
  // The time-out field's handler did not run; it would have stored a value and so made the file.
  EXPECT_EQ(TimeOutChanges, 0);
  // The register monitor takes its page over even when there is no file, since the controls then
  // hold the defaults.
  EXPECT_EQ(RegisterStores, 1);
  EXPECT_EQ(Timing.TimeOut, 300);
  EXPECT_FALSE(test::Exists(FileName)) << "loading writes nothing back";

  ASSERT_TRUE(SaveSettings(FileName, View, Size));
  // LastAddr, LastDev, Cmnds, TimeOut and MaxAttempts are absent: a save at closing does not write
  // them, their own routines do. frmtAddr=2 and frmtVal=3 are the hex formats set by the load, and
  // Speed=-1 means that no speed is selected.
  EXPECT_EQ(ReadBytes(FileName),
            "[main]\r\nWidth=469\r\nHeight=508\r\nSpeed=-1\r\nParity=0\r\npingFnc=0\r\n"
            "DevFrmt=2\r\nCRC=1\r\nASCII=0\r\nFraming=0\r\nInFlight=0\r\nTls=0\r\nTlsCa="
            "\r\nTlsCert=\r\nTlsKey=\r\nDataBits=0\r\n"
            "StopBits=0\r\nEcho=0\r\n"
            "[Reg1]\r\nfrmtAddr=2\r\nfrmtVal=3\r\nAddr=0\r\nCnt=10\r\nAddrFrmt=2\r\nCntFrmt=1\r\n"
            "Func=2\r\nCycle=300\r\nFile=RegOut.txt\r\nWideFrmt=0\r\nAddrNote=0\r\nItemBits=0\r\n"
            "[cfgr]\r\nConfigFileEdit1=dev_config.txt\r\nConfigFileEdit2=dev_config.txt\r\n"
            "Func=2\r\nAddr=0\r\nCnt=10\r\n"
            "[search]\r\nIdentLevel=0\r\nIdentFound=0\r\nDetectSpeeds=1200,2400,4800,9600,"
            "19200,38400,57600,115200,128000,230400,256000,460800,921600\r\n"
            "DetectParities=NONE,EVEN,ODD\r\nScanFunc=2\r\nScanFrom=0\r\nScanTo=FFFF\r\n");
}

TEST_F(Settings, EveryKeySurvivesStoringAndLoading) {
  View.SetItems(C::AddrComboBox, {"COM1", "COM3"});
  // On purpose no entry of the list set before it, so the loaded text has to appear without a
  // selection.
  View.SetText(C::AddrComboBox, "192.168.0.7:1502");
  View.SetText(C::DeviceEdit, "00010001");
  View.SetBase(C::DeviceEdit, TNumBase::nbBin);
  // The change handler runs at once: 0x3E8 is 3*256 + 14*16 + 8 = 1000, which goes into Timing and
  // makes the settings file before any save below.
  View.SetText(C::TimeOutEdit, "0x3E8");
  View.SetText(C::AttemptsEdit, "9");
  View.SetItemIndex(C::SpeedBox, 9);
  View.SetItemIndex(C::ParityBox, 4);
  View.SetItemIndex(C::PingFncBox, 3);
  View.SetChecked(C::CRCCheckBox, false);
  View.SetChecked(C::asciiCheckBox, true);
  View.SetChecked(C::Dec2, true);
  View.SetChecked(C::Hex3, true);
  // The button that belongs to the value format Hex3. Loading presses the button of the stored
  // format, so another one here would make the two windows differ.
  View.SetChecked(C::SpeedButton9, true);
  View.SetText(C::AddrEdit, "1011");
  View.SetBase(C::AddrEdit, TNumBase::nbBin);
  View.SetText(C::CntEdit, "7D");
  View.SetBase(C::CntEdit, TNumBase::nbHex);
  View.SetItemIndex(C::FuncBox, 0);
  View.SetItemIndex(C::WideFormatBox, 7);
  View.SetItemIndex(C::AddrNoteBox, 2);
  View.SetChecked(C::ItemBitsBox, true);
  // The Cyrillic letters have to survive the way through CP1251 and back; so do the blanks inside
  // the path.
  View.SetText(C::Reg1FileEdit, "/var/log/Журнал регистров.txt");
  View.SetText(C::Edit1, " 1000");
  View.SetText(C::ConfigFileEdit1, "/home/op/устройство 1.txt");
  View.SetText(C::ConfigFileEdit2, "/home/op/out.txt");
  View.SetItemIndex(C::ConfigFuncBox, 3);
  View.SetText(C::ConfigAddrEdit, "FF00");
  View.SetText(C::ConfigCntEdit, "112");
  View.SetItemIndex(C::IdentLevelBox, 2);
  View.SetChecked(C::SearchIdentCheckBox, true);
  // Only 9600 and 19200 of the speeds; even and mark of the parities.
  std::vector<bool> speeds(View.Items(C::DetectSpeedList).size(), false);
  // Positions in the detection list, which begins 1200, 2400, 4800, 9600, 19200.
  speeds[3] = speeds[4] = true;
  View.SetItemChecks(C::DetectSpeedList, speeds);
  View.SetItemChecks(C::DetectParityList, {false, true, false, true, false});
  View.SetItemIndex(C::ScanFuncBox, 0);
  View.SetText(C::ScanFromEdit, "100");
  View.SetText(C::ScanToEdit, "1FF");
  // Covers what quoting must keep: blanks at either end, quotes inside, an entry that is one
  // quote, and an empty entry in the middle, which would vanish if it were stored without quotes.
  const std::vector<std::string> history = {
      "01 03 00 00 00 0A", "  leading and trailing  ", "say \"hi\"", "\"", "", "0106000100FF"};
  View.SetItems(C::DialogEdit, history);
  // Three routines write into the same file in turn, and each must leave the keys of the others
  // and of the two change handlers in place.
  ASSERT_TRUE(SaveLastLink(FileName, View));
  ASSERT_TRUE(SaveCommands(FileName, history));
  ASSERT_TRUE(SaveSettings(FileName, View, TWindowSize{800, 600}));
  // The time-out fields stored themselves when they changed; the edit above went through
  // SaveTimeOut, which stores the decimal value.
  EXPECT_NE(FileText().find("TimeOut=1000\r\n"), std::string::npos);
  // The loader shows the time-out in decimal, and a text loses its blanks at either end.
  View.SetText(C::TimeOutEdit, "1000");
  View.SetText(C::Edit1, "1000");
  // Taken after the two corrections above, so it holds what a load should show and not what was
  // typed.
  const TKeptState stored = KeptState(View);

  // This window has no change handlers, so loading it changes neither Timing nor the file. Its
  // lists are filled first because the stored names and indexes refer to their items.
  FakeMainView fresh;
  fresh.SetDesignedState();
  FillDetectLists(fresh);
  fresh.SetItems(C::AddrComboBox, {"COM1", "COM3"});
  TWindowSize size{469, 508};
  int stores = 0;
  LoadSettings(FileName, fresh, size, [&] { ++stores; });
  ExpectSameState(KeptState(fresh), stored);
  EXPECT_EQ(fresh.Items(C::DialogEdit), history);
  EXPECT_EQ(size.Width, 800);
  EXPECT_EQ(size.Height, 600);
  EXPECT_EQ(fresh.ItemIndex(C::AddrComboBox), -1) << "not an entry of the address list";
  // Both values come from the edits of View at the start of the test, not from the load.
  EXPECT_EQ(Timing.TimeOut, 1000);
  EXPECT_EQ(Timing.MaxAttempts, 9);
}

// The keys that are written when they change are written alone, each by its own routine, into
// a file that does not exist yet.
TEST_F(Settings, EachRoutineWritesItsOwnKeys) {
  View.SetText(C::AddrComboBox, "COM3");
  View.SetText(C::DeviceEdit, "1F");
  struct TRow {
    const char* Name;
    std::function<TFileStatus()> Save;
    std::string File;
  };
  const TRow rows[] = {
      {"link opened", [&] { return SaveLastLink(FileName, View); },
       "[main]\r\nLastAddr=COM3\r\nLastDev=1F\r\n"},
      {"history",
       [&] {
         return SaveCommands(FileName, {"01 03", "02"});
       },
       "[main]\r\nCmnds=\"01 03\"\f02\r\n"},
      {"time-out", [&] { return SaveTimeOut(FileName, "$1F4", Timing); },
       "[main]\r\nTimeOut=500\r\n"},
      {"attempts", [&] { return SaveMaxAttempts(FileName, "7", Timing); },
       "[main]\r\nMaxAttempts=7\r\n"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // Each row starts without a file, so the text compared is all that the one routine wrote.
    // Removing a file that is not there is no error.
    std::filesystem::remove(FileName);
    EXPECT_TRUE(row.Save());
    EXPECT_EQ(ReadBytes(FileName), row.File);
  }
  // A hexadecimal number needs its prefix: "$1F4" is 1*256 + 15*16 + 4 = 500, while "5a" is
  // refused.
  EXPECT_EQ(SaveTimeOut(FileName, "5a", Timing).Reason(), std::errc::invalid_argument);
}

// A file of a program without the "search" section: every key it has is read as it was, and the
// search page keeps its designed state, the detection trying every speed with none, even, odd.
TEST_F(Settings, OlderFileWithoutTheSearchSectionLoadsAsBefore) {
  const std::string older =
      "[main]\r\nLastAddr=COM7\r\nLastDev=11\r\nTimeOut=250\r\nSpeed=5\r\nParity=2\r\n"
      "pingFnc=3\r\n[Reg1]\r\nAddr=20\r\nCnt=40\r\nFunc=1\r\n[cfgr]\r\nFunc=0\r\n";
  WriteFile(older);
  FakeMainView expected;
  expected.SetDesignedState();
  FillDetectLists(expected);
  // The older file has no frmtAddr and frmtVal either, so the load falls back to the hex formats.
  expected.SetChecked(C::Hex2, true);
  expected.SetChecked(C::Hex4, true);
  expected.SetText(C::AddrComboBox, "COM7");
  expected.SetText(C::DeviceEdit, "11");
  expected.SetText(C::TimeOutEdit, "250");
  expected.SetItemIndex(C::SpeedBox, 5);
  expected.SetItemIndex(C::ParityBox, 2);
  expected.SetItemIndex(C::PingFncBox, 3);
  expected.SetText(C::AddrEdit, "20");
  expected.SetText(C::CntEdit, "40");
  expected.SetItemIndex(C::FuncBox, 1);
  expected.SetItemIndex(C::ConfigFuncBox, 0);
  Load();
  ExpectSameState(KeptState(View), KeptState(expected));
  // 13 speeds times the three parities checked by default, 39 pairs to try.
  EXPECT_EQ(CheckedDetectSettings(View).size(), 13U * 3U);
  // The time-out's handler stores 250 over 250, which leaves the text as it was.
  EXPECT_EQ(FileText(), older) << "loading writes nothing back but the time-out";
}

// The stored lists name the items checked, in any case and with blanks; a name of no item is
// passed over, and an empty list checks nothing.
TEST_F(Settings, CheckedItemsAsTheStoredListNamesThem) {
  struct TRow {
    const char* Name;
    const char* Value;
    std::vector<TLineSetting> Tried;
  };
  // The pairs do not count rows of the detection list, where 9600 and 19200 stand at 3 and 4. They
  // come grouped by speed, both parities of one before the next. 300 names no item and adds no
  // pair; without any speed there are no pairs, whatever parities are checked.
  const std::vector<TRow> rows{
      {"speeds and parities",
       "DetectSpeeds= 19200 , 9600,300\r\nDetectParities=odd,Even",
       {{6, 2}, {6, 1}, {5, 2}, {5, 1}}},
      {"no speed", "DetectSpeeds=\r\n", {}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // Sets the checks anew, so that a row does not start with what the row before left checked.
    FillDetectLists(View);
    WriteFile(std::string("[search]\r\n") + row.Value + "\r\n");
    Load();
    EXPECT_EQ(CheckedDetectSettings(View), row.Tried);
  }
}

TEST_F(Settings, AddressThatIsAnEntryOfTheListSelectsIt) {
  View.SetItems(C::AddrComboBox, {"COM1", "COM3"});
  WriteFile("[main]\r\nLastAddr=COM3\r\n");
  Load();
  // The text matches the second entry, so the load selects it besides showing it.
  EXPECT_EQ(View.ItemIndex(C::AddrComboBox), 1);
  EXPECT_EQ(View.Text(C::AddrComboBox), "COM3");
}

TEST_F(Settings, KeyNamesInAnyCase) {
  for (const char* file :
       {"[main]\r\nspeed=3\r\n", "[MAIN]\r\nSPEED=3\r\n", "[ Main ]\r\n  sPeEd = 3\r\n"}) {
    // Takes the selection back to none, so each spelling of the section and the key has to select
    // the entry by itself.
    View.SetDesignedState();
    WriteFile(file);
    Load();
    EXPECT_EQ(View.ItemIndex(C::SpeedBox), 3) << file;
    EXPECT_EQ(View.Text(C::SpeedBox), " 57600") << file;
  }
}

TEST_F(Settings, StoredTimeOutIsReadAsANumberOrTheDefault) {
  struct TCase {
    const char* Stored;
    std::int32_t TimeOut;
    const char* FileAfter;  // the handler stores a value it receives
  };
  // The two hex spellings reach the handler, which stores them back in decimal. For "abc" the
  // field shows the default of 300, yet the file keeps its text, so the default is not written
  // over what the user had there.
  const std::vector<TCase> cases = {
      {"0x1F4", 500, "[main]\r\nTimeOut=500\r\n"},
      {"$1f4", 500, "[main]\r\nTimeOut=500\r\n"},
      {"abc", 300, "[main]\r\nTimeOut=abc\r\n"},
      {"300", 300, "[main]\r\nTimeOut=300\r\n"},
  };
  for (const TCase& c : cases) {
    View.SetDesignedState();
    // The row before may have left 500, which the rows that expect 300 would otherwise still see.
    Timing.TimeOut = 300;
    WriteFile(std::string("[main]\r\nTimeOut=") + c.Stored + "\r\n");
    Load();
    EXPECT_EQ(View.Text(C::TimeOutEdit), std::to_string(c.TimeOut)) << c.Stored;
    EXPECT_EQ(Timing.TimeOut, c.TimeOut) << c.Stored;
    EXPECT_EQ(FileText(), c.FileAfter) << c.Stored;
  }
}

TEST_F(Settings, TypingIntoTheTimeOutField) {
  const std::string before = "[main]\r\nTimeOut=300\r\n";
  WriteFile(before);
  // Half-typed or wrong input must change neither the value in use nor the file.
  View.SetText(C::TimeOutEdit, "5a");
  EXPECT_EQ(Timing.TimeOut, 300);
  EXPECT_EQ(ReadBytes(FileName), before);
  View.SetText(C::TimeOutEdit, "$1F4");
  EXPECT_EQ(Timing.TimeOut, 500);
  EXPECT_EQ(ReadBytes(FileName), "[main]\r\nTimeOut=500\r\n");
  // A blank in front and a hex prefix are accepted. The new key goes to the end of its section,
  // and the time-out's line stays.
  View.SetText(C::AttemptsEdit, " 0x0A");
  EXPECT_EQ(Timing.MaxAttempts, 10);
  EXPECT_EQ(ReadBytes(FileName), "[main]\r\nTimeOut=500\r\nMaxAttempts=10\r\n");
  View.SetText(C::AttemptsEdit, "");
  EXPECT_EQ(Timing.MaxAttempts, 10);
}

TEST_F(Settings, ListIndexesFormatsAndBasesOutOfRange) {
  // Three kinds of wrong value: an index outside the list selects nothing (-1), a text that is no
  // number gives the key's default, and a base that does not exist gives hexadecimal. Func=4 is
  // past the end in [Reg1], while Func=3 in [cfgr] is still an entry.
  WriteFile(
      "[main]\r\nSpeed=13\r\nParity=-1\r\npingFnc=abc\r\nDevFrmt=7\r\nCRC=2\r\nASCII=x\r\n"
      "[Reg1]\r\nFunc=4\r\nAddrFrmt=-1\r\nCntFrmt=0\r\n[cfgr]\r\nFunc=3\r\n");
  Load();
  EXPECT_EQ(View.ItemIndex(C::SpeedBox), -1);
  EXPECT_EQ(View.ItemIndex(C::ParityBox), -1);
  EXPECT_EQ(View.ItemIndex(C::PingFncBox), 0) << "not a number: the default";
  EXPECT_EQ(View.Base(C::DeviceEdit), TNumBase::nbHex) << "no such base";
  EXPECT_TRUE(View.Checked(C::CRCCheckBox)) << "every value but 0 is true";
  EXPECT_FALSE(View.Checked(C::asciiCheckBox));
  EXPECT_EQ(View.ItemIndex(C::FuncBox), -1);
  EXPECT_EQ(View.Base(C::AddrEdit), TNumBase::nbHex);
  EXPECT_EQ(View.Base(C::CntEdit), TNumBase::nbBin);
  EXPECT_EQ(View.ItemIndex(C::ConfigFuncBox), 3);
}

TEST_F(Settings, DisplayFormatsCheckTheirItemsAndPressTheirButton) {
  struct TCase {
    int Stored;
    C AddrItem;
    C ValItem;
    C Button;
  };
  // One number is stored for both formats, but their ranges differ: addresses know 0 to 2, values
  // 0 to 3. So 3 is the value format Hex4 and at the same time out of range for the address, which
  // falls back to Hex2. -1 and 9 are out of range for both.
  const std::vector<TCase> cases = {
      {0, C::Bin2, C::Bin3, C::SpeedButton7},   {1, C::Dec2, C::Dec3, C::SpeedButton8},
      {2, C::Hex2, C::Hex3, C::SpeedButton9},   {3, C::Hex2, C::Hex4, C::SpeedButton10},
      {-1, C::Hex2, C::Hex4, C::SpeedButton10}, {9, C::Hex2, C::Hex4, C::SpeedButton10},
  };
  for (const TCase& c : cases) {
    View.SetDesignedState();
    // Starts from decimal, so the hex items in the rows below have to come from the load and not
    // from the state before it.
    View.SetChecked(C::Dec2, true);
    View.SetChecked(C::SpeedButton8, true);
    View.SetChecked(C::Dec3, true);
    const std::string value = std::to_string(c.Stored);
    WriteFile("[Reg1]\r\nfrmtAddr=" + value + "\r\nfrmtVal=" + value + "\r\n");
    Load();
    for (const C item : {c.AddrItem, c.ValItem, c.Button}) {
      EXPECT_TRUE(View.Checked(item)) << c.Stored << " item " << static_cast<int>(item);
    }
    ASSERT_TRUE(SaveSettings(FileName, View, Size));
    const std::string text = FileText();
    // The number that the save should write after the fallback: a stored 9 comes back as frmtVal=3
    // and frmtAddr=2, so a wrong value does not stay in the file.
    const int val = c.Stored >= 0 && c.Stored <= 3 ? c.Stored : 3;
    const int addr = c.Stored >= 0 && c.Stored <= 2 ? c.Stored : 2;
    EXPECT_NE(text.find("frmtAddr=" + std::to_string(addr) + "\r\n"), std::string::npos);
    EXPECT_NE(text.find("frmtVal=" + std::to_string(val) + "\r\n"), std::string::npos);
  }
}

TEST_F(Settings, RegisterMonitorTakesThePageAfterReg1AndBeforeCfgr) {
  WriteFile("[Reg1]\r\nAddr=10\r\nAddrFrmt=1\r\nCycle=50\r\n[cfgr]\r\nAddr=77\r\n");
  std::vector<std::string> seen;
  // The callback looks at the window in the middle of the load. The register page is complete by
  // then, while ConfigAddrEdit still shows its designed "0"; the 77 of [cfgr] arrives after the
  // callback.
  LoadSettings(FileName, View, Size, [&] {
    seen = {View.Text(C::AddrEdit), std::to_string(static_cast<int>(View.Base(C::AddrEdit))),
            View.Text(C::Edit1), View.Text(C::ConfigAddrEdit)};
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"10", "1", "50", "0"}));
  EXPECT_EQ(View.Text(C::ConfigAddrEdit), "77");
}

TEST_F(Settings, CloseKeepsTheLastAddressOfTheLastOpenedLink) {
  WriteFile("[main]\r\nLastAddr=COM1\r\nLastDev=01\r\nCmnds=a\r\nTimeOut=250\r\nMaxAttempts=3\r\n");
  Load();
  // Typed but never used for a link, so the closing save must not store them over COM1 and 01.
  View.SetText(C::AddrComboBox, "10.0.0.1");
  View.SetText(C::DeviceEdit, "FE");
  ASSERT_TRUE(SaveSettings(FileName, View, Size));
  const std::string text = FileText();
  for (const char* kept : {"LastAddr=COM1\r\n", "LastDev=01\r\n", "Cmnds=a\r\n", "TimeOut=250\r\n",
                           "MaxAttempts=3\r\n"}) {
    EXPECT_NE(text.find(kept), std::string::npos) << kept;
  }
}

TEST_F(Settings, ReadOnlyFileLeavesEverythingAsItWasWithoutAMessage) {
  // Bare line feeds, a hex time-out and a comment line: a rewrite of the file would show in the
  // comparison of the bytes at the end.
  const std::string bytes =
      Utf8ToCp1251("[main]\nTimeOut=0x1F4\nSpeed=2\n; оператор\n[Reg1]\nAddr=20\n");
  WriteBytes(FileName, bytes);
  // Renaming a new file over a read-only one succeeds when the folder can be written, so the
  // refusals expected below have to come from the save routines themselves.
  ASSERT_EQ(::chmod(FileName.c_str(), 0444), 0);
  Load();
  EXPECT_EQ(View.ItemIndex(C::SpeedBox), 2) << "reading works as usual";
  EXPECT_EQ(Timing.TimeOut, 500);
  EXPECT_EQ(TimeOutChanges, 1) << "the handler ran and could not store";
  EXPECT_EQ(SaveSettings(FileName, View, Size).Reason(), std::errc::permission_denied);
  EXPECT_EQ(SaveLastLink(FileName, View).Reason(), std::errc::permission_denied);
  EXPECT_EQ(SaveCommands(FileName, {"x"}).Reason(), std::errc::permission_denied);
  View.SetText(C::TimeOutEdit, "700");
  EXPECT_EQ(Timing.TimeOut, 700) << "the time-out applies even when it cannot be stored";
  EXPECT_EQ(ReadBytes(FileName), bytes);
  EXPECT_TRUE(View.Boxes.empty());
}

TEST_F(Settings, FileThatCannotBeReadIsNeitherAppliedNorReplaced) {
  // A directory in the file's place can be neither read nor written as a file, whatever the user's
  // rights.
  ASSERT_EQ(::mkdir(FileName.c_str(), 0755), 0);
  const TKeptState designed = KeptState(View);
  // Called directly, not through Load, because the reason of the failure is checked.
  EXPECT_EQ(LoadSettings(FileName, View, Size, [this] { ++RegisterStores; }).Reason(),
            std::errc::is_a_directory);
  ExpectSameState(KeptState(View), designed);
  EXPECT_EQ(RegisterStores, 0) << "loading stops at the first failure";
  EXPECT_EQ(SaveSettings(FileName, View, Size).Reason(), std::errc::is_a_directory);
  EXPECT_TRUE(std::filesystem::is_directory(FileName));
}

// A named pipe in the settings file's place: reading and every write give up at once, silently,
// and the pipe stays.
TEST_F(Settings, NamedPipeInTheFilesPlaceIsNeitherWaitedForNorReplaced) {
  // Opening a pipe for reading normally waits until someone opens it for writing, so a plain open
  // would hang the program at its start.
  test::MakeFifo(FileName);
  const TKeptState designed = KeptState(View);
  bool stored = false;
  EXPECT_TRUE(test::ReturnsInTime(FileName, [&] {
    Load();
    // The chain stops at the first save that succeeds, so a false result means that all four were
    // tried and failed.
    stored = SaveSettings(FileName, View, Size) || SaveCommands(FileName, {"01 03"}) ||
             SaveLastLink(FileName, View) || SaveTimeOut(FileName, "700", Timing);
  }));
  ExpectSameState(KeptState(View), designed);
  EXPECT_EQ(RegisterStores, 0);
  EXPECT_FALSE(stored);
  EXPECT_TRUE(test::IsFifo(FileName));
  // Just the pipe itself: no save left a temporary file beside it.
  EXPECT_EQ(Folder.Names().size(), 1u);
  EXPECT_TRUE(View.Boxes.empty());
}

// A settings write killed half-way leaves its temporary file; the next start, which reads the
// settings, removes it and leaves the settings whole.
TEST_F(Settings, TemporaryFileOfAKilledWriteIsGoneAfterTheNextStart) {
  std::string others = "[notes]\r\n";
  // About 1.6 MB of lines foreign to the program, which a save has to carry over. They make one
  // write long enough to be hit by the kill.
  for (int i = 0; i < 200; ++i)
    others += "line" + std::to_string(i) + "=" + std::string(8000, 'x') + "\r\n";
  WriteBytes(FileName, others);
  // Two sizes in turn, so that each save in the child changes the file. The contents recorded for
  // both are the two states that the file may end in.
  const TWindowSize sizes[2] = {{640, 480}, {1024, 768}};
  std::string contents[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(SaveSettings(FileName, View, sizes[i]));
    contents[i] = ReadBytes(FileName);
  }
  // All names in the folder except the settings file.
  const auto temporaries = [&] { return Folder.Names().size() - 1; };
  // The child writes in a loop and is killed once its temporary file is there; now and then the
  // kill comes just after a rename, so it is tried again until one falls into a write.
  for (int round = 0; round < 50 && temporaries() == 0; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0; i < 100000; ++i)
        SaveSettings(FileName, View, sizes[i % 2]);
      ::_exit(0);
    }
    // Waits until the temporary file shows up or the child has ended; waitpid gives 0 as long as
    // the child runs.
    while (temporaries() == 0 && ::waitpid(child, nullptr, WNOHANG) == 0)
      std::this_thread::yield();
    ::kill(child, SIGKILL);
    // Once the child is collected nothing writes into the folder any more, so the loop's next look
    // at it can be relied on.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  }
  ASSERT_GT(temporaries(), 0u) << "no kill fell into a write";

  Load();
  EXPECT_EQ(Folder.Names(), std::vector<std::string>{"vorbel.ini"});
  // Which of the two it is depends on the last rename that the child completed.
  const std::string now = ReadBytes(FileName);
  EXPECT_TRUE(now == contents[0] || now == contents[1]) << now.size() << " bytes";
}

TEST_F(Settings, UsersFolderIsMadeAtTheFirstWrite) {
  // Neither config nor vorbel exists yet, so the write has to make both levels.
  const std::string name = Folder.File("config/vorbel/vorbel.ini");
  ASSERT_TRUE(SaveCommands(name, {"01 03"}));
  EXPECT_EQ(ReadBytes(name), "[main]\r\nCmnds=\"01 03\"\r\n");
}

// A settings write killed at any moment leaves the old or the new file, never a part of one.
// The file carries 1.6 MB of someone else's lines, so that a kill often falls in the middle of
// writing them; a temporary file left beside the settings shows that one did (the next round's
// first write removes it again).
TEST_F(Settings, WriteKilledAtAnyMomentLeavesACompleteFile) {
  std::string others = "[notes]\r\n";
  for (int i = 0; i < 200; ++i) {
    others += "line" + std::to_string(i) + "=" + std::string(8000, 'x') + "\r\n";
  }
  WriteBytes(FileName, others);
  const TWindowSize sizes[2] = {{640, 480}, {1024, 768}};
  std::string contents[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(SaveSettings(FileName, View, sizes[i]));
    contents[i] = ReadBytes(FileName);
  }
  // With equal contents the comparison in the rounds could not tell the old file from the new one.
  ASSERT_NE(contents[0], contents[1]);
  // The kills spread over the child's first few writes, whatever the speed of this build.
  const auto start = std::chrono::steady_clock::now();
  // The file holds the second size after the loop above, so going back to the first is the change
  // that gets timed.
  ASSERT_TRUE(SaveSettings(FileName, View, sizes[0]));  // a change, so a real write
  const auto oneWrite = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);

  std::mt19937 random(12345);
  // From no delay up to three times the measured write: if one takes 4000 microseconds, the kills
  // fall between 0 and 12000 after the child's signal. The seed is fixed, but the moments still
  // vary with the machine's load.
  std::uniform_int_distribution<std::int64_t> delay(0, 3 * oneWrite.count());
  int killsInAWrite = 0;
  for (int round = 0; round < 40; ++round) {
    // The child reports through this pipe that it is about to write, so the delay does not include
    // the time that the fork takes.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      const char go = 1;
      if (::write(ready[1], &go, 1) != 1) ::_exit(1);
      // Bounded: the parent kills it long before the end.
      for (int i = 0; i < 100000; ++i)
        SaveSettings(FileName, View, sizes[i % 2]);
      ::_exit(0);
    }
    ::close(ready[1]);
    char go = 0;
    // Waits for the child's byte. The parent has closed its own writing end before, so a child
    // that dies early makes read return 0 instead of blocking for good.
    EXPECT_EQ(::read(ready[0], &go, 1), 1);
    ::close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child was ended by the signal and did not run through its loop, so the kill came while
    // it was still saving.
    EXPECT_TRUE(WIFSIGNALED(status)) << "round " << round;
    const std::string now = ReadBytes(FileName);
    ASSERT_TRUE(now == contents[0] || now == contents[1])
        << "round " << round << ": " << now.size() << " bytes";
    // Anything besides the settings file is a temporary file left by the kill. Leaving the loop at
    // the first one counts a round once at most.
    for (const auto& entry : std::filesystem::directory_iterator(Folder.Folder())) {
      if (entry.path().filename() != "vorbel.ini") {
        ++killsInAWrite;
        break;
      }
    }
  }
  // Guards the test itself: if no kill had hit a write, whole files would prove nothing.
  EXPECT_GT(killsInAWrite, 0) << "no kill fell into a write";
}

// A disk that fills up in the middle of a write (here a file size limit below the new size)
// leaves the old file whole and no temporary file behind.
TEST_F(Settings, WriteThatFailsHalfwayKeepsTheOldFile) {
  const std::string old = "[main]\r\nWidth=1\r\n[notes]\r\nkeep=" + std::string(1000, 'x') + "\r\n";
  WriteBytes(FileName, old);
  // Makes the new contents larger than the 50000 bytes allowed below, while the old file of about
  // 1 KB stays under the limit.
  View.SetText(C::Reg1FileEdit, std::string(100000, 'y'));
  // The limit is set in a child because a lowered hard limit cannot be raised again by an ordinary
  // process and would hold for the tests that follow.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write beyond the limit fails with an error instead of ending the
    // process, so the save goes through its own failure handling.
    const rlimit limit{50000, 50000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(SaveSettings(FileName, View, Size) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // An exit of its own: a child ended by a signal would not have shown how the save deals with the
  // error.
  ASSERT_TRUE(WIFEXITED(status));
  // The child exits with 0 when the save failed as it should, and with 1 when it claimed success.
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write reports its failure";
  const std::string now = ReadBytes(FileName);
  EXPECT_TRUE(now == old) << now.size() << " bytes instead of " << old.size();
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Folder.Folder())) {
    ++files;
  }
  // The settings file alone, so the partly written temporary file was removed by the failed save.
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace vorbel
