// A main-thread event loop over epoll, without Qt: file descriptors watched for readiness,
// calls posted from any thread (an eventfd wakes the loop), and single-shot timers whose
// earliest deadline arms one timerfd. The loop sleeps until one of these has work: no tick.
#pragma once

#include <sys/epoll.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace vorbel {

class TPosixLoop {
 public:
  // What a watched descriptor reported: EPOLLIN, EPOLLOUT, EPOLLERR, EPOLLHUP bits.
  using TReadyHandler = std::function<void(std::uint32_t events)>;
  using TTimerId = std::uint64_t;

  // Create it on the thread that runs it; that thread is the loop's (OnLoopThread). Throws
  // std::system_error when the kernel refuses an epoll, eventfd or timerfd descriptor.
  TPosixLoop();
  ~TPosixLoop();
  TPosixLoop(const TPosixLoop&) = delete;
  TPosixLoop& operator=(const TPosixLoop&) = delete;

  // Milliseconds of the steady clock, the base of TSystemClock and of every due time here.
  static std::uint64_t NowMs();

  // Watches fd, level-triggered, for the events (EPOLLIN, EPOLLOUT); a second call changes
  // the events and the handler. The handler may unwatch or close any descriptor, its own too.
  void Watch(int fd, std::uint32_t events, TReadyHandler handler);
  // Before the descriptor is closed.
  void Unwatch(int fd);

  // Runs the call once at dueMs (NowMs) or at the first turn after it. Loop thread only.
  TTimerId StartTimer(std::uint64_t dueMs, std::function<void()> call);
  // A timer that has fired or was stopped is no longer known: nothing happens.
  void StopTimer(TTimerId id);

  // Runs the call on the loop thread at a later turn, in the order of posting. Any thread.
  void Post(std::function<void()> call);
  bool OnLoopThread() const { return std::this_thread::get_id() == FThread; }

  // One turn: the calls posted before it, the timers due, and the descriptors ready. When no
  // call or timer was due it waits for the first descriptor, call or timer, but not beyond
  // untilMs (NowMs; nothing: without a bound). A handler may run a turn of its own (a nested
  // loop).
  void RunOnce(std::optional<std::uint64_t> untilMs);

 private:
  struct TTimer {
    TTimerId Id;
    std::function<void()> Call;
  };

  // Runs the calls posted before this moment, one at a time, so that a nested turn keeps
  // their order; true when there were any.
  bool RunPosted();
  // true when any was due.
  bool RunDueTimers(std::uint64_t now);
  // The timerfd's deadline as the earliest of the timers and the bound; 0 disarms it.
  void ArmWakeUp(std::uint64_t dueMs);
  void Drain(int fd) const;

  const std::thread::id FThread = std::this_thread::get_id();
  int FEpoll = -1;
  int FWake = -1;   // eventfd: a call was posted from another thread
  int FTimer = -1;  // timerfd, CLOCK_MONOTONIC, absolute
  std::uint64_t FArmedMs = 0;

  std::mutex FPostedLock;
  std::deque<std::function<void()>> FPosted;
  // A sleeping loop is woken through FWake; a loop awake looks at FPosted before it sleeps.
  bool FSleeping = false;

  std::multimap<std::uint64_t, TTimer> FTimers;  // by due time
  TTimerId FNextTimer = 1;
  // Shared so that a handler that unwatches its own descriptor still runs to its end.
  std::map<int, std::shared_ptr<TReadyHandler>> FHandlers;
};

}  // namespace vorbel
