// The main thread as worker threads reach it. Everything that touches the queue or the window
// runs on the main thread; the serial threads hand their calls over through this interface.
#pragma once

#include <chrono>
#include <functional>

namespace vorbel {

class IDispatcher {
 public:
  virtual ~IDispatcher() = default;
  // Runs the call on the main thread later, in the order of posting. Callable from any thread.
  virtual void Post(std::function<void()> call) = 0;
  // Runs the call on the main thread after the delay (a single-shot timer).
  virtual void PostDelayed(std::chrono::milliseconds delay, std::function<void()> call) = 0;
  // Runs the call on the main thread and returns once it has run. On the main thread itself the
  // call runs at once.
  virtual void InvokeAndWait(std::function<void()> call) = 0;
};

}  // namespace vorbel
