// The register log file: switching it on with the overwrite question, one line per poll in the
// tab's value format, and the error box for a file that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "register_fakes.h"
#include "registers/register_log.h"

namespace vorbel {
namespace {

using testing::RegsRig;
namespace fs = std::filesystem;

class RegisterLog : public ::testing::Test {
 protected:
  RegisterLog() {
    std::string pattern = (fs::temp_directory_path() / "vorbel_reglog_XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    rig.Que.Clock.Now = 1'000'000;
    rig.Page.Bin3Click(TValFormat::vfHex);
  }
  ~RegisterLog() override { fs::remove_all(folder); }

  std::string File(const std::string& name) const { return (folder / name).string(); }
  static std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void Write(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  // Names the active tab's file and clicks its check box as the operator does.
  void LogTo(const std::string& name, bool on = true) {
    auto& page = rig.Tabs.ActivePageState();
    page.FileText = name;
    page.SaveChecked = on;
    rig.Page.Reg1SaveBoxClick();
  }
  void Count(const char* count) { rig.Type(TControl::CntEdit, count); }

  fs::path folder;
  RegsRig rig;
};

TEST_F(RegisterLog, ALinePerPollWithTheValuesReceivedBefore) {
  const std::string name = File("RegOut.txt");
  Count("3");
  rig.Page.Bin3Click(TValFormat::vfInt);
  LogTo(name);
  EXPECT_TRUE(fs::exists(name));
  EXPECT_EQ(Read(name), "");
  EXPECT_FALSE(rig.Tabs.Page(1).FileEnabled);
  EXPECT_TRUE(rig.Fields.Questions.empty());
  rig.Tick(1);  // Values still empty: an empty line
  rig.Regs.StoreAnswer({{0, 1}, {1, 2}, {2, 0xFFFE}});
  rig.Tick(300);
  EXPECT_EQ(Read(name), "\r\n1\t2\t-2\t\r\n");
}

TEST_F(RegisterLog, TenHexValuesMakeFiftyCharacters) {
  const std::string name = File("ten.txt");
  rig.Tick(1);
  LogTo(name);
  rig.Tick(300);
  EXPECT_EQ(Read(name), "0000\t0000\t0000\t0000\t0000\t0000\t0000\t0000\t0000\t0000\t\r\n");
}

TEST_F(RegisterLog, NewTabWithLoggingOnStartsWithAnEmptyLine) {
  rig.Page.N4Click();
  const std::string name = File("added.txt");
  LogTo(name);
  rig.Tick(1);
  rig.Tick(300);
  EXPECT_EQ(Read(name), "\r\n0000\t0000\t0000\t0000\t0000\t0000\t0000\t0000\t0000\t0000\t\r\n");
}

TEST_F(RegisterLog, ExistingFileAndTheOverwriteQuestion) {
  const std::string name = File("old.txt");
  Count("2");
  rig.Tick(1);
  rig.Regs.StoreAnswer({{0, 0x11}, {1, 0x22}});

  Write(name, "old\r\n");
  rig.Fields.AnswerYes = false;
  LogTo(name);
  ASSERT_EQ(rig.Fields.Questions.size(), 1u);
  EXPECT_EQ(rig.Fields.Questions[0], "Файл [" + name + "] существует. Переписать?");
  EXPECT_FALSE(rig.Tabs.Page(1).FileEnabled);  // logging stays on: lines are appended
  rig.Tick(300);
  EXPECT_EQ(Read(name), "old\r\n0011\t0022\t\r\n");

  LogTo(name, false);
  EXPECT_TRUE(rig.Tabs.Page(1).FileEnabled);
  rig.Tick(300);
  EXPECT_EQ(Read(name), "old\r\n0011\t0022\t\r\n");  // unchecked: no more lines

  rig.Fields.AnswerYes = true;
  LogTo(name);
  EXPECT_EQ(Read(name), "");
  rig.Regs.StoreAnswer({{1, 0x33}});
  rig.Tick(300);  // values not received since the switch are 0
  EXPECT_EQ(Read(name), "0000\t0033\t\r\n");
}

TEST_F(RegisterLog, FormatChangesAtOnceCountChangesOnePollLater) {
  const std::string name = File("changes.txt");
  Count("2");
  rig.Tick(1);
  LogTo(name);
  rig.Regs.StoreAnswer({{0, 0xFFFF}, {1, 1}});
  rig.Page.SpeedButton7Click(TValFormat::vfWord);
  rig.Tick(300);
  Count("3");
  rig.Tick(300);  // still the two values of the previous poll
  rig.Tick(300);
  EXPECT_EQ(Read(name), "65535\t1\t\r\n65535\t1\t\r\n65535\t1\t0\t\r\n");
}

TEST_F(RegisterLog, LinesGoToAFileChosenWhileLogging) {
  const std::string first = File("first.txt");
  const std::string second = File("second.txt");
  Count("1");
  LogTo(first);
  rig.Tick(1);
  Write(second, "kept\r\n");
  rig.Fields.ChosenFile = second;
  rig.Page.btn1Click();
  EXPECT_EQ(rig.Tabs.Page(1).FileText, second);
  rig.Tick(300);
  EXPECT_EQ(Read(first), "\r\n");
  EXPECT_EQ(Read(second), "kept\r\n0000\t\r\n");
  EXPECT_TRUE(rig.Fields.Questions.empty());
  rig.Fields.ChosenFile.reset();  // cancelled: the name stays
  rig.Page.btn1Click();
  EXPECT_EQ(rig.Tabs.Page(1).FileText, second);
}

TEST_F(RegisterLog, NoLinesWhilePollingIsStopped) {
  const std::string name = File("paused.txt");
  LogTo(name);
  rig.Que.Clock.Advance(300);
  rig.Page.RegistryTickTimer(false);
  rig.Fields.Page = TMainPage::Commands;
  rig.Page.RegistryTickTimer(true);
  EXPECT_EQ(Read(name), "");
}

TEST_F(RegisterLog, UnusableFileShowsNoSecondBoxWhileTheFirstIsOpen) {
  const std::string folderName = File("later");
  const std::string name = folderName + "/log.txt";
  // The box is modal while the window's timers go on: polls run inside it.
  int boxes = 0;
  const int fillings = rig.Tabs.Page(1).Fillings;
  rig.Fields.WhileErrorShown = [&] {
    ++boxes;
    for (int i = 0; i < 5; ++i) {
      if (i == 3) fs::create_directory(folderName);  // usable now, but the box is still open
      rig.Tick(300);
    }
  };
  LogTo(name);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(rig.Fields.Errors, (std::vector<std::string>{"Ошибка записи файла!"}));
  EXPECT_EQ(rig.Tabs.Page(1).Fillings, fillings + 5);  // the polls went on, writing nothing
  EXPECT_EQ(rig.Reads().size(), 1u);
  EXPECT_FALSE(fs::exists(name));
  EXPECT_FALSE(rig.Tab(0).ErrorBoxOpen);
  rig.Tick(300);  // the box is closed: this poll writes its line
  EXPECT_EQ(Read(name), "0000\t0000\t0000\t0000\t0000\t0000\t0000\t0000\t0000\t0000\t\r\n");
}

TEST_F(RegisterLog, UnusableFileShowsOneBoxPerTabAtATime) {
  const std::string missing = File("no/such/folder.txt");
  rig.Page.N4Click();
  LogTo(missing);
  rig.SwitchTo(1);
  LogTo(missing);  // at switch-on, and again at every poll
  EXPECT_EQ(rig.Fields.Errors.size(), 2u);
  rig.Fields.Errors.clear();

  // Boxes open inside boxes as the polls run on; each open box must belong to a tab of its own.
  int depth = 0;
  int deepest = 0;
  rig.Fields.WhileErrorShown = [&] {
    ++depth;
    deepest = std::max(deepest, depth);
    int open = 0;
    for (const auto& tab : rig.Regs.Tabs())
      open += tab->ErrorBoxOpen ? 1 : 0;
    EXPECT_EQ(open, depth);
    for (int i = 0; i < 3; ++i)
      rig.Tick(300);
    --depth;
  };
  rig.Tick(300);
  EXPECT_EQ(deepest, 2);
  // The Default tab's box, and inside it the added tab's box at each of the three polls.
  EXPECT_EQ(rig.Fields.Errors.size(), 4u);
  EXPECT_FALSE(rig.Tab(0).ErrorBoxOpen);
  EXPECT_FALSE(rig.Tab(1).ErrorBoxOpen);
}

TEST_F(RegisterLog, AFolderIsNotAnExistingFile) {
  const std::string name = File("");
  LogTo(name);
  EXPECT_TRUE(rig.Fields.Questions.empty());
  EXPECT_EQ(rig.Fields.Errors.size(), 1u);
}

TEST(RegisterLogLine, ValuesOfTheSnapshotInItsFormat) {
  const TRegArray values{{0, 1}, {1, 2}, {2, 0xFFFE}};
  EXPECT_EQ(BuildLogLine(TakeSnapshot({10, 1, 70}, TNumBase::nbHex, TValFormat::vfInt, values)),
            "1\t2\t-2\t");
  EXPECT_EQ(BuildLogLine(TakeSnapshot({10, 1, 110}, TNumBase::nbHex, TValFormat::vfBin, values)),
            "0000000000000001\t0000000000000010\t1111111111111110\t");
  // Only the values that get cells are written.
  EXPECT_EQ(BuildLogLine(TakeSnapshot({2, 1, 70}, TNumBase::nbHex, TValFormat::vfHex, values)),
            "0001\t0002\t");
  EXPECT_EQ(BuildLogLine(TGridSnapshot{}), "");
}

}  // namespace
}  // namespace vorbel
