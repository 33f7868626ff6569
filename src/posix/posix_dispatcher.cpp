#include "posix/posix_dispatcher.h"

#include <future>
#include <memory>
#include <utility>

namespace vorbel {

void TPosixDispatcher::Post(std::function<void()> call) {
  FLoop.Post(std::move(call));
}

// The timers belong to the loop's thread: a worker's request is first carried there.
void TPosixDispatcher::PostDelayed(std::chrono::milliseconds delay, std::function<void()> call) {
  const auto start = [this, delay](std::function<void()> delayed) {
    const std::uint64_t ms = delay.count() > 0 ? static_cast<std::uint64_t>(delay.count()) : 0;
    FLoop.StartTimer(TPosixLoop::NowMs() + ms, std::move(delayed));
  };
  if (FLoop.OnLoopThread()) {
    start(std::move(call));
    return;
  }
  FLoop.Post([start, call = std::move(call)]() mutable { start(std::move(call)); });
}

// Waiting for the loop on its own thread would never end: the call runs at once. A call dropped
// unrun (the loop destroyed first) breaks the promise, which releases the waiting thread.
void TPosixDispatcher::InvokeAndWait(std::function<void()> call) {
  if (FLoop.OnLoopThread()) {
    call();
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  const std::future<void> finished = done->get_future();
  FLoop.Post([&call, done] {
    call();
    done->set_value();
  });
  finished.wait();
}

}  // namespace vorbel
