// vorbel-cli: the Modbus master of Vorbel on the command line, for scripts and the CI of device
// firmware. It runs the program's own logic behind a window without a display.
#include <iostream>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "app/main.h"
#include "cli/cli_options.h"
#include "cli/cli_output.h"
#include "cli/commands.h"

namespace {

int Run(int argc, char** argv, vorbel::cli::TCliOutput& output) {
  using namespace vorbel::cli;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const TParseResult parsed = ParseCommandLine(arguments);
  if (std::holds_alternative<THelpRequest>(parsed)) {
    output.ResultText(UsageText());
    return ecSuccess;
  }
  if (std::holds_alternative<TVersionRequest>(parsed)) {
    output.Result("vorbel-cli " + vorbel::VersionText());
    return ecSuccess;
  }
  if (const auto* error = std::get_if<TUsageError>(&parsed)) {
    output.UsageError(error->Reason);
    return ecUsage;
  }
  try {
    return RunCommand(std::get<TCliOptions>(parsed), argv[0], output);
  } catch (const std::system_error& error) {
    // The kernel refused the event loop's descriptors (the process is out of them, for one).
    output.Diagnostic(std::string("vorbel-cli: ") + error.what());
    return ecFailure;
  }
}

}  // namespace

int main(int argc, char** argv) {
  vorbel::cli::TCliOutput output(std::cout, std::cerr);
  return output.Finish(Run(argc, argv, output));
}
