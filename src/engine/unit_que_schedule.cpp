// When the queue's send step next has work, so that an event loop wakes for it and for nothing
// else.
#include <algorithm>

#include "engine/unit_que.h"

namespace vorbel {

std::optional<std::uint64_t> TQue::NextStepDueMs() const {
  const std::uint64_t now = FClock.NowMs();
  const std::int64_t timeOut = FTiming.TimeOut.load();
  const std::size_t inFlight = static_cast<std::size_t>(
      std::count_if(FRequests.begin(), FRequests.end(),
                    [](const TPack& r) { return r.State == TPackState::psSent; }));
  const auto after = [now](std::int64_t left) {
    return now + static_cast<std::uint64_t>(std::max<std::int64_t>(left, 0));
  };
  std::optional<std::uint64_t> due;
  for (const TPack& pack : FRequests) {
    if (pack.State == TPackState::psNew && inFlight < InFlightLimit()) return now;
    if (pack.State != TPackState::psSent) continue;
    const std::int64_t elapsed = Elapsed(pack, now);
    // Nothing behind a broadcast goes out before its turnaround ends.
    if (IsBroadcast(pack))
      return std::min(due.value_or(UINT64_MAX), after(kBroadcastTurnaroundMs - elapsed));
    // Given up or repeated at the first step that finds it waited longer than the time-out.
    const std::uint64_t expiry = after(timeOut + 1 - elapsed);
    due = std::min(due.value_or(expiry), expiry);
  }
  return due;
}

}  // namespace vorbel
