// When the send step next has work: the front ends wait for it instead of ticking every
// millisecond while a request waits for its answer.
#include <algorithm>

#include "engine/unit_que.h"

namespace vorbel {

// Walks the queue as SendTick does, without changing it: SendTick acts on the first request it
// reaches that is due, so 0 here always means that the step will send, repeat or end one, and
// a timer armed for 0 cannot spin.
std::optional<std::int64_t> TQue::MsUntilSendTick() const {
  if (FRequests.empty()) return std::nullopt;
  const std::uint64_t now = FClock.NowMs();
  const std::int64_t timeOut = FTiming.TimeOut.load();
  const std::size_t limit = InFlightLimit();
  const auto inFlight = static_cast<std::size_t>(
      std::count_if(FRequests.begin(), FRequests.end(),
                    [](const TPack& r) { return r.State == TPackState::psSent; }));
  std::optional<std::int64_t> soonest;
  const auto atLeast = [&soonest](std::int64_t ms) {
    soonest = soonest ? std::min(*soonest, ms) : ms;
  };
  for (const TPack& pack : FRequests) {
    if (pack.State == TPackState::psNew) {
      if (inFlight >= limit) continue;
      // The next ping waits out its pause (1 s at least) while the requests behind it go out.
      if (Held(pack, now)) {
        atLeast(pack.HoldMs - Elapsed(pack, now));
        continue;
      }
      return 0;
    }
    if (pack.State != TPackState::psSent) continue;
    const std::int64_t elapsed = Elapsed(pack, now);
    if (IsBroadcast(pack)) {
      // Nothing behind a broadcast goes out before its turnaround has passed.
      if (elapsed >= kBroadcastTurnaroundMs) return 0;
      atLeast(kBroadcastTurnaroundMs - elapsed);
      return soonest;
    }
    // Given up or repeated once more than the time-out has passed.
    if (elapsed > timeOut) return 0;
    atLeast(timeOut - elapsed + 1);
  }
  return soonest;
}

}  // namespace vorbel
