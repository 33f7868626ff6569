// A temporary folder for tests, benchmarks and fuzz targets that read and write files. It needs
// no test framework: a folder that cannot be made throws, which fails a test and ends any other
// program.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vorbel::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TTempFolder {
 public:
  TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorbel-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      const int error = errno;
      throw std::system_error(error, std::generic_category(), "mkdtemp " + pattern);
    }
    FPath = pattern;
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;
  ~TTempFolder() {
    std::error_code ignored;
    // Read-only folders made by a test must be writable again to be removed.
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(FPath, ignored)) {
      if (entry.is_directory(ignored)) {
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
      }
    }
    std::filesystem::remove_all(FPath, ignored);
  }

  // The folder with a trailing "/", as ProgramFolder gives it.
  std::string Folder() const { return FPath.string() + "/"; }
  std::string File(const std::string& name) const { return (FPath / name).string(); }
  // The names in the folder, to see that no temporary file stays behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FPath))
      names.push_back(entry.path().filename().string());
    return names;
  }

 private:
  std::filesystem::path FPath;
};

}  // namespace vorbel::test
