// An IDispatcher for tests: the thread that creates it is the main thread, and the test pumps the
// posted calls itself, so it decides when the main thread's work runs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "engine/dispatcher.h"

namespace vorbel::test {

class TManualDispatcher final : public IDispatcher {
 public:
  TManualDispatcher();
  // Calls never pumped are dropped; a worker waiting in InvokeAndWait is released.
  ~TManualDispatcher() override;
  TManualDispatcher(const TManualDispatcher&) = delete;
  TManualDispatcher& operator=(const TManualDispatcher&) = delete;

  void Post(std::function<void()> call) override;
  void PostDelayed(std::chrono::milliseconds delay, std::function<void()> call) override;
  // From a worker: blocks until the main thread has pumped the call (and passes on what it
  // threw). From the main thread: runs the call at once.
  void InvokeAndWait(std::function<void()> call) override;

  // Runs the calls that are due, in order, those posted meanwhile included; gives how many ran.
  std::size_t RunPending();
  // Pumps until the condition holds or the limit has passed; gives the condition's last value.
  bool PumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Pumps for the whole period.
  void PumpFor(std::chrono::milliseconds period);
  // Waits, without running anything, until a call is due or the limit has passed.
  bool WaitForCall(std::chrono::milliseconds limit = std::chrono::seconds(5));
  std::size_t PendingCount() const;
  // How many calls have run so far.
  std::size_t RunCount() const;

 private:
  using TClock = std::chrono::steady_clock;
  void MoveDueDelayed();  // lock held

  const std::thread::id FMainThread;
  mutable std::mutex FLock;
  std::condition_variable FPosted;
  std::deque<std::function<void()>> FCalls;
  std::multimap<TClock::time_point, std::function<void()>> FDelayed;
  bool FClosed = false;
  std::size_t FRunCount = 0;
};

}  // namespace vorbel::test
