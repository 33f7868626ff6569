// A configuration file written with verification, beside the designed write: a dry run that
// reads the device and tells what would change, the write itself by runs (or register by
// register), and a read back that compares each register; the report names each run the device
// refused, and why, and each register that did not take its value. Holding and input registers
// (sections 3 and 4) are read back; coils and inputs, which the file holds 16 bits to a key,
// are written but not compared.
#pragma once

#include <string>
#include <vector>

#include "configurator/config_file.h"
#include "project/que_batch.h"
#include "project/register_map.h"

namespace vorbel {

// The reads that cover the groups that can be compared (sections 3 and 4).
std::vector<TExchange> VerifyReads(const std::vector<TConfigGroup>& groups);

// Each write request of the groups, with the group it carries.
struct TWritePlan {
  std::vector<TExchange> Writes;
  std::vector<std::size_t> GroupOf;
};
TWritePlan PlanWrites(const std::vector<TConfigGroup>& groups, bool singleWrites);

struct TVerifyReport {
  std::vector<std::string> Lines;  // one per register that differs, run refused or read failed
  std::size_t Differing = 0;       // registers whose value is not the file's
  std::size_t Failed = 0;          // requests that delivered nothing
};

// The registers of the file compared with the device's, from the reads of VerifyReads: for a
// dry run "3:101 Name: 0 -> 500 (would change)", after the write "3:101 Name: wrote 500, read
// back 0".
TVerifyReport CompareWithDevice(const std::vector<TConfigGroup>& groups,
                                const std::vector<TExchange>& reads,
                                const std::vector<TExchangeOutcome>& outcomes,
                                const TRegisterMap& map, bool dryRun);
// The write requests that delivered nothing: "run 3:100-102 refused: exception 02 illegal data
// address".
TVerifyReport WriteFailures(const std::vector<TConfigGroup>& groups, const TWritePlan& plan,
                            const std::vector<TExchangeOutcome>& outcomes);

}  // namespace vorbel
