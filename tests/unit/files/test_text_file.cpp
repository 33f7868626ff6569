// Whole-file reading and replacing: the reasons a caller shows when a file cannot be used.
#include "files/unit_text_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "support/file_contents.h"

namespace vorbel {
namespace {

TEST(TextFile, FailuresTellTheirReason) {
  test::TTempFolder folder;
  const std::string readOnly = folder.File("ro.txt");
  test::WriteBytes(readOnly, "old");
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  const std::string directory = folder.File("dir");
  ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
  const std::string dangling = folder.File("dangling.txt");
  ASSERT_EQ(::symlink(folder.File("nowhere/x.txt").c_str(), dangling.c_str()), 0);
  struct TCase {
    const char* Name;
    std::string Path;
    std::errc Reason;
  };
  const std::vector<TCase> cases = {
      {"read-only file", readOnly, std::errc::permission_denied},
      {"folder in the file's place", directory, std::errc::is_a_directory},
      {"missing folder", folder.File("none/x.txt"), std::errc::no_such_file_or_directory},
      {"link that leads nowhere", dangling, std::errc::no_such_file_or_directory},
  };
  for (const TCase& c : cases) {
    const TFileStatus replaced = ReplaceFile(c.Path, "new");
    EXPECT_FALSE(replaced) << c.Name;
    EXPECT_EQ(replaced.Reason(), c.Reason) << c.Name << ": " << replaced.ReasonText();
  }
  EXPECT_EQ(test::ReadBytes(readOnly), "old");

  std::string bytes = "kept";
  const TFileStatus folderRead = ReadWholeFile(directory, bytes);
  EXPECT_EQ(folderRead.Reason(), std::errc::is_a_directory);
  EXPECT_FALSE(folderRead.Missing());
  const TFileStatus missing = ReadWholeFile(folder.File("missing.txt"), bytes);
  EXPECT_FALSE(missing);
  EXPECT_TRUE(missing.Missing());
  EXPECT_EQ(bytes, "kept") << "a failed reading leaves the buffer alone";
  EXPECT_TRUE(ReadWholeFile(readOnly, bytes));
  EXPECT_EQ(bytes, "old");
}

// A named pipe, or a link to one, in the place of a file is refused with its reason at once:
// opening it the usual way would wait for ever for the pipe's other end.
TEST(TextFile, NamedPipeIsRefusedWithoutWaiting) {
  test::TTempFolder folder;
  const std::string fifo = folder.File("pipe.ini");
  test::MakeFifo(fifo);
  const std::string link = folder.File("link.ini");
  ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
  for (const std::string& path : {fifo, link}) {
    SCOPED_TRACE(path);
    std::string bytes = "kept";
    TFileStatus read;
    EXPECT_TRUE(test::ReturnsInTime(fifo, [&] { read = ReadWholeFile(path, bytes); }));
    EXPECT_EQ(read.Reason(), std::errc::invalid_argument) << read.ReasonText();
    EXPECT_EQ(bytes, "kept");

    TFileStatus replaced;
    EXPECT_TRUE(test::ReturnsInTime(fifo, [&] { replaced = ReplaceFile(path, "new"); }));
    EXPECT_EQ(replaced.Reason(), std::errc::invalid_argument) << replaced.ReasonText();
  }
  EXPECT_TRUE(test::IsFifo(fifo));
  EXPECT_EQ(folder.Names().size(), 2u) << "no temporary file stays behind";
}

// The id of a process that has ended.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// Temporary files of a target whose writer has ended are removed; those of a running writer,
// of other targets, and names of other shapes stay.
TEST(TextFile, TemporaryFilesOfEndedWritersAreRemoved) {
  test::TTempFolder folder;
  const std::string target = folder.File("vorbel.ini");
  test::WriteBytes(target, "[main]\r\n");
  const std::string ended = std::to_string(EndedProcess());
  const pid_t sleeper = ::fork();
  if (sleeper == 0) {
    ::pause();
    ::_exit(0);
  }
  ASSERT_GT(sleeper, 0);
  const std::string running = std::to_string(sleeper);
  const std::string self = std::to_string(::getpid());
  struct TCase {
    std::string Name;
    bool Removed;
  };
  const std::vector<TCase> cases = {
      {"vorbel.ini.tmp" + ended + "-0-0", true},
      {"vorbel.ini.tmp" + ended + "-12-15", true},
      // An earlier process that had this process's id: this one writes no such file now.
      {"vorbel.ini.tmp" + self + "-7-0", true},
      {"vorbel.ini.tmp" + running + "-0-0", false},
      {"other.ini.tmp" + ended + "-0-0", false},
      {"vorbel.ini.tmp" + ended + "-0", false},
      {"vorbel.ini.tmp" + ended + "-0-0.bak", false},
      {"vorbel.ini.tmp-" + ended + "-0-0", false},
      {"vorbel.ini.tmp0-0-0", false},
      {"vorbel.ini.bak", false},
  };
  for (const TCase& c : cases)
    test::WriteBytes(folder.File(c.Name), "part");
  const std::string folderNamed = "vorbel.ini.tmp" + ended + "-1-0";
  ASSERT_EQ(::mkdir(folder.File(folderNamed).c_str(), 0755), 0);

  RemoveStaleTemporaries(target);
  ::kill(sleeper, SIGKILL);
  ::waitpid(sleeper, nullptr, 0);
  const std::vector<std::string> names = folder.Names();
  const auto present = [&](const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  for (const TCase& c : cases)
    EXPECT_EQ(present(c.Name), !c.Removed) << c.Name;
  EXPECT_TRUE(present(folderNamed)) << "a folder is no file of ours";
  EXPECT_EQ(test::ReadBytes(target), "[main]\r\n");

  // The next write of the target removes them as well.
  const std::string stale = folder.File("vorbel.ini.tmp" + ended + "-3-0");
  test::WriteBytes(stale, "part");
  ASSERT_TRUE(ReplaceFile(target, "[main]\r\nWidth=1\r\n"));
  EXPECT_FALSE(test::Exists(stale));
}

}  // namespace
}  // namespace vorbel
