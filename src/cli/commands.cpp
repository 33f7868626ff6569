/*
 * Turns a parsed command line into one call of a command function and passes its exit code back.
 * The early returns come before the shared session is built: a missing configuration file, the
 * project commands, and detection, which opens a session of its own for each setting. The
 * remaining commands run over the one session opened here, which lives until the command returns.
 */
#include "cli/commands.h"

#include <filesystem>
#include <system_error>

namespace vorbel::cli {

int RunCommand(const TCliOptions& options, const std::string& programPath, TCliOutput& output) {
  // The configurator passes over a missing file in silence; here it is a wrong argument.
  std::error_code error;
  // The error_code overload does not throw: a path that cannot be examined gives false and is
  // reported as missing too. The check stands before the project branch, so it also covers a
  // config-write that goes that way.
  if (options.Command == TCommand::cmConfigWrite && !std::filesystem::exists(options.Text, error)) {
    output.UsageError("the configuration file '" + options.Text + "' does not exist");
    return ecUsage;
  }
  if (IsProjectCommand(options)) return RunProjectCommand(options, programPath, output);
  // Each serial setting is a link of its own.
  if (options.Command == TCommand::cmScan && options.Detect)
    return RunDetect(options, programPath, output);
  TCliSession session(options.Link, programPath, output);
  if (!session.Open()) return ecFailure;
  switch (options.Command) {
    case TCommand::cmRead:
      return RunRead(session, options);
    case TCommand::cmWrite:
      return RunWrite(session, options);
    case TCommand::cmSend:
      return RunSend(session, options);
    case TCommand::cmConfigWrite:
      return RunConfigWrite(session, options);
    case TCommand::cmConfigRead:
      return RunConfigRead(session, options);
    case TCommand::cmScan:
      return RunScan(session, options);
    case TCommand::cmPing:
      return RunPing(session, options);
    // Project commands are meant to have returned above; one that got this far would end as
    // ecUsage, with the link already opened.
    case TCommand::cmRun:
    case TCommand::cmSnapshot:
    case TCommand::cmDiff:
    case TCommand::cmMapExport:
    case TCommand::cmMapImport:
      break;
    case TCommand::cmIdent:
      return RunIdent(session, options);
    case TCommand::cmDiag:
      return RunDiag(session, options);
    case TCommand::cmServerId:
      return RunServerId(session, options);
    case TCommand::cmMaskWrite:
      return RunMaskWrite(session, options);
    case TCommand::cmReadWrite:
      return RunReadWrite(session, options);
    case TCommand::cmScanRanges:
      return RunScanRanges(session, options);
  }
  return ecUsage;
}

}  // namespace vorbel::cli
