// The register log file: switching it on with the overwrite question, one line per poll in the
// tab's value format, and the error box for a file that cannot be written, a named pipe in the
// file's place and a full disk among them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "register_fakes.h"
#include "registers/register_log.h"
#include "support/file_contents.h"

namespace vorbel {
namespace {

using testing::RegsRig;
namespace fs = std::filesystem;

std::string Read(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class RegisterLog : public ::testing::Test {
 protected:
  RegisterLog() {
    rig.Que.Clock.Now = 1'000'000;
    rig.Page.Bin3Click(TValFormat::vfHex);
  }

  std::string File(const std::string& name) const { return folder.File(name); }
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

  test::TTempFolder folder;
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
  rig.Regs.StoreAnswer({{0, 1}, {1, 2}, {2, 0xFFFE}}, 0x03);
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
  rig.Regs.StoreAnswer({{0, 0x11}, {1, 0x22}}, 0x03);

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
  rig.Regs.StoreAnswer({{1, 0x33}}, 0x03);
  rig.Tick(300);  // values not received since the switch are 0
  EXPECT_EQ(Read(name), "0000\t0033\t\r\n");
}

TEST_F(RegisterLog, FormatChangesAtOnceCountChangesOnePollLater) {
  const std::string name = File("changes.txt");
  Count("2");
  rig.Tick(1);
  LogTo(name);
  rig.Regs.StoreAnswer({{0, 0xFFFF}, {1, 1}}, 0x03);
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

// A file that cannot be written at a poll: the box waits until the poll step has returned, so
// the step's other tabs are polled and logged; while the box is open the polls go on, the tab
// writes no line and posts no second box; once it is closed the tab's logging is off, and stays
// off though the file would be usable again.
TEST(RegisterLogFailure, ReportedOnceAfterThePollThenLoggingIsOff) {
  struct TCase {
    const char* Name;
    void (*Spoil)(const fs::path& folder, const std::string& name);
  };
  const TCase cases[] = {
      {"folder removed",
       [](const fs::path& folder, const std::string&) { fs::remove_all(folder); }},
      {"named pipe in its place",
       [](const fs::path&, const std::string& name) {
         fs::remove(name);
         test::MakeFifo(name);
       }},
      {"folder in its place",
       [](const fs::path&, const std::string& name) {
         fs::remove(name);
         fs::create_directory(name);
       }},
  };
  const std::string line = "0000\t0000\t0000\t0000\t0000\t0000\t0000\t0000\t0000\t0000\t\r\n";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TTempFolder temp;
    const fs::path folder = temp.File("logs");
    fs::create_directory(folder);
    const std::string broken = (folder / "default.txt").string();
    const std::string other = temp.File("other.txt");
    RegsRig rig;
    rig.Que.Clock.Now = 1'000'000;
    rig.Page.Bin3Click(TValFormat::vfHex);
    const auto logTo = [&](const std::string& name) {
      rig.Tabs.ActivePageState().FileText = name;
      rig.Tabs.ActivePageState().SaveChecked = true;
      rig.Page.Reg1SaveBoxClick();
    };
    logTo(broken);
    rig.Page.N4Click();
    logTo(other);
    rig.Tick(1);  // both tabs write their first, empty, line
    ASSERT_EQ(Read(broken), "\r\n");
    c.Spoil(folder, broken);

    const int fillings = rig.Tabs.Page(1).Fillings;
    EXPECT_TRUE(test::ReturnsInTime(broken, [&] { rig.Tick(300); }));
    EXPECT_TRUE(rig.Fields.Errors.empty()) << "no box inside the poll step";
    EXPECT_EQ(rig.Dispatcher.Calls.size(), 1u);
    EXPECT_EQ(rig.Tabs.Page(1).Fillings, fillings + 1);
    EXPECT_EQ(Read(other), "\r\n" + line);

    int boxes = 0;
    rig.Fields.WhileErrorShown = [&] {
      ++boxes;
      for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(test::ReturnsInTime(broken, [&] { rig.Tick(300); }));
      EXPECT_TRUE(rig.Dispatcher.Calls.empty()) << "no second box";
    };
    EXPECT_EQ(rig.Dispatcher.RunPending(), 1);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(rig.Fields.Errors, (std::vector<std::string>{"Ошибка записи файла!"}));
    EXPECT_EQ(Read(other), "\r\n" + line + line + line + line) << "the other tab went on";
    EXPECT_FALSE(rig.Tabs.Page(1).SaveChecked);
    EXPECT_TRUE(rig.Tabs.Page(1).FileEnabled);
    EXPECT_FALSE(rig.Tab(0).ErrorBoxOpen);
    EXPECT_TRUE(rig.Tabs.Page(2).SaveChecked);

    fs::remove_all(folder);
    fs::create_directory(folder);
    EXPECT_TRUE(test::ReturnsInTime(broken, [&] {
      for (int i = 0; i < 3; ++i)
        rig.TickAndPump(300);
    }));
    EXPECT_EQ(boxes, 1);
    EXPECT_FALSE(fs::exists(broken)) << "logging is off";
  }
}

// Two tabs whose files fail at the same poll: a box each, the second opening inside the first
// (the first box's event loop runs the posted call), never two for one tab.
TEST(RegisterLogFailure, EachFailingTabIsReportedOnce) {
  test::TTempFolder temp;
  const fs::path folder = temp.File("logs");
  fs::create_directory(folder);
  RegsRig rig;
  rig.Que.Clock.Now = 1'000'000;
  for (const char* name : {"a.txt", "b.txt"}) {
    if (name[0] == 'b') rig.Page.N4Click();
    rig.Tabs.ActivePageState().FileText = (folder / name).string();
    rig.Tabs.ActivePageState().SaveChecked = true;
    rig.Page.Reg1SaveBoxClick();
  }
  fs::remove_all(folder);
  rig.Tick(300);
  EXPECT_EQ(rig.Dispatcher.Calls.size(), 2u);

  int depth = 0;
  int deepest = 0;
  rig.Fields.WhileErrorShown = [&] {
    deepest = std::max(deepest, ++depth);
    int open = 0;
    for (const auto& tab : rig.Regs.Tabs())
      open += tab->ErrorBoxOpen ? 1 : 0;
    EXPECT_EQ(open, 2) << "the other box is open or waiting";
    rig.TickAndPump(300);
    --depth;
  };
  rig.Dispatcher.RunPending();
  EXPECT_EQ(deepest, 2);
  EXPECT_EQ(rig.Fields.Errors.size(), 2u);
  EXPECT_FALSE(rig.Tabs.Page(1).SaveChecked);
  EXPECT_FALSE(rig.Tabs.Page(2).SaveChecked);
  rig.TickAndPump(300);
  EXPECT_EQ(rig.Fields.Errors.size(), 2u);
}

// Switching on for a file that cannot be created shows the box in the click, and logging is off
// again once it is closed: no poll brings the box back.
TEST(RegisterLogFailure, FileThatCannotBeCreatedAtSwitchOn) {
  struct TCase {
    const char* Name;
    const char* File;
    void (*Make)(const std::string& name);
  };
  const TCase cases[] = {
      {"missing folder", "no/log.txt", [](const std::string&) {}},
      {"named pipe", "log", [](const std::string& name) { test::MakeFifo(name); }},
      {"folder", "log", [](const std::string& name) { fs::create_directory(name); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TTempFolder temp;
    const std::string name = temp.File(c.File);
    c.Make(name);
    RegsRig rig;
    auto& page = rig.Tabs.ActivePageState();
    page.FileText = name;
    page.SaveChecked = true;
    EXPECT_TRUE(test::ReturnsInTime(name, [&] { rig.Page.Reg1SaveBoxClick(); }));
    EXPECT_TRUE(rig.Fields.Questions.empty()) << "only a regular file is overwritten";
    EXPECT_EQ(rig.Fields.Errors, (std::vector<std::string>{"Ошибка записи файла!"}));
    EXPECT_FALSE(page.SaveChecked);
    EXPECT_TRUE(page.FileEnabled);
    EXPECT_TRUE(test::ReturnsInTime(name, [&] {
      for (int i = 0; i < 3; ++i)
        rig.TickAndPump(300);
    }));
    EXPECT_EQ(rig.Fields.Errors.size(), 1u);
  }
}

// A tmpfs of a few pages in a folder of its own.
class SmallDisk {
 public:
  SmallDisk() {
    if (::mount("tmpfs", Folder.Folder().c_str(), "tmpfs", 0, "size=64k") != 0) {
      Reason = std::string("cannot mount a tmpfs (it takes root): ") + std::strerror(errno);
      return;
    }
    Mounted = true;
  }
  ~SmallDisk() {
    if (Mounted) ::umount2(Folder.Folder().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Writes a filler file until the disk is full to its last byte; false when it never filled.
  bool Fill() {
    const int fd = ::open(File("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const std::string block(4096, 'f');
    bool full = false;
    for (int i = 0; i < 1000 && !full; ++i)
      full = ::write(fd, block.data(), block.size()) < 0 && errno == ENOSPC;
    ::close(fd);
    return full;
  }
  void Free() { fs::remove(File("filler")); }
  std::string File(const std::string& name) const { return Folder.File(name); }

  test::TTempFolder Folder;
  bool Mounted = false;
  std::string Reason;
};

// On a full disk a line that does not fit is taken back whole, reported once, and logging goes
// off; once there is room again and logging is on again, the next line starts a line of its own.
TEST(RegisterLogFailure, FullDiskKeepsEveryLineWhole) {
  SmallDisk disk;
  if (!disk.Mounted) GTEST_SKIP() << disk.Reason;
  const std::string name = disk.File("RegOut.txt");
  // The old lines end 18 bytes before a page ends: the next line of 52 bytes needs one more page.
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::string old = std::string(page - 18 - 2, 'x') + "\r\n";
  test::WriteBytes(name, old);
  RegsRig rig;
  rig.Que.Clock.Now = 1'000'000;
  rig.Page.Bin3Click(TValFormat::vfHex);
  rig.Tick(1);
  rig.Fields.AnswerYes = false;  // keep the old lines, append
  auto& tab = rig.Tabs.ActivePageState();
  tab.FileText = name;
  tab.SaveChecked = true;
  rig.Page.Reg1SaveBoxClick();
  ASSERT_TRUE(disk.Fill()) << "the disk did not fill";

  rig.TickAndPump(300);
  EXPECT_EQ(Read(name), old) << "nothing of the line that did not fit";
  EXPECT_EQ(rig.Fields.Errors, (std::vector<std::string>{"Ошибка записи файла!"}));
  EXPECT_FALSE(tab.SaveChecked);
  rig.TickAndPump(300);
  EXPECT_EQ(rig.Fields.Errors.size(), 1u);

  disk.Free();
  tab.SaveChecked = true;
  rig.Page.Reg1SaveBoxClick();
  rig.TickAndPump(300);
  const std::string line = "0000\t0000\t0000\t0000\t0000\t0000\t0000\t0000\t0000\t0000\t\r\n";
  EXPECT_EQ(Read(name), old + line);
  EXPECT_EQ(rig.Fields.Errors.size(), 1u);
}

// The box names no reason, but the file routines tell it to their caller, from the call that
// failed or from their own refusal of a file that is no regular one.
TEST(RegisterLogFile, FailuresTellTheirReason) {
  test::TTempFolder temp;
  const std::string pipe = temp.File("pipe.txt");
  test::MakeFifo(pipe);
  const std::string folder = temp.File("folder.txt");
  fs::create_directory(folder);
  struct TCase {
    const char* Name;
    std::string File;
    std::errc Reason;
  };
  const TCase cases[] = {
      {"missing folder", temp.File("no/log.txt"), std::errc::no_such_file_or_directory},
      {"named pipe without a reader", pipe, std::errc::no_such_device_or_address},
      {"folder", folder, std::errc::is_a_directory},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_TRUE(test::ReturnsInTime(pipe, [&] {
      EXPECT_EQ(CreateEmptyLog(c.File).Reason(), c.Reason);
      EXPECT_EQ(AppendLogLine(c.File, "0001\t").Reason(), c.Reason);
    }));
  }
  const std::string good = temp.File("good.txt");
  EXPECT_TRUE(CreateEmptyLog(good));
  EXPECT_TRUE(AppendLogLine(good, "0001\t"));
  EXPECT_EQ(Read(good), "0001\t\r\n");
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
