/*
 * Plans the reads and writes for a configuration file's groups and turns their outcomes into
 * report lines. Nothing is sent here and no state is kept: the caller carries requests out between
 * the calls and brings back the outcomes. VerifyReads pairs with CompareWithDevice, and PlanWrites
 * with WriteFailures; WriteFailures matches outcomes to writes by position and needs the same
 * groups the plan was made from.
 */
#include "project/verified_write.h"

#include <algorithm>

#include "configurator/write_requests.h"
#include "project/project_checks.h"
#include "project/snapshot.h"

namespace vorbel {
namespace {

bool Comparable(const TConfigGroup& group) {
  return group.FuncCode == 3 || group.FuncCode == 4;
}

std::string RunText(const TConfigGroup& group, std::uint16_t first, std::uint16_t last) {
  std::string text = std::to_string(group.FuncCode) + ":" + std::to_string(first);
  if (last != first) text += "-" + std::to_string(last);
  return text;
}

std::string Named(const TRegisterMap& map, std::uint8_t function, std::uint16_t address) {
  const std::string name = map.NameOf(function, address);
  return std::to_string(function) + ":" + std::to_string(address) +
         (name.empty() ? "" : " " + name);
}

}  // namespace

std::vector<TExchange> VerifyReads(const std::vector<TConfigGroup>& groups) {
  std::vector<TSnapshotRange> ranges;
  for (const TConfigGroup& group : groups) {
    if (!Comparable(group) || group.Regs.empty()) continue;
    // The range is taken from the first address and the number of registers, so a group has to be
    // one unbroken run in address order: 100, 101, 102 gives start 100, count 3.
    ranges.push_back(
        {group.FuncCode, group.Regs.front().Addr, static_cast<std::uint16_t>(group.Regs.size())});
  }
  return SnapshotReads(ranges);
}

TWritePlan PlanWrites(const std::vector<TConfigGroup>& groups, bool singleWrites) {
  TWritePlan plan;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    // One group may give several requests. GroupOf grows in step with Writes, so both keep the
    // same index.
    for (TBytes& pdu : WriteRequests(groups[g], singleWrites)) {
      plan.Writes.push_back({std::move(pdu), 0});
      plan.GroupOf.push_back(g);
    }
  }
  return plan;
}

TVerifyReport CompareWithDevice(const std::vector<TConfigGroup>& groups,
                                const std::vector<TExchange>& reads,
                                const std::vector<TExchangeOutcome>& outcomes,
                                const TRegisterMap& map, bool dryRun) {
  TVerifyReport report;
  std::vector<std::string> failures;
  const std::vector<TConfigGroup> device = SnapshotGroups(reads, outcomes, failures);
  // Failed reads are listed ahead of the differing registers, which follow in the file's order.
  for (const std::string& failure : failures)
    report.Lines.push_back("read " + failure);
  report.Failed = failures.size();
  for (const TConfigGroup& group : groups) {
    if (!Comparable(group)) continue;
    for (const TRegEntry& entry : group.Regs) {
      std::optional<std::uint16_t> now;
      // The search goes on after a match, so where two reads hold the same address the later one's
      // value counts.
      for (const TConfigGroup& read : device) {
        if (read.FuncCode != group.FuncCode) continue;
        const auto found = std::find_if(read.Regs.begin(), read.Regs.end(),
                                        [&](const TRegEntry& r) { return r.Addr == entry.Addr; });
        if (found != read.Regs.end()) now = found->Value;
      }
      if (!now || *now == entry.Value) continue;  // an unread register is in failures
      ++report.Differing;
      const std::string name = Named(map, group.FuncCode, entry.Addr);
      report.Lines.push_back(dryRun ? name + ": " + std::to_string(*now) + " -> " +
                                          std::to_string(entry.Value) + " (would change)"
                                    : name + ": wrote " + std::to_string(entry.Value) +
                                          ", read back " + std::to_string(*now));
    }
  }
  return report;
}

TVerifyReport WriteFailures(const std::vector<TConfigGroup>& groups, const TWritePlan& plan,
                            const std::vector<TExchangeOutcome>& outcomes) {
  TVerifyReport report;
  for (std::size_t i = 0; i < plan.Writes.size(); ++i) {
    // An outcome list shorter than the plan is allowed: a write without an outcome counts as
    // failed and is reported as not sent.
    if (i < outcomes.size() && outcomes[i].End == TRequestEnd::reAnswered) continue;
    const TBytes& pdu = plan.Writes[i].Pdu;
    // Address and quantity stand high byte first: 00 64 is address 100. Bytes 3 and 4 are a
    // quantity only in 0Fh and 10h; in a single write they are the value, so the count is 1 there.
    const auto first = static_cast<std::uint16_t>(pdu[1] << 8 | pdu[2]);
    const bool multiple = pdu[0] == 0x0F || pdu[0] == 0x10;
    const auto count = multiple ? static_cast<std::uint16_t>(pdu[3] << 8 | pdu[4]) : 1;
    // The function shown is the group's section, not the write function in the request, which is
    // why the plan keeps GroupOf. Address 100 with count 3 ends at 100 + 3 - 1 and reads
    // "3:100-102".
    const std::string run =
        RunText(groups[plan.GroupOf[i]], first, static_cast<std::uint16_t>(first + count - 1));
    ++report.Failed;
    report.Lines.push_back((multiple ? "run " : "register ") + run + " refused: " +
                           (i < outcomes.size() ? EndText(outcomes[i]) : "not sent"));
  }
  return report;
}

}  // namespace vorbel
