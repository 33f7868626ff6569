// Waits in the POSIX loop, turn by turn, until a condition holds or the time is up.
#pragma once

#include <cstdint>

#include "posix/posix_loop.h"

namespace vorbel::test {

// Generous: the condition is waited for, never timed.
inline constexpr std::uint64_t kLoopWaitMs = 10000;

template <typename TCondition>
bool RunLoopUntil(TPosixLoop& loop, const TCondition& condition,
                  std::uint64_t limitMs = kLoopWaitMs) {
  const std::uint64_t deadline = TPosixLoop::NowMs() + limitMs;
  while (!condition()) {
    if (TPosixLoop::NowMs() >= deadline) return false;
    loop.RunOnce(deadline);
  }
  return true;
}

}  // namespace vorbel::test
