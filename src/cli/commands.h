// The commands of vorbel-cli. Each drives the pages of the main window over an open link as the
// operator would and returns the exit code.
#pragma once

#include <string>

#include "cli/cli_options.h"
#include "cli/cli_output.h"
#include "cli/cli_session.h"

namespace vorbel::cli {

// Checks what needs no device, opens the link and runs the command.
int RunCommand(const TCliOptions& options, const std::string& programPath, TCliOutput& output);

int RunRead(TCliSession& session, const TCliOptions& options);
int RunWrite(TCliSession& session, const TCliOptions& options);
int RunSend(TCliSession& session, const TCliOptions& options);
int RunConfigWrite(TCliSession& session, const TCliOptions& options);
int RunConfigRead(TCliSession& session, const TCliOptions& options);
int RunScan(TCliSession& session, const TCliOptions& options);
// scan --detect: opens the link at each setting in turn.
int RunDetect(const TCliOptions& options, const std::string& programPath, TCliOutput& output);
int RunPing(TCliSession& session, const TCliOptions& options);
int RunIdent(TCliSession& session, const TCliOptions& options);
int RunDiag(TCliSession& session, const TCliOptions& options);
int RunServerId(TCliSession& session, const TCliOptions& options);
int RunMaskWrite(TCliSession& session, const TCliOptions& options);
int RunReadWrite(TCliSession& session, const TCliOptions& options);
int RunScanRanges(TCliSession& session, const TCliOptions& options);

// run, snapshot, diff, and config-write with --dry-run or --verify: they read a project or
// snapshot first, and take the link from the project where the command line names none.
bool IsProjectCommand(const TCliOptions& options);
int RunProjectCommand(const TCliOptions& options, const std::string& programPath,
                      TCliOutput& output);

}  // namespace vorbel::cli
