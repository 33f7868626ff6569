/*
 * Takes snapshots of register ranges and tells how two of them differ. Ranges come from the
 * project's tabs or from text, and SnapshotReads cuts them into read requests. Once these have
 * been carried out, SnapshotGroups pairs them with their outcomes by position, so both lists must
 * keep the same order. DiffSnapshots then compares two sets of groups register by register, and
 * ChangeLines words the result with the map's names and scaling, for which it needs the same two
 * sets again.
 */
#include "project/snapshot.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/unit_que.h"
#include "project/project_checks.h"

namespace vorbel {
namespace {

using TValues = std::map<TRegisterRef, std::uint16_t>;

// Ordered by function and then address. When groups overlap, emplace keeps the value met first and
// ignores later ones.
TValues ValuesOf(const std::vector<TConfigGroup>& groups) {
  TValues values;
  for (const TConfigGroup& group : groups) {
    for (const TRegEntry& entry : group.Regs)
      values.emplace(TRegisterRef{group.FuncCode, entry.Addr}, entry.Value);
  }
  return values;
}

// The value's registers from one snapshot, when all are there.
std::optional<std::vector<std::uint16_t>> ValueRegisters(const TValues& values,
                                                         const TRegisterInfo& info,
                                                         std::uint16_t head) {
  // One absent register makes the whole value absent, since a value over registers cannot be told
  // from a part of it.
  std::vector<std::uint16_t> regs;
  for (std::size_t i = 0; i < info.RegistersPerValue(); ++i) {
    const auto found = values.find({info.Function, static_cast<std::uint16_t>(head + i)});
    if (found == values.end()) return std::nullopt;
    regs.push_back(found->second);
  }
  return regs;
}

std::string Raw(const std::optional<std::uint16_t>& value) {
  return value ? std::to_string(*value) : std::string("-");
}

}  // namespace

std::vector<TSnapshotRange> ProjectRanges(const TProject& project) {
  std::vector<TSnapshotRange> ranges;
  for (const TProjectTab& tab : project.Tabs)
    ranges.push_back({tab.Function, tab.Start, tab.Count});
  return ranges;
}

std::optional<TSnapshotRange> ParseSnapshotRange(std::string_view text) {
  const auto range = ParseRegisterRange(text);
  if (!range) return std::nullopt;
  return TSnapshotRange{range->first.Function, range->first.Address,
                        static_cast<std::uint16_t>(range->second - range->first.Address + 1)};
}

std::vector<TExchange> SnapshotReads(const std::vector<TSnapshotRange>& ranges) {
  std::vector<TExchange> reads;
  for (const TSnapshotRange& range : ranges) {
    // Each pass takes as much as one request may hold and the last takes the rest; a count of 0
    // yields no request. The counter is 32 bits wide so that adding to it cannot wrap.
    for (std::uint32_t done = 0; done < range.Count;) {
      const auto count =
          static_cast<std::uint16_t>(std::min<std::uint32_t>(range.Count - done, kMaxReadCount));
      const auto start = static_cast<std::uint16_t>(range.Start + done);
      reads.push_back(ReadExchange(range.Function, start, count));
      done += count;
      if (start + std::uint32_t{count} > 65535) break;  // a range never wraps past 65535
    }
  }
  return reads;
}

// A failed read adds a line to failures, after whatever the list already holds, and leaves its
// registers out of the result, while the other reads still count.
std::vector<TConfigGroup> SnapshotGroups(const std::vector<TExchange>& reads,
                                         const std::vector<TExchangeOutcome>& outcomes,
                                         std::vector<std::string>& failures) {
  std::vector<TConfigGroup> groups;
  for (std::size_t i = 0; i < reads.size(); ++i) {
    const TBytes& pdu = reads[i].Pdu;
    // The request itself tells what was asked, high byte first: the bytes 3, 0, 100, 0, 10 are
    // function 3, start 100 and count 10, worded as "3:100-109". Each request must have these five
    // bytes.
    const std::uint8_t function = pdu[0];
    const auto start = static_cast<std::uint16_t>(pdu[1] << 8 | pdu[2]);
    const auto count = static_cast<std::uint16_t>(pdu[3] << 8 | pdu[4]);
    const std::string range = std::to_string(function) + ":" + std::to_string(start) + "-" +
                              std::to_string(start + count - 1);
    // There are fewer outcomes than reads when the batch has not run to its end.
    if (i >= outcomes.size()) {
      failures.push_back(range + ": not read");
      continue;
    }
    if (outcomes[i].End != TRequestEnd::reAnswered) {
      failures.push_back(range + ": " + EndText(outcomes[i]));
      continue;
    }
    const std::vector<std::uint16_t> regs = ReadRegisters(function, count, outcomes[i].Values);
    TConfigGroup group{function, {}};
    // Addresses are counted up from the requested start.
    for (std::size_t k = 0; k < regs.size(); ++k)
      group.Regs.push_back({static_cast<std::uint16_t>(start + k), regs[k]});
    groups.push_back(std::move(group));
  }
  return groups;
}

std::vector<TSnapshotChange> DiffSnapshots(const std::vector<TConfigGroup>& before,
                                           const std::vector<TConfigGroup>& after) {
  const TValues old = ValuesOf(before);
  const TValues now = ValuesOf(after);
  // The union of both sides, so that a register found in only one snapshot is compared as well;
  // the set also gives the changes their order.
  std::set<TRegisterRef> refs;
  for (const auto& [ref, value] : old)
    refs.insert(ref);
  for (const auto& [ref, value] : now)
    refs.insert(ref);
  std::vector<TSnapshotChange> changes;
  for (const TRegisterRef& ref : refs) {
    TSnapshotChange change{ref, {}, {}};
    if (const auto found = old.find(ref); found != old.end()) change.Old = found->second;
    if (const auto found = now.find(ref); found != now.end()) change.New = found->second;
    // An empty optional differs from every number, 0 included, so a register that only one
    // snapshot holds counts as a change.
    if (change.Old != change.New) changes.push_back(change);
  }
  return changes;
}

std::vector<std::string> ChangeLines(const std::vector<TSnapshotChange>& changes,
                                     const std::vector<TConfigGroup>& before,
                                     const std::vector<TConfigGroup>& after,
                                     const TRegisterMap& map) {
  // The full snapshots are needed beside the changes: when only one word of an f32 changed, the
  // other must still be looked up to tell the value.
  const TValues old = ValuesOf(before);
  const TValues now = ValuesOf(after);
  std::vector<std::string> lines;
  std::set<TRegisterRef> shown;  // the heads of values over registers already shown
  for (const TSnapshotChange& change : changes) {
    const TRegisterInfo* info = map.Find(change.Ref.Function, change.Ref.Address);
    if (info == nullptr) {
      lines.push_back(RegisterRefText(change.Ref) + ": " + Raw(change.Old) + " -> " +
                      Raw(change.New));
      continue;
    }
    const TRegisterRef head{change.Ref.Function, info->ValueHead(change.Ref.Address)};
    // If registers 100 and 101 of one f32 both changed, the first of them writes the line under
    // head 100 and the second is passed over here.
    if (!shown.insert(head).second) continue;
    const auto oldRegs = ValueRegisters(old, *info, head.Address);
    const auto newRegs = ValueRegisters(now, *info, head.Address);
    const std::string oldText = oldRegs ? ValueText(*info, *oldRegs) : std::string("-");
    const std::string newText = newRegs ? ValueText(*info, *newRegs) : std::string("-");
    std::string line = RegisterRefText(head) + (info->Name.empty() ? "" : " " + info->Name) + ": " +
                       oldText + " -> " + newText;
    // With one register per value the changed register is the head itself, so its raw words belong
    // to this line. A wider value would show just one of its words.
    if (info->RegistersPerValue() == 1)
      line += " (raw " + Raw(change.Old) + " -> " + Raw(change.New) + ")";
    lines.push_back(line);
  }
  return lines;
}

}  // namespace vorbel
