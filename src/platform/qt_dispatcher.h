// The main thread as the core's worker threads reach it, over the Qt event loop: posted calls,
// single-shot delayed calls, and calls that the posting thread waits for.
#pragma once

#include <QObject>
#include <chrono>
#include <functional>

#include "engine/dispatcher.h"

namespace vorbel {

// Create it on the main thread, and let it outlive every thread that posts to it. Calls still
// pending when it is destroyed are dropped; a thread waiting for one is released.
class TQtDispatcher final : public IDispatcher {
 public:
  TQtDispatcher() = default;
  TQtDispatcher(const TQtDispatcher&) = delete;
  TQtDispatcher& operator=(const TQtDispatcher&) = delete;

  void Post(std::function<void()> call) override;
  void PostDelayed(std::chrono::milliseconds delay, std::function<void()> call) override;
  void InvokeAndWait(std::function<void()> call) override;

 private:
  bool OnMainThread() const;

  // Lives on the main thread; every call runs in its context and dies with it.
  QObject FContext;
};

}  // namespace vorbel
