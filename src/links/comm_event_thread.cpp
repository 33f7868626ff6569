// Only CommConnect.cpp sees the kernel's termios2 record, whose <asm/termbits.h> clashes with the
// C library's <termios.h>: this file flushes the port through the C library's tcflush.
#include "links/comm_event_thread.h"

#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vorbel {

namespace {

// How long the event thread looks again at a transmitter that still sends, or at input that no
// handler has taken, and how often it reads the line-state counters.
constexpr int kRecheckMs = 1;
constexpr int kLinePollMs = 10;

bool OutputDrained(int handle) {
  int queued = 0;
  // A driver that cannot tell how much it holds is taken as having sent everything.
  if (ioctl(handle, TIOCOUTQ, &queued) != 0) return true;
  if (queued > 0) return false;
  // The driver's queue is empty, but the UART may still be shifting out its last characters;
  // drivers that know it report the transmitter-empty bit of the line status register.
  unsigned lineStatus = 0;
  if (ioctl(handle, TIOCSERGETLSR, &lineStatus) == 0) return (lineStatus & TIOCSER_TEMT) != 0;
  return true;
}

// The kernel counts modem line changes, breaks and receive errors for ports that support it
// (UARTs and most USB adapters; pseudo-terminals do not).
bool ReadLineCounters(int handle, serial_icounter_struct& counters) {
  return ioctl(handle, TIOCGICOUNT, &counters) == 0;
}

TCommEventTypes LineEvents(const serial_icounter_struct& before, const serial_icounter_struct& now,
                           std::int32_t& errors) {
  using enum TCommEventType;
  TCommEventTypes mask;
  if (now.cts != before.cts) mask.Include(evCts);
  if (now.dsr != before.dsr) mask.Include(evDsr);
  if (now.rng != before.rng) mask.Include(evRing);
  if (now.dcd != before.dcd) mask.Include(evRlsd);
  if (now.brk != before.brk) {
    mask.Include(evBreak);
    errors |= kCeBreak;
  }
  std::int32_t found = 0;
  if (now.buf_overrun != before.buf_overrun) found |= kCeRxOver;
  if (now.overrun != before.overrun) found |= kCeOverrun;
  if (now.parity != before.parity) found |= kCeRxParity;
  if (now.frame != before.frame) found |= kCeFrame;
  if (found != 0) {
    mask.Include(evError);
    errors |= found;
  }
  return mask;
}

constexpr TCommEventTypes kLineEvents{TCommEventType::evBreak, TCommEventType::evCts,
                                      TCommEventType::evDsr,   TCommEventType::evError,
                                      TCommEventType::evRing,  TCommEventType::evRlsd};

}  // namespace

TCommEventThread::TCommEventThread(TCommHandle& owner, int handle, TCommEventTypes events)
    : FHandle(handle), FOwner(owner), FMonitored(events) {
  FEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (FEvent < 0) throw EComError(errno, "eventfd");
  try {
    FThread = std::thread(&TCommEventThread::Execute, this);
  } catch (...) {
    close(FEvent);
    throw;
  }
}

TCommEventThread::~TCommEventThread() {
  Stop();
  WaitFor();
  close(FEvent);
}

void TCommEventThread::Stop() {
  std::shared_ptr<TPendingCall> call;
  {
    std::lock_guard lock(FCallLock);
    FTerminated = true;
    call = FCall;
  }
  Wake();
  if (!call) return;
  std::unique_lock lock(call->Lock);
  call->Cancelled = true;
  call->Changed.notify_all();
  // A handler that runs on another thread still uses the component; one that runs on this
  // thread is the caller itself, closing the port from inside its own event.
  if (call->Running && call->Runner != std::this_thread::get_id())
    call->Changed.wait(lock, [&] { return call->Finished; });
}

void TCommEventThread::WaitFor() {
  if (FThread.joinable()) FThread.join();
}

void TCommEventThread::NotifyWritten() {
  FWrites.fetch_add(1);
  Wake();
}

void TCommEventThread::Wake() {
  const std::uint64_t one = 1;
  // The counter cannot overflow in practice; a failed write means a wake-up is pending already.
  [[maybe_unused]] const ssize_t written = write(FEvent, &one, sizeof one);
}

void TCommEventThread::Execute() {
  using enum TCommEventType;
  // Best effort: only a privileged process may raise a thread above the normal priority.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -20);

  const bool watchRx = FMonitored.Contains(evRxChar);
  const bool watchTx = FMonitored.Contains(evTxEmpty);
  serial_icounter_struct counters{};
  bool watchLines = !(FMonitored & kLineEvents).Empty() && ReadLineCounters(FHandle, counters);
  std::uint64_t writesReported = 0;
  // Bytes that wait unread although their arrival was reported and no handler took any: only
  // more bytes than these are news. Zero while the handlers take what arrives.
  std::int32_t untaken = 0;
  // Milliseconds to leave the port out of the wait after a hang-up, which poll would report at
  // once again and again.
  int pauseMs = 0;

  for (;;) {
    const bool txPending = watchTx && FWrites.load() != writesReported;
    int timeout = -1;
    if (watchLines) timeout = kLinePollMs;
    if (pauseMs > 0) timeout = pauseMs;
    if (txPending || untaken > 0) timeout = kRecheckMs;
    const short portEvents = (watchRx && untaken == 0) ? POLLIN : 0;
    pollfd fds[2] = {{FEvent, POLLIN, 0}, {pauseMs > 0 ? -1 : FHandle, portEvents, 0}};
    const int ready = poll(fds, 2, timeout);
    if ((fds[0].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      [[maybe_unused]] const ssize_t got = read(FEvent, &count, sizeof count);
    }
    {
      std::lock_guard lock(FCallLock);
      if (FTerminated) break;
    }
    pauseMs = 0;
    if (ready < 0 || (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) pauseMs = kLinePollMs;

    TCommEventTypes mask;
    if (watchRx) {
      const std::int32_t waiting = FOwner.QueryInQue();
      // Taken after the count, so every byte counted had arrived by then.
      FOwner.FRxArrivalNs.store(std::chrono::steady_clock::now().time_since_epoch().count());
      FOwner.FRxArrivalWaiting.store(waiting);
      if (untaken > 0) {
        if (waiting > untaken)
          mask.Include(evRxChar);
        else
          untaken = std::max(waiting, 0);
      } else if ((fds[1].revents & POLLIN) != 0) {
        if (waiting > 0)
          mask.Include(evRxChar);
        else if (pauseMs == 0)
          pauseMs = kRecheckMs;
      }
    }
    if (txPending) {
      const std::uint64_t writes = FWrites.load();
      if (OutputDrained(FHandle)) {
        writesReported = writes;
        mask.Include(evTxEmpty);
      }
    }
    if (watchLines) {
      serial_icounter_struct now{};
      if (ReadLineCounters(FHandle, now)) {
        std::int32_t errors = 0;
        mask = mask | LineEvents(counters, now, errors);
        FOwner.FErrorBits.fetch_or(errors);
        counters = now;
      } else {
        watchLines = false;
      }
    }
    mask = mask & FMonitored;
    if (mask.Empty()) continue;

    const std::uint64_t readBefore = FOwner.FBytesRead.load();
    Dispatch(mask);
    if (mask.Contains(evRxChar)) {
      untaken = FOwner.FBytesRead.load() == readBefore ? std::max(FOwner.QueryInQue(), 0) : 0;
    }
  }
  tcflush(FHandle, TCIOFLUSH);
}

void TCommEventThread::Dispatch(TCommEventTypes mask) {
  // A handler's failure must neither end the event thread nor reach the main thread's loop.
  if (FOwner.DontSynchronize) {
    try {
      FOwner.DoCommEvents(mask);
    } catch (...) {
    }
    return;
  }
  auto call = std::make_shared<TPendingCall>();
  {
    std::lock_guard lock(FCallLock);
    if (FTerminated) return;
    FCall = call;
  }
  TCommHandle& owner = FOwner;
  // The call may run after the component has been closed; it then finds itself cancelled and
  // touches nothing but its own record.
  FOwner.FDispatcher.Post([call, &owner, mask] {
    {
      std::lock_guard lock(call->Lock);
      if (call->Cancelled) return;
      call->Running = true;
      call->Runner = std::this_thread::get_id();
    }
    try {
      owner.DoCommEvents(mask);
    } catch (...) {
    }
    std::lock_guard lock(call->Lock);
    call->Running = false;
    call->Finished = true;
    call->Changed.notify_all();
  });
  {
    std::unique_lock lock(call->Lock);
    call->Changed.wait(lock, [&] { return call->Finished || call->Cancelled; });
  }
  std::lock_guard lock(FCallLock);
  FCall.reset();
}
}  // namespace vorbel
