// The main thread as the core's worker threads reach it, over the Qt event loop: posted calls,
// single-shot delayed calls, and calls that the posting thread waits for.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>

#include "engine/dispatcher.h"

namespace vorbel {

// Create it on the main thread once the application object exists (its wake-up is watched by the
// thread's event loop), and let it outlive every thread that posts to it. Calls still pending
// when it is destroyed are dropped; a thread waiting for one is released.
class TQtDispatcher final : public IDispatcher {
 public:
  // Throws std::system_error when the kernel refuses the wake-up descriptor.
  TQtDispatcher();
  ~TQtDispatcher() override;
  TQtDispatcher(const TQtDispatcher&) = delete;
  TQtDispatcher& operator=(const TQtDispatcher&) = delete;

  void Post(std::function<void()> call) override;
  void PostDelayed(std::chrono::milliseconds delay, std::function<void()> call) override;
  void InvokeAndWait(std::function<void()> call) override;

 private:
  bool OnMainThread() const;
  // The calls posted before the wake-up, one at a time, so that a call that runs a nested loop
  // keeps the order of those after it.
  void RunPosted();

  // Lives on the main thread; every delayed call runs in its context and dies with it.
  QObject FContext;
  // Posted calls wait here rather than in Qt's event queue. Qt's queued call is released by
  // whichever thread lets go of it last, the posting one included, and it crosses the threads
  // under Qt's own locks, which ThreadSanitizer cannot see into (Qt is not built with it). Here
  // a call crosses under this lock, and runs and is destroyed on the main thread: what it holds
  // may be the last hold on something of the main thread's.
  std::mutex FLock;
  std::deque<std::function<void()>> FPosted;
  // An eventfd that Post signals; its notifier wakes the main thread's loop.
  const int FWake;
  QSocketNotifier FWakeNotifier;
};

}  // namespace vorbel
