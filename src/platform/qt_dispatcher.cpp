#include "platform/qt_dispatcher.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>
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
void TQtDispatcher::InvokeAndWait(std::function<void()> call) {
  if (OnMainThread()) {
    call();
    return;
  }
  QMetaObject::invokeMethod(&FContext, std::move(call), Qt::BlockingQueuedConnection);
}

bool TQtDispatcher::OnMainThread() const {
  return QThread::currentThread() == FContext.thread();
}

}  // namespace vorbel
