#include "posix/posix_loop.h"

#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <utility>

namespace vorbel {
namespace {

int Checked(int fd, const char* what) {
  if (fd < 0) throw std::system_error(errno, std::generic_category(), what);
  return fd;
}

// Events of one turn; more ready descriptors than this wait for the next turn.
constexpr int kEventsPerTurn = 16;

}  // namespace

TPosixLoop::TPosixLoop()
    : FEpoll(Checked(::epoll_create1(EPOLL_CLOEXEC), "epoll_create1")),
      FWake(Checked(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC), "eventfd")),
      FTimer(Checked(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC),
                     "timerfd_create")) {
  for (const int fd : {FWake, FTimer}) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    ::epoll_ctl(FEpoll, EPOLL_CTL_ADD, fd, &event);
  }
}

TPosixLoop::~TPosixLoop() {
  ::close(FTimer);
  ::close(FWake);
  ::close(FEpoll);
}

// std::chrono::steady_clock is CLOCK_MONOTONIC on Linux: the timerfd's deadlines and the
// program's clock share one base.
std::uint64_t TPosixLoop::NowMs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void TPosixLoop::Watch(int fd, std::uint32_t events, TReadyHandler handler) {
  epoll_event event{};
  event.events = events;
  event.data.fd = fd;
  const bool known = FHandlers.contains(fd);
  FHandlers[fd] = std::make_shared<TReadyHandler>(std::move(handler));
  ::epoll_ctl(FEpoll, known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event);
}

void TPosixLoop::Unwatch(int fd) {
  if (FHandlers.erase(fd) == 0) return;
  ::epoll_ctl(FEpoll, EPOLL_CTL_DEL, fd, nullptr);
}

TPosixLoop::TTimerId TPosixLoop::StartTimer(std::uint64_t dueMs, std::function<void()> call) {
  const TTimerId id = FNextTimer++;
  FTimers.emplace(dueMs, TTimer{id, std::move(call)});
  return id;
}

void TPosixLoop::StopTimer(TTimerId id) {
  for (auto it = FTimers.begin(); it != FTimers.end(); ++it) {
    if (it->second.Id != id) continue;
    FTimers.erase(it);
    return;
  }
}

void TPosixLoop::Post(std::function<void()> call) {
  bool wake = false;
  {
    const std::lock_guard lock(FPostedLock);
    FPosted.push_back(std::move(call));
    wake = FSleeping;
  }
  if (!wake) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(FWake, &one, sizeof one);
}

bool TPosixLoop::RunPosted() {
  std::size_t count = 0;
  {
    const std::lock_guard lock(FPostedLock);
    count = FPosted.size();
  }
  const bool ran = count > 0;
  for (; count > 0; --count) {
    std::function<void()> call;
    {
      const std::lock_guard lock(FPostedLock);
      if (FPosted.empty()) break;  // a nested turn ran them
      call = std::move(FPosted.front());
      FPosted.pop_front();
    }
    call();
  }
  return ran;
}

bool TPosixLoop::RunDueTimers(std::uint64_t now) {
  // Those due at the start of this turn only: a timer that starts another due at once (a
  // zero delay) leaves it for the next turn, so that descriptors are not starved.
  std::size_t count = 0;
  for (auto it = FTimers.begin(); it != FTimers.end() && it->first <= now; ++it)
    ++count;
  const bool ran = count > 0;
  for (; count > 0 && !FTimers.empty() && FTimers.begin()->first <= now; --count) {
    std::function<void()> call = std::move(FTimers.begin()->second.Call);
    FTimers.erase(FTimers.begin());
    call();
  }
  return ran;
}

// Armed again only when the deadline changes: most turns of an exchange keep it.
void TPosixLoop::ArmWakeUp(std::uint64_t dueMs) {
  if (dueMs == FArmedMs) return;
  FArmedMs = dueMs;
  itimerspec wakeUp{};
  wakeUp.it_value.tv_sec = static_cast<time_t>(dueMs / 1000);
  wakeUp.it_value.tv_nsec = static_cast<long>(dueMs % 1000 * 1000000);
  ::timerfd_settime(FTimer, TFD_TIMER_ABSTIME, &wakeUp, nullptr);
}

void TPosixLoop::Drain(int fd) const {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t read = ::read(fd, &count, sizeof count);
}

// A turn that ran calls or timers only looks at the descriptors: what it ran may have ended
// its caller's wait, which the caller checks before the next turn.
void TPosixLoop::RunOnce(std::optional<std::uint64_t> untilMs) {
  bool ranCalls = RunPosted();
  ranCalls = RunDueTimers(NowMs()) || ranCalls;
  const std::uint64_t now = NowMs();

  std::optional<std::uint64_t> wakeAt = untilMs;
  if (!FTimers.empty() && (!wakeAt || FTimers.begin()->first < *wakeAt))
    wakeAt = FTimers.begin()->first;
  int timeoutMs = -1;
  if (ranCalls || (wakeAt && *wakeAt <= now)) {
    timeoutMs = 0;
  } else {
    // A deadline 0 would disarm the timer: the steady clock is far past it on any running system.
    ArmWakeUp(wakeAt.value_or(0));
    const std::lock_guard lock(FPostedLock);
    if (!FPosted.empty()) timeoutMs = 0;
    FSleeping = timeoutMs != 0;
  }

  std::array<epoll_event, kEventsPerTurn> events{};
  const int ready = ::epoll_wait(FEpoll, events.data(), kEventsPerTurn, timeoutMs);
  {
    const std::lock_guard lock(FPostedLock);
    FSleeping = false;
  }
  for (int i = 0; i < ready; ++i) {
    const int fd = events[static_cast<std::size_t>(i)].data.fd;
    if (fd == FWake || fd == FTimer) {
      Drain(fd);
      if (fd == FTimer) FArmedMs = 0;
      continue;
    }
    // A handler that ran before may have unwatched this descriptor, or closed it and watched
    // another under the same number: the events go to whoever watches it now, which reads
    // with a non-blocking call and finds nothing at worst.
    const auto found = FHandlers.find(fd);
    if (found == FHandlers.end()) continue;
    const std::shared_ptr<TReadyHandler> handler = found->second;
    (*handler)(events[static_cast<std::size_t>(i)].events);
  }
}

}  // namespace vorbel
