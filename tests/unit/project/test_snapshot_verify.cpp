/*
 * Checks how registers are read in bulk, compared with an earlier state, and verified after a
 * write. No device takes part: the tests build the exchange outcomes by hand and pass them in the
 * order of the planned requests. Writes and read-backs are judged separately, by WriteFailures and
 * CompareWithDevice.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/project_file.h"
#include "project/snapshot.h"
#include "project/verified_write.h"

namespace vorbel {
namespace {

// Makes the outcome of an answered request, with the values at consecutive addresses from start.
// An empty list serves as the answer to a write.
TExchangeOutcome Answered(std::uint16_t start, std::vector<std::uint16_t> values) {
  TExchangeOutcome outcome;
  outcome.End = TRequestEnd::reAnswered;
  for (std::size_t i = 0; i < values.size(); ++i)
    outcome.Values.push_back({static_cast<std::uint16_t>(start + i), values[i]});
  return outcome;
}

TEST(Snapshot, ReadsARangeInRequestsOf112AndNeverPast65535) {
  const std::vector<TExchange> reads = SnapshotReads({{3, 0, 300}, {4, 65530, 100}});
  ASSERT_EQ(reads.size(), 4U);
  EXPECT_EQ(reads[1].Pdu, (TBytes{0x03, 0x00, 0x70, 0x00, 0x70}));
  // 300 registers split into 112 + 112 + 76, so the third read starts at 224 (0xE0) and asks for
  // 76 (0x4C).
  EXPECT_EQ(reads[2].Pdu, (TBytes{0x03, 0x00, 0xE0, 0x00, 0x4C}));
  EXPECT_EQ(reads[3].Pdu, (TBytes{0x04, 0xFF, 0xFA, 0x00, 0x64}));
}

TEST(Snapshot, DiffShowsEachChangedRegisterInItsMapFormat) {
  const TRegisterMap map =
      std::get<TProject>(ParseProject("[register 3:0]\nname = T\nunit = V\nscale = 0.5\n"
                                      "[register 3:2-3]\nname = E\ntype = u32-abcd\n"))
          .Map;
  // Register 1 is equal in both and gives no line; 7 and 8 each exist on one side, shown as "-" on
  // the other. The u32 at 2 and 3 is reported once, at its head: 0 and 1 make 1, then 1 and 1 make
  // 65537.
  const std::vector<TConfigGroup> before{{3, {{0, 10}, {1, 5}, {2, 0}, {3, 1}, {7, 1}}}};
  const std::vector<TConfigGroup> after{{3, {{0, 12}, {1, 5}, {2, 1}, {3, 1}, {8, 2}}}};
  const std::vector<TSnapshotChange> changes = DiffSnapshots(before, after);
  ASSERT_EQ(changes.size(), 4U);  // 0, 2, 7 gone, 8 new
  EXPECT_EQ(ChangeLines(changes, before, after, map),
            (std::vector<std::string>{"3:0 T: 5 V -> 6 V (raw 10 -> 12)", "3:2 E: 1 -> 65537",
                                      "3:7: 1 -> -", "3:8: - -> 2"}));
}

TEST(VerifiedWrite, ReportsExactlyTheRefusedRunAndTheRegistersThatDiffer) {
  const std::vector<TConfigGroup> groups{
      {3, {{100, 1}, {101, 500}}}, {3, {{200, 7}}}, {1, {{5, 1}}}};
  const TWritePlan plan = PlanWrites(groups, false);
  ASSERT_EQ(plan.Writes.size(), 3U);
  std::vector<TExchangeOutcome> writes{Answered(0, {}), Answered(0, {}), Answered(0, {})};
  // Outcomes are matched to the planned writes by position, so index 1 is the run at 200. In its
  // answer, 0x90 is function 0x10 with the exception bit set, and 02 is the code.
  writes[1].End = TRequestEnd::reException;
  writes[1].Answer = {0x01, 0x90, 0x02};
  const TVerifyReport refused = WriteFailures(groups, plan, writes);
  ASSERT_EQ(refused.Lines.size(), 1U);
  // rfind from position 0 compares just the beginning, leaving the rest of the line free.
  EXPECT_EQ(refused.Lines[0].rfind("run 3:200 refused: exception 02", 0), 0U) << refused.Lines[0];

  // Coils are written but not read back: two reads for the two register runs.
  const std::vector<TExchange> reads = VerifyReads(groups);
  ASSERT_EQ(reads.size(), 2U);
  const TRegisterMap map = std::get<TProject>(ParseProject("[register 3:101]\nname = Limit\n")).Map;
  const TVerifyReport after =
      CompareWithDevice(groups, reads, {Answered(100, {1, 400}), Answered(200, {0})}, map, false);
  EXPECT_EQ(after.Lines, (std::vector<std::string>{"3:101 Limit: wrote 500, read back 400",
                                                   "3:200: wrote 7, read back 0"}));
  // The first read now matches. The second outcome was never answered, so it counts as failed and
  // not as a difference: without values there is nothing to compare.
  const TVerifyReport dry =
      CompareWithDevice(groups, reads, {Answered(100, {1, 500}), TExchangeOutcome{}}, map, true);
  EXPECT_EQ(dry.Differing, 0U);
  EXPECT_EQ(dry.Failed, 1U);
}

}  // namespace
}  // namespace vorbel
