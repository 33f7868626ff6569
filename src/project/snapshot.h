// Snapshots: every range of a project (or the ranges given) read from the device and kept as a
// configuration file (sections by read function, address=value, every register), so that a
// snapshot can also be written back with config-write; and the diff of two snapshots, or of a
// snapshot and the device now, in the map's names and formats.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "configurator/config_file.h"
#include "project/project_file.h"
#include "project/que_batch.h"

namespace vorbel {

struct TSnapshotRange {
  std::uint8_t Function = 3;
  std::uint16_t Start = 0;
  std::uint16_t Count = 1;
};

// The project's tabs as ranges, in tab order.
std::vector<TSnapshotRange> ProjectRanges(const TProject& project);
// "3:0-9" (function, first, last address) as a range.
std::optional<TSnapshotRange> ParseSnapshotRange(std::string_view text);

// Reads of at most kMaxReadCount items that cover the ranges, in order.
std::vector<TExchange> SnapshotReads(const std::vector<TSnapshotRange>& ranges);
// A group per read that delivered, its registers (one 0 or 1 per coil or input) at their
// addresses; the text of every read that did not in failures.
std::vector<TConfigGroup> SnapshotGroups(const std::vector<TExchange>& reads,
                                         const std::vector<TExchangeOutcome>& outcomes,
                                         std::vector<std::string>& failures);

struct TSnapshotChange {
  TRegisterRef Ref;
  std::optional<std::uint16_t> Old;  // nothing: not in the old snapshot
  std::optional<std::uint16_t> New;
  friend bool operator==(const TSnapshotChange&, const TSnapshotChange&) = default;
};

// Every register whose value differs or that stands in one snapshot only, by table and address.
std::vector<TSnapshotChange> DiffSnapshots(const std::vector<TConfigGroup>& before,
                                           const std::vector<TConfigGroup>& after);
// A line per change: "3:100 Temperature: 23.5 °C -> 24 °C (raw 235 -> 240)"; a value over
// registers is shown once, at its first register, from both snapshots' registers.
std::vector<std::string> ChangeLines(const std::vector<TSnapshotChange>& changes,
                                     const std::vector<TConfigGroup>& before,
                                     const std::vector<TConfigGroup>& after,
                                     const TRegisterMap& map);

}  // namespace vorbel
