// Temporary folders and raw file contents for the tests of the program's text files, and named
// pipes in a file's place.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include "support/temp_folder.h"

namespace vorbel::test {

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

inline bool IsFifo(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// A named pipe in the place of a file; nobody reads or writes it, so opening it for reading or
// for writing waits for ever.
inline void MakeFifo(const std::string& path) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0) << path;
}

// Runs the call on a thread of its own and tells whether it returned within the limit, which no
// call that does not wait comes near. A call that waits on the pipe is let go by opening its
// ends: a waiting writer meets a reader that stays open until the call is done (so its write
// finds one), a waiting reader meets a writer that closes at once (so it reads the end).
template <typename Call>
bool ReturnsInTime(const std::string& fifo, Call&& call,
                   std::chrono::seconds limit = std::chrono::seconds(10)) {
  std::packaged_task<void()> task(std::forward<Call>(call));
  std::future<void> done = task.get_future();
  std::thread runner(std::move(task));
  const bool inTime = done.wait_for(limit) == std::future_status::ready;
  int reader = -1;
  while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    if (reader < 0) reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  runner.join();
  if (reader >= 0) ::close(reader);
  done.get();
  return inTime;
}

}  // namespace vorbel::test
