// The checks of a project: the requests that carry them through the queue and the verdict of
// each from how its requests ended. A check of a register in the map compares its scaled value
// (an enum's name stands for its value); a mask compares the raw word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "project/project_file.h"
#include "project/que_batch.h"

namespace vorbel {

struct TCheckResult {
  std::string Name;
  bool Passed = false;
  std::string Detail;  // what was read or why it failed: "3:100 Temperature = 23.5 °C"
  std::uint64_t ElapsedMs = 0;
};

// Each check's requests in order: a read one, a write two (the write and the read back), a
// request one. first[i] is the index of check i's first exchange.
struct TCheckPlan {
  std::vector<TExchange> Exchanges;
  std::vector<std::size_t> First;
};

TCheckPlan PlanChecks(const TProject& project);
std::vector<TCheckResult> JudgeChecks(const TProject& project, const TCheckPlan& plan,
                                      const std::vector<TExchangeOutcome>& outcomes);

// The registers of a read's values: the 16-bit entries for registers, one 0 or 1 per item for
// coils and inputs (function 1 or 2), count of them.
std::vector<std::uint16_t> ReadRegisters(std::uint8_t function, std::uint16_t count,
                                         const TRegArray& values);

// Why a request delivered nothing, for a report: "no answer within its attempts", "exception
// 02 illegal data address".
std::string EndText(const TExchangeOutcome& outcome);

// The report's forms: a line per check and a summary line; a JSON document; a JUnit XML file.
std::string ChecksText(const std::vector<TCheckResult>& results);
std::string ChecksJson(const std::vector<TCheckResult>& results);
// The JUnit file holds every element and attribute that the JUnit schema asks of a test suite
// (properties, system-out, system-err; id, package, timestamp, hostname) so that strict readers
// take it too.
struct TJunitSuite {
  std::string Name;       // the project's file name without its extension
  std::string Timestamp;  // when the run started: "2026-05-04T10:20:30" (UTC)
  std::string Hostname;
};
std::string ChecksJunit(const std::vector<TCheckResult>& results, const TJunitSuite& suite);

}  // namespace vorbel
