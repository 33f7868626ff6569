// vorbel-cli between two polls: the link stands open and nothing waits to be sent, so the
// program sleeps until the next poll instead of waking for its 1 ms send timer.
#include <gtest/gtest.h>

#include <string>

#include "cli_run.h"
#include "support/modbus_peers.h"

namespace vorbel::test {
namespace {

// Two polls of one register 2 s apart. Whatever the start, the link and the two exchanges cost,
// a timer of 1 ms running through the pause would add about 2000 wake-ups to them.
constexpr int kPauseMs = 2000;
constexpr long kMostWakeUps = 500;

TEST(CliIdle, AnOpenLinkWithNothingToSendDoesNotWakeTheProgram) {
  const TPymodbusPeer peer(TPeerFraming::pfTcp);
  const TCliRun run =
      RunCli({"-l", "127.0.0.1:" + std::to_string(peer.Port()), "read", "3", "0", "1", "--polls",
              "2", "--period", std::to_string(kPauseMs), "--quiet"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_LT(run.VoluntarySwitches, kMostWakeUps);
}

}  // namespace
}  // namespace vorbel::test
