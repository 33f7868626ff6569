// The CSV log file: its names, rotation by size and by day, a new file for new columns, never an
// earlier file overwritten, and a failure that stops the log and keeps what was written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <string>
#include <vector>

#include "registers/csv_log_file.h"
#include "support/file_contents.h"

namespace vorbel {
namespace {

constexpr std::int64_t kNoon = 1'798'200'000'000;  // 2026-12-25T12:00:00Z
constexpr std::int64_t kDay = 86'400'000;
const std::string kHeader = "time,v\r\n";  // 8 bytes

std::vector<std::string> SortedNames(const test::TTempFolder& folder) {
  std::vector<std::string> names = folder.Names();
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CsvLogFile, NamesNumberedAndDated) {
  struct Row {
    const char* Path;
    const char* Day;
    int Number;
    const char* Name;
  };
  for (const Row& row : {
           Row{"log.csv", "", 0, "log.csv"},
           Row{"log.csv", "", 2, "log-2.csv"},
           Row{"/var/x.y/log.csv", "2026-12-25", 0, "/var/x.y/log-2026-12-25.csv"},
           Row{"/var/x.y/log", "2026-12-25", 1, "/var/x.y/log-2026-12-25-1"},  // the folder's dot
           Row{".hidden", "", 3, ".hidden-3"},
           Row{"a.tar.csv", "", 1, "a.tar-1.csv"},
       }) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(CsvFileName(row.Path, row.Day, row.Number), row.Name);
  }
}

// Each file begins with the header and holds whole rows only, at least one however small the
// limit; the earlier files stay as they were written.
TEST(CsvLogFile, BySizeEveryFileHasTheHeaderAndWholeRows) {
  test::TTempFolder folder;
  const std::string path = folder.File("log.csv");
  TCsvLogFile log({path, TCsvRotation::crSize, 26});  // the header and two rows of 9 bytes
  for (const char* row : {"r1,0001\r\n", "r2,0002\r\n", "r3,0003\r\n", "a-long-row-4,00004\r\n"})
    ASSERT_TRUE(log.Write(kHeader, row, kNoon));
  EXPECT_EQ(SortedNames(folder), (std::vector<std::string>{"log-1.csv", "log-2.csv", "log.csv"}));
  EXPECT_EQ(test::ReadBytes(path), kHeader + "r1,0001\r\n" + "r2,0002\r\n");
  EXPECT_EQ(test::ReadBytes(folder.File("log-1.csv")), kHeader + "r3,0003\r\n");
  EXPECT_EQ(test::ReadBytes(folder.File("log-2.csv")), kHeader + "a-long-row-4,00004\r\n");
  EXPECT_EQ(log.CurrentName(), folder.File("log-2.csv"));
}

// The first file replaces one of its name, as a new log does; the later ones skip the names of
// files that are there, from an earlier run, rather than write over them.
TEST(CsvLogFile, OnlyTheFirstFileReplacesAFile) {
  test::TTempFolder folder;
  const std::string path = folder.File("log.csv");
  test::WriteBytes(path, "old\r\n");
  test::WriteBytes(folder.File("log-1.csv"), "kept\r\n");
  TCsvLogFile log({path, TCsvRotation::crSize, 1});
  ASSERT_TRUE(log.Write(kHeader, "1\r\n", kNoon));
  ASSERT_TRUE(log.Write(kHeader, "2\r\n", kNoon));
  EXPECT_EQ(test::ReadBytes(path), kHeader + "1\r\n");
  EXPECT_EQ(test::ReadBytes(folder.File("log-1.csv")), "kept\r\n");
  EXPECT_EQ(test::ReadBytes(folder.File("log-2.csv")), kHeader + "2\r\n");
}

TEST(CsvLogFile, ByDayAFileForEachUtcDay) {
  test::TTempFolder folder;
  TCsvLogFile log({folder.File("log.csv"), TCsvRotation::crDay, 1});  // the size is not looked at
  ASSERT_TRUE(log.Write(kHeader, "a\r\n", kNoon));
  ASSERT_TRUE(log.Write(kHeader, "b\r\n", kNoon + kDay / 2 - 1));  // 23:59:59.999
  ASSERT_TRUE(log.Write(kHeader, "c\r\n", kNoon + kDay / 2));      // midnight
  EXPECT_EQ(SortedNames(folder),
            (std::vector<std::string>{"log-2026-12-25.csv", "log-2026-12-26.csv"}));
  EXPECT_EQ(test::ReadBytes(folder.File("log-2026-12-25.csv")), kHeader + "a\r\nb\r\n");
  EXPECT_EQ(test::ReadBytes(folder.File("log-2026-12-26.csv")), kHeader + "c\r\n");
}

// Other columns (the tab's count or format changed) would not fit the header above them.
TEST(CsvLogFile, NewColumnsBeginANewFile) {
  test::TTempFolder folder;
  const std::string path = folder.File("log.csv");
  TCsvLogFile log({path, TCsvRotation::crNone, 1});
  ASSERT_TRUE(log.Write(kHeader, "1\r\n", kNoon));
  ASSERT_TRUE(log.Write(kHeader, "2\r\n", kNoon));
  ASSERT_TRUE(log.Write("time,v,w\r\n", "3,4\r\n", kNoon));
  EXPECT_EQ(test::ReadBytes(path), kHeader + "1\r\n2\r\n");
  EXPECT_EQ(test::ReadBytes(folder.File("log-1.csv")), "time,v,w\r\n3,4\r\n");
}

TEST(CsvLogFile, AFailureStopsTheLogAndKeepsItsRows) {
  struct Row {
    const char* Name;
    std::string Path;
  };
  test::TTempFolder folder;
  for (const Row& row :
       {Row{"no such folder", folder.File("none/log.csv")}, Row{"a full disk", "/dev/full"}}) {
    SCOPED_TRACE(row.Name);
    TCsvLogFile log({row.Path, TCsvRotation::crNone, 1});
    EXPECT_FALSE(log.Write(kHeader, "1\r\n", kNoon));
    EXPECT_TRUE(log.Stopped());
    EXPECT_FALSE(log.Failure());
    EXPECT_FALSE(log.Write(kHeader, "2\r\n", kNoon)) << "stopped for good";
  }
}

// A row that the file takes only in part (here a file size limit, as a full disk does) is taken
// back; the rows before it stay whole.
TEST(CsvLogFile, ARowThatFitsOnlyInPartIsTakenBack) {
  test::TTempFolder folder;
  const std::string path = folder.File("log.csv");
  TCsvLogFile log({path, TCsvRotation::crNone, 1});
  ASSERT_TRUE(log.Write(kHeader, "row-1\r\n", kNoon));
  struct sigaction ignore {};
  struct sigaction before {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &before);  // a write past the limit fails with EFBIG instead
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  const rlimit saved = limit;
  limit.rlim_cur = kHeader.size() + 7 + 3;  // three bytes of the next row fit
  ::setrlimit(RLIMIT_FSIZE, &limit);
  const TFileStatus status = log.Write(kHeader, "row-2\r\n", kNoon);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &before, nullptr);
  EXPECT_EQ(status.Reason(), std::errc::file_too_large);
  EXPECT_TRUE(log.Stopped());
  EXPECT_EQ(test::ReadBytes(path), kHeader + "row-1\r\n");
}

}  // namespace
}  // namespace vorbel
