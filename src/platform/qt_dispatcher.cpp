#include "platform/qt_dispatcher.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <system_error>
#include <utility>

namespace vorbel {

namespace {

int WakeDescriptor() {
  const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  return fd;
}

}  // namespace

TQtDispatcher::TQtDispatcher()
    : FWake(WakeDescriptor()), FWakeNotifier(FWake, QSocketNotifier::Read) {
  QObject::connect(&FWakeNotifier, &QSocketNotifier::activated, &FContext, [this] { RunPosted(); });
}

TQtDispatcher::~TQtDispatcher() {
  FWakeNotifier.setEnabled(false);
  ::close(FWake);
}

// The counter of an eventfd cannot overflow in practice; a failed write means that a wake-up is
// pending already.
void TQtDispatcher::Post(std::function<void()> call) {
  {
    const std::lock_guard lock(FLock);
    FPosted.push_back(std::move(call));
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(FWake, &one, sizeof one);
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

// The wake-up is taken first: a call posted from now on signals again and has a turn of its own.
void TQtDispatcher::RunPosted() {
  std::uint64_t wakeUps = 0;
  [[maybe_unused]] const ssize_t got = ::read(FWake, &wakeUps, sizeof wakeUps);
  std::size_t due = 0;
  {
    const std::lock_guard lock(FLock);
    due = FPosted.size();
  }
  for (; due > 0; --due) {
    std::function<void()> call;
    {
      const std::lock_guard lock(FLock);
      if (FPosted.empty()) return;  // a nested loop ran them
      call = std::move(FPosted.front());
      FPosted.pop_front();
    }
    call();
  }
}

}  // namespace vorbel
