#include "platform/qt_dispatcher.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <future>
#include <memory>
#include <utility>

namespace vorbel {

void TQtDispatcher::Post(std::function<void()> call) {
  QMetaObject::invokeMethod(&FContext, std::move(call), Qt::QueuedConnection);
}

// A timer can only be started on a thread with an event loop, so a worker's request is first
// carried to the main thread and the timer started there.
void TQtDispatcher::PostDelayed(std::chrono::milliseconds delay, std::function<void()> call) {
  if (OnMainThread()) {
    QTimer::singleShot(delay, &FContext, std::move(call));
    return;
  }
  Post([this, delay, call = std::move(call)]() mutable {
    QTimer::singleShot(delay, &FContext, std::move(call));
  });
}

// Waiting for the main thread on the main thread itself would never end: run the call at once.
// From another thread the wait is a promise rather than Qt's blocking connection, whose
// semaphore lies in a library that ThreadSanitizer cannot see into. A call dropped unrun (the
// dispatcher destroyed first) breaks the promise, which releases the waiting thread.
void TQtDispatcher::InvokeAndWait(std::function<void()> call) {
  if (OnMainThread()) {
    call();
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  const std::future<void> finished = done->get_future();
  Post([&call, done] {
    call();
    done->set_value();
  });
  finished.wait();
}

bool TQtDispatcher::OnMainThread() const {
  return QThread::currentThread() == FContext.thread();
}

}  // namespace vorbel
