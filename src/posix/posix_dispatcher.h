// The main thread as the core's worker threads reach it, over the POSIX loop: posted calls,
// single-shot delayed calls, and calls that the posting thread waits for.
#pragma once

#include <chrono>
#include <functional>

#include "engine/dispatcher.h"
#include "posix/posix_loop.h"

namespace vorbel {

// Create it on the loop's thread, and let the loop outlive every thread that posts to it. Calls
// still pending when the loop is destroyed are dropped; a thread waiting for one is released.
class TPosixDispatcher final : public IDispatcher {
 public:
  explicit TPosixDispatcher(TPosixLoop& loop) : FLoop(loop) {}

  void Post(std::function<void()> call) override;
  void PostDelayed(std::chrono::milliseconds delay, std::function<void()> call) override;
  void InvokeAndWait(std::function<void()> call) override;

 private:
  TPosixLoop& FLoop;
};

}  // namespace vorbel
