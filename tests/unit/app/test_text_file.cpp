// Whole-file reading and replacing: the reasons a caller shows when a file cannot be used.
#include "app/unit_text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "unit/app/app_test_files.h"

namespace vorbel {
namespace {

// Checks that a failed replacement or reading tells its kind by the return value and its cause by
// errno, and spares what was there before. One buffer passes through all three readings, so its
// text shows which of them wrote to it.
TEST(TextFile, FailuresTellTheirReason) {
  test::TTempFolder folder;
  const std::string readOnly = folder.File("ro.txt");
  test::WriteBytes(readOnly, "old");
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  const std::string directory = folder.File("dir");
  ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
  struct TCase {
    const char* Name;
    std::string Path;
    int Error;
  };
  const std::vector<TCase> cases = {
      {"read-only file", readOnly, EACCES},
      {"folder in the file's place", directory, EISDIR},
      {"missing folder", folder.File("none/x.txt"), ENOENT},
  };
  for (const TCase& c : cases) {
    // Cleared for each case, so that a code left by the previous one cannot pass for this one's.
    errno = 0;
    EXPECT_FALSE(ReplaceFile(c.Path, "new")) << c.Name;
    EXPECT_EQ(errno, c.Error) << c.Name << ": " << std::strerror(errno);
  }
  // The refused replacement must not have emptied the file either.
  EXPECT_EQ(test::ReadBytes(readOnly), "old");

  std::string bytes = "kept";
  errno = 0;
  EXPECT_EQ(ReadWholeFile(directory, bytes), TReadResult::rrFailed);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(ReadWholeFile(folder.File("missing.txt"), bytes), TReadResult::rrMissing);
  EXPECT_EQ(bytes, "kept") << "a failed reading leaves the buffer alone";
  EXPECT_EQ(ReadWholeFile(readOnly, bytes), TReadResult::rrRead);
  EXPECT_EQ(bytes, "old");
}

}  // namespace
}  // namespace vorbel
