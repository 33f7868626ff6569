// run, snapshot, diff, and config-write with --dry-run or --verify: the project commands. They
// carry their requests through the queue as a batch (project/que_batch.h), the way the window
// runs the same checks, and judge the outcomes with the project's rules.
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

#include "cli/commands.h"
#include "configurator/config_file.h"
#include "files/unit_ini.h"
#include "files/unit_text_file.h"
#include "links/CommConnect.h"
#include "project/project_checks.h"
#include "project/project_file.h"
#include "project/que_batch.h"
#include "project/register_map_csv.h"
#include "project/snapshot.h"
#include "project/verified_write.h"

namespace vorbel::cli {
namespace {

// Turns a failed read into nullopt, so that callers can tell it from empty text, which goes on to
// the parser.
std::optional<std::string> ReadWhole(const std::string& fileName) {
  std::string bytes;
  if (!ReadWholeFile(fileName, bytes)) return std::nullopt;
  return bytes;
}

// The JUnit report is written as a stream, so that a CI job may name /dev/stdout or a pipe; the
// files the program keeps (project, snapshot, map) are replaced whole, never left half written.
bool WriteReport(const std::string& fileName, const std::string& text) {
  std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
  file << text;
  // Closing flushes the buffered text, so an error that shows only then, such as a full disk, is
  // still caught by the test below. A failed open sets the same state, which is why one test at
  // the end is enough.
  file.close();
  return !file.fail();
}

// The project, or the reason with the file's name and line on standard error.
std::optional<TProject> LoadProject(const std::string& fileName, TCliOutput& output) {
  const std::optional<std::string> text = ReadWhole(fileName);
  if (!text) {
    output.Diagnostic("vorbel-cli: the project file '" + fileName + "' cannot be read");
    return std::nullopt;
  }
  TProjectReading reading = ParseProject(*text);
  if (const auto* error = std::get_if<TProjectError>(&reading)) {
    output.Diagnostic("vorbel-cli: " + fileName + ":" + std::to_string(error->Line) + ": " +
                      error->Text);
    return std::nullopt;
  }
  // The error case has returned above, so the reading holds the project and can be moved out.
  return std::get<TProject>(std::move(reading));
}

// The project's link settings where the command line gave none.
TLinkOptions MergedLink(const TCliOptions& options, const TProjectLink& project) {
  TLinkOptions link = options.Link;
  // An option counts as given because it is named in LinkGiven, not because its value differs from
  // a default. One typed with its default value therefore still wins over the project.
  const auto given = [&](const char* name) { return options.LinkGiven.count(name) != 0; };
  if (!given("link") && project.Address) link.Address = *project.Address;
  if (!given("device") && project.Device) link.Device = *project.Device;
  if (!given("speed") && project.Speed) {
    // The project names the speed itself while the link options hold its position in LineSpeeds():
    // a match at the third entry sets SpeedIndex to 2. A speed that is not in the list leaves the
    // index as the options had it.
    const std::vector<std::int32_t> speeds = LineSpeeds();
    for (std::size_t i = 0; i < speeds.size(); ++i) {
      if (speeds[i] == *project.Speed) link.SpeedIndex = static_cast<int>(i);
    }
  }
  if (!given("parity") && project.Parity) {
    // The order matters, as the position becomes ParityIndex: "even" gives 2. Keep it in step with
    // the parity choices that the index selects from.
    static constexpr std::array<std::string_view, 5> kParities{"none", "odd", "even", "mark",
                                                               "space"};
    for (std::size_t i = 0; i < kParities.size(); ++i) {
      if (kParities[i] == *project.Parity) link.ParityIndex = static_cast<int>(i);
    }
  }
  if (!given("ascii") && project.Ascii) link.Ascii = *project.Ascii;
  // The project says whether the CRC is used and the option says that it is not, hence the
  // negation: a project value of false sets NoCrc to true.
  if (!given("no-crc") && project.Crc) link.NoCrc = !*project.Crc;
  if (!given("timeout") && project.TimeOut) link.TimeOut = *project.TimeOut;
  if (!given("attempts") && project.Attempts) link.Attempts = *project.Attempts;
  return link;
}

// Sends the exchanges one after another and waits for the last; false, with the reason on
// standard error, when the wait ended otherwise.
bool RunBatch(TCliSession& session, TQueBatch& batch, std::vector<TExchange> exchanges) {
  // Counted before the vector is moved into the batch, after which its size can no longer be
  // relied on. The count sets how long Wait may take.
  const auto count = static_cast<std::int64_t>(exchanges.size());
  batch.Start(std::move(exchanges), session.DeviceAddr());
  const TWaitEnd end = session.Wait([&] { return batch.Done(); }, count);
  // Prints nothing for weDone, so it can be called whatever the end was.
  session.ReportWaitEnd(end);
  return end == TWaitEnd::weDone;
}

std::optional<std::vector<TConfigGroup>> LoadGroups(const std::string& fileName,
                                                    TCliOutput& output) {
  TIniFile file;
  // The existence test comes first, so a missing file is reported without a call of Load.
  if (!std::filesystem::exists(fileName) || !file.Load(fileName)) {
    output.Diagnostic("vorbel-cli: the file '" + fileName + "' cannot be read");
    return std::nullopt;
  }
  TConfigReading reading = ReadConfigGroups(file);
  if (reading.Error) {
    output.Diagnostic("vorbel-cli: " + fileName + ": " + *reading.Error);
    return std::nullopt;
  }
  // A member of a local variable is not moved by a plain return, so without std::move the groups
  // would be copied.
  return std::move(reading.Groups);
}

std::optional<std::vector<TSnapshotRange>> Ranges(const TCliOptions& options,
                                                  const TProject& project, TCliOutput& output) {
  // Ranges on the command line replace those of the project altogether; the two are not joined.
  if (options.Ranges.empty()) return ProjectRanges(project);
  std::vector<TSnapshotRange> ranges;
  std::string_view rest = options.Ranges;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    // Without a comma, the count is npos and substr takes all that is left.
    const std::string_view item = rest.substr(0, comma);
    const std::optional<TSnapshotRange> range = ParseSnapshotRange(item);
    if (!range) {
      // One bad item refuses the whole list, and the ranges parsed before it are dropped.
      output.UsageError("range '" + std::string(item) + "' is not FUNCTION:FIRST-LAST");
      return std::nullopt;
    }
    ranges.push_back(*range);
    // Drops the item and its comma. With "3:0-9,4:0-4" the comma is at 5, so six characters go and
    // "4:0-4" remains; that item has no comma, so the rest is emptied and the loop ends. A comma
    // at the very end adds no empty item.
    rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
  }
  return ranges;
}

TJunitSuite JunitSuite(const std::string& projectFile, std::time_t started) {
  TJunitSuite suite;
  // The suite is named after the project file without directory and extension: "checks/line.ini"
  // gives "line".
  suite.Name = std::filesystem::path(projectFile).stem().string();
  std::tm utc{};
  // The stamp is in UTC, so it does not depend on the time zone of the machine; the text itself
  // carries no zone mark.
  gmtime_r(&started, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
  suite.Timestamp = stamp;
  char host[256] = {};
  // The buffer starts zeroed and its last byte is kept out of the call, so even a name cut to fit
  // ends in a zero.
  if (gethostname(host, sizeof host - 1) == 0) suite.Hostname = host;
  // Covers both a failed call and an empty host name.
  if (suite.Hostname.empty()) suite.Hostname = "localhost";
  return suite;
}

int RunChecks(TCliSession& session, const TCliOptions& options, const TProject& project) {
  // Taken before any request goes out, so the report carries the start of the run and not its end.
  const std::time_t started = std::time(nullptr);
  TQueBatch batch(session.Form().Que(), session.Clock());
  const TCheckPlan plan = PlanChecks(project);
  // The exchanges are copied into the batch, because JudgeChecks needs the plan whole to match the
  // outcomes to the checks.
  const bool finished = RunBatch(session, batch, plan.Exchanges);
  // Judged even when the wait ended early, so the results are still printed and reported; finished
  // then keeps the exit code at ecFailure.
  const std::vector<TCheckResult> results = JudgeChecks(project, plan, batch.Outcomes());
  // Printed before the JUnit file is tried, so a report that cannot be written does not cost the
  // user the results.
  session.Output().ResultText(options.Json ? ChecksJson(results) : ChecksText(results));
  if (!options.JunitFile.empty()) {
    if (!WriteReport(options.JunitFile,
                     ChecksJunit(results, JunitSuite(options.Project, started)))) {
      session.Output().Diagnostic("vorbel-cli: the JUnit file '" + options.JunitFile +
                                  "' cannot be written");
      return ecFailure;
    }
  }
  // all_of holds for an empty list, so with no results the exit code depends on finished alone.
  const bool allPassed =
      std::all_of(results.begin(), results.end(), [](const TCheckResult& r) { return r.Passed; });
  return finished && allPassed ? ecSuccess : ecFailure;
}

int RunSnapshot(TCliSession& session, const std::vector<TSnapshotRange>& ranges,
                const std::string& fileName) {
  TQueBatch batch(session.Form().Que(), session.Clock());
  const std::vector<TExchange> reads = SnapshotReads(ranges);
  // RunBatch gets a copy, since SnapshotGroups needs the same reads in the same order to place the
  // outcomes.
  const bool finished = RunBatch(session, batch, reads);
  std::vector<std::string> failures;
  // Fills failures as well as returning the groups, so it must run before the messages and the
  // test below.
  const std::vector<TConfigGroup> groups = SnapshotGroups(reads, batch.Outcomes(), failures);
  for (const std::string& failure : failures)
    session.Output().Diagnostic("vorbel-cli: read " + failure);
  // A snapshot that misses a range is no snapshot: an earlier file stays as it was.
  if (!finished || !failures.empty()) return ecFailure;
  // Reached only when each range was read, so the file is replaced by a full snapshot or not
  // touched.
  if (!ReplaceFile(fileName, ConfigFileText(groups, true))) {
    session.Output().Diagnostic("vorbel-cli: the snapshot '" + fileName + "' cannot be written");
    return ecFailure;
  }
  std::size_t registers = 0;
  for (const TConfigGroup& group : groups)
    registers += group.Regs.size();
  session.Output().Result(std::to_string(registers) + " registers in " + fileName);
  return ecSuccess;
}

// Returns ecSuccess however many registers differ: the count is in the output, not in the exit
// code. The comparison with a live device ignores this value and judges by its failed reads.
int PrintDiff(TCliOutput& output, const std::vector<TConfigGroup>& before,
              const std::vector<TConfigGroup>& after, const TRegisterMap& map) {
  const std::vector<TSnapshotChange> changes = DiffSnapshots(before, after);
  for (const std::string& line : ChangeLines(changes, before, after, map))
    output.Result(line);
  output.Result(std::to_string(changes.size()) + " registers differ");
  return ecSuccess;
}

// The ranges of a snapshot's groups, to read the device again.
std::vector<TSnapshotRange> GroupRanges(const std::vector<TConfigGroup>& groups) {
  std::vector<TSnapshotRange> ranges;
  for (const TConfigGroup& group : groups) {
    // front() on an empty vector is undefined, and a group without registers has nothing to read.
    if (group.Regs.empty()) continue;
    // The range is the first address and the number of registers, so it fits a group whose
    // addresses follow one another: ten registers from 100 give start 100 and count 10.
    ranges.push_back(
        {group.FuncCode, group.Regs.front().Addr, static_cast<std::uint16_t>(group.Regs.size())});
  }
  return ranges;
}

int RunVerifiedWrite(TCliSession& session, const TCliOptions& options,
                     const std::vector<TConfigGroup>& groups, const TRegisterMap& map) {
  TCliOutput& output = session.Output();
  TQueBatch batch(session.Form().Que(), session.Clock());
  // The same reads serve both paths: the comparison before a possible write, and the reading back
  // after a real one.
  const std::vector<TExchange> reads = VerifyReads(groups);
  // This branch sends reads alone and returns before any write is planned. Registers that differ
  // are its result and not a failure; only report.Failed changes the exit code.
  if (options.DryRun) {
    if (!RunBatch(session, batch, reads)) return ecFailure;
    const TVerifyReport report = CompareWithDevice(groups, reads, batch.Outcomes(), map, true);
    for (const std::string& line : report.Lines)
      output.Result(line);
    output.Result(std::to_string(report.Differing) + " registers would change");
    return report.Failed == 0 ? ecSuccess : ecFailure;
  }
  const TWritePlan plan = PlanWrites(groups, options.Single);
  if (!RunBatch(session, batch, plan.Writes)) return ecFailure;
  // Must come before the next RunBatch: the batch is used again, and its outcomes then belong to
  // the reads.
  const TVerifyReport refused = WriteFailures(groups, plan, batch.Outcomes());
  // Sent once the writes have all ended, so the values read are those the device holds afterwards.
  // Refused writes do not prevent it, and their registers are compared too.
  if (!RunBatch(session, batch, reads)) return ecFailure;
  const TVerifyReport compared = CompareWithDevice(groups, reads, batch.Outcomes(), map, false);
  for (const std::string& line : refused.Lines)
    output.Result(line);
  for (const std::string& line : compared.Lines)
    output.Result(line);
  output.Result(std::to_string(plan.Writes.size()) + " write requests, " +
                std::to_string(refused.Failed) + " refused; " + std::to_string(compared.Differing) +
                " registers differ after the write");
  // Three things must hold: no write was refused, the comparison had no failure, and no register
  // differs. A write that the device accepted but did not keep thus still ends in ecFailure.
  return refused.Failed == 0 && compared.Failed == 0 && compared.Differing == 0 ? ecSuccess
                                                                                : ecFailure;
}

// The project file's map as CSV, or the map read from CSV written into the project file (its
// other sections as the project holds them).
int RunMapCommand(const TCliOptions& options, TProject project, TCliOutput& output) {
  // Export only reads the project and ends here; what follows is the import.
  if (options.Command == TCommand::cmMapExport) {
    if (!ReplaceFile(options.CsvFile, MapCsvText(project.Map))) {
      output.Diagnostic("vorbel-cli: the file '" + options.CsvFile + "' cannot be written");
      return ecFailure;
    }
    output.Result(std::to_string(project.Map.Entries.size()) + " map entries in " +
                  options.CsvFile);
    return ecSuccess;
  }
  const std::optional<std::string> text = ReadWhole(options.CsvFile);
  if (!text) {
    output.Diagnostic("vorbel-cli: the file '" + options.CsvFile + "' cannot be read");
    // Input that cannot be read or parsed gives ecUsage, while an output file that cannot be
    // written gives ecFailure.
    return ecUsage;
  }
  TMapReading reading = ParseMapCsv(*text);
  if (const auto* error = std::get_if<TProjectError>(&reading)) {
    output.Diagnostic("vorbel-cli: " + options.CsvFile + ":" + std::to_string(error->Line) + ": " +
                      error->Text);
    return ecUsage;
  }
  // The project was passed by value, so the new map changes this copy alone until the file is
  // replaced.
  project.Map = std::get<TRegisterMap>(std::move(reading));
  // Checks that the new map makes wrong (a write to a register now read-only) are refused.
  const std::string written = ProjectText(project);
  // Parses the very text that is about to be saved, so the rules for loading a project apply to
  // the new map and the old sections together. The file is replaced only after this passes;
  // otherwise it stays as it was.
  const TProjectReading check = ParseProject(written);
  if (const auto* error = std::get_if<TProjectError>(&check)) {
    // No line number is given, as it would count lines of the text built here and not of a file
    // the user has.
    output.Diagnostic("vorbel-cli: with the map of " + options.CsvFile +
                      " the project fails: " + error->Text);
    return ecFailure;
  }
  if (!ReplaceFile(options.Project, written)) {
    output.Diagnostic("vorbel-cli: the project '" + options.Project + "' cannot be written");
    return ecFailure;
  }
  output.Result(std::to_string(project.Map.Entries.size()) + " map entries in " + options.Project);
  return ecSuccess;
}

}  // namespace

// Plain config-write gives false here; only --dry-run or --verify makes it a project command,
// since these read the device and compare.
bool IsProjectCommand(const TCliOptions& options) {
  return options.Command == TCommand::cmRun || options.Command == TCommand::cmSnapshot ||
         options.Command == TCommand::cmDiff || options.Command == TCommand::cmMapExport ||
         options.Command == TCommand::cmMapImport ||
         (options.Command == TCommand::cmConfigWrite && (options.DryRun || options.Verify));
}

// Expects a command for which IsProjectCommand holds. Files and ranges are read before the session
// is made, so bad input ends with ecUsage and no request sent. The map commands and a diff of two
// files return before a link is needed.
int RunProjectCommand(const TCliOptions& options, const std::string& programPath,
                      TCliOutput& output) {
  // Without a project file this default project is used, so the commands below need no separate
  // case for it.
  TProject project;
  if (!options.Project.empty()) {
    std::optional<TProject> loaded = LoadProject(options.Project, output);
    if (!loaded) return ecUsage;
    project = std::move(*loaded);
  }
  if (options.Command == TCommand::cmMapExport || options.Command == TCommand::cmMapImport)
    return RunMapCommand(options, std::move(project), output);
  std::vector<TConfigGroup> groups;
  if (options.Command == TCommand::cmDiff || options.Command == TCommand::cmConfigWrite) {
    // Both commands start from a file of register groups: diff takes its older snapshot,
    // config-write the values to write.
    const std::string& fileName =
        options.Command == TCommand::cmDiff ? options.SnapshotFile : options.Text;
    std::optional<std::vector<TConfigGroup>> loaded = LoadGroups(fileName, output);
    if (!loaded) return ecUsage;
    groups = std::move(*loaded);
  }
  // With a second snapshot both sides come from files, so the link options are not even looked at.
  if (options.Command == TCommand::cmDiff && !options.NewSnapshotFile.empty()) {
    const auto after = LoadGroups(options.NewSnapshotFile, output);
    if (!after) return ecUsage;
    return PrintDiff(output, groups, *after, project.Map);
  }
  std::optional<std::vector<TSnapshotRange>> ranges;
  if (options.Command == TCommand::cmSnapshot) {
    // Filled for snapshot alone, and an empty optional returns at once, so the dereference in the
    // switch below has a value.
    ranges = Ranges(options, project, output);
    if (!ranges) return ecUsage;
  }
  TLinkOptions link = MergedLink(options, project.Link);
  // Tested after the merge, because the address may come from the command line or from the
  // project.
  if (link.Address.empty()) {
    output.UsageError("the link is missing (-l, or address in the project's [link])");
    return ecUsage;
  }
  TCliSession session(link, programPath, output);
  // Open has already put its reason on standard error.
  if (!session.Open()) return ecFailure;
  switch (options.Command) {
    case TCommand::cmRun:
      return RunChecks(session, options, project);
    case TCommand::cmSnapshot:
      return RunSnapshot(session, *ranges, options.SnapshotFile);
    case TCommand::cmDiff: {
      TQueBatch batch(session.Form().Que(), session.Clock());
      // Reads the ranges that the snapshot's own groups cover, so the device is compared over the
      // same registers as the file.
      const std::vector<TExchange> reads = SnapshotReads(GroupRanges(groups));
      if (!RunBatch(session, batch, reads)) return ecFailure;
      std::vector<std::string> failures;
      const std::vector<TConfigGroup> now = SnapshotGroups(reads, batch.Outcomes(), failures);
      for (const std::string& failure : failures)
        output.Diagnostic("vorbel-cli: read " + failure);
      // The file is the "before" side and the device the "after" side. The differences are printed
      // even when some reads failed, and the exit code then tells of the failure.
      PrintDiff(output, groups, now, project.Map);
      return failures.empty() ? ecSuccess : ecFailure;
    }
    default:
      // Only config-write with --dry-run or --verify gets here: the map commands have returned and
      // the other commands have their own cases. Its groups were loaded above.
      return RunVerifiedWrite(session, options, groups, project.Map);
  }
}

}  // namespace vorbel::cli
