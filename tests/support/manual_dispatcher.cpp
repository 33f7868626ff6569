/*
 * Queues calls from any thread and runs posted ones on the thread that pumps. FCalls holds what is
 * ready, FDelayed what waits for its time; FLock guards both, and FPosted wakes waiters when a
 * call arrives or a worker's call is done. Calls run with the lock released, so they may post
 * more.
 */
#include "support/manual_dispatcher.h"

#include <exception>
#include <memory>
#include <utility>

namespace vorbel::test {

TManualDispatcher::TManualDispatcher() : FMainThread(std::this_thread::get_id()) {}

TManualDispatcher::~TManualDispatcher() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(FLock);
    FClosed = true;
    dropped.swap(FCalls);
    FDelayed.clear();
  }
  FPosted.notify_all();
}

void TManualDispatcher::Post(std::function<void()> call) {
  {
    std::lock_guard lock(FLock);
    FCalls.push_back(std::move(call));
  }
  FPosted.notify_all();
}

void TManualDispatcher::PostDelayed(std::chrono::milliseconds delay, std::function<void()> call) {
  {
    std::lock_guard lock(FLock);
    FDelayed.emplace(TClock::now() + delay, std::move(call));
  }
  FPosted.notify_all();
}

void TManualDispatcher::InvokeAndWait(std::function<void()> call) {
  if (std::this_thread::get_id() == FMainThread) {
    call();
    return;
  }
  struct TWaiter {
    bool Done = false;
    std::exception_ptr Error;
  };
  // Shared, because a worker released by the destructor leaves while the posted call may still
  // hold the waiter.
  auto waiter = std::make_shared<TWaiter>();
  Post([this, waiter, call = std::move(call)] {
    try {
      call();
    } catch (...) {
      waiter->Error = std::current_exception();
    }
    // Done changes under the lock, so the worker cannot check it, miss the notification and sleep
    // on.
    std::lock_guard lock(FLock);
    waiter->Done = true;
    FPosted.notify_all();
  });
  std::unique_lock lock(FLock);
  FPosted.wait(lock, [&] { return waiter->Done || FClosed; });
  if (waiter->Error) std::rethrow_exception(waiter->Error);
}

void TManualDispatcher::MoveDueDelayed() {
  const auto now = TClock::now();
  // Ordered by due time, and by posting order for equal times; a due call goes behind those
  // already in FCalls.
  while (!FDelayed.empty() && FDelayed.begin()->first <= now) {
    FCalls.push_back(std::move(FDelayed.begin()->second));
    FDelayed.erase(FDelayed.begin());
  }
}

std::size_t TManualDispatcher::RunPending() {
  std::size_t ran = 0;
  for (;;) {
    std::function<void()> call;
    {
      std::lock_guard lock(FLock);
      MoveDueDelayed();
      if (FCalls.empty()) return ran;
      call = std::move(FCalls.front());
      FCalls.pop_front();
    }
    // A call that throws leaves the loop uncounted; those from InvokeAndWait catch for themselves.
    call();
    ++ran;
    std::lock_guard lock(FLock);
    ++FRunCount;
  }
}

bool TManualDispatcher::PumpUntil(const std::function<bool()>& done,
                                  std::chrono::milliseconds limit) {
  const auto deadline = TClock::now() + limit;
  for (;;) {
    // Comes before the condition, so a limit of zero still runs what is due and checks once.
    RunPending();
    if (done()) return true;
    if (TClock::now() >= deadline) return false;
    // The condition may also change through other threads without a call being posted.
    std::unique_lock lock(FLock);
    FPosted.wait_for(lock, std::chrono::milliseconds(1), [&] {
      MoveDueDelayed();
      return !FCalls.empty();
    });
  }
}

void TManualDispatcher::PumpFor(std::chrono::milliseconds period) {
  PumpUntil([] { return false; }, period);
}

bool TManualDispatcher::WaitForCall(std::chrono::milliseconds limit) {
  const auto deadline = TClock::now() + limit;
  std::unique_lock lock(FLock);
  while (true) {
    MoveDueDelayed();
    if (!FCalls.empty()) return true;
    auto until = deadline;
    // Sleeps to the earlier time: with a limit of 5 s and a call due in 20 ms it wakes after 20
    // ms, which is not the deadline, so it loops and moves the call.
    if (!FDelayed.empty() && FDelayed.begin()->first < until) until = FDelayed.begin()->first;
    if (FPosted.wait_until(lock, until) == std::cv_status::timeout && until == deadline) {
      MoveDueDelayed();
      return !FCalls.empty();
    }
  }
}

std::size_t TManualDispatcher::RunCount() const {
  std::lock_guard lock(FLock);
  return FRunCount;
}

std::size_t TManualDispatcher::PendingCount() const {
  std::lock_guard lock(FLock);
  return FCalls.size();
}

}  // namespace vorbel::test
