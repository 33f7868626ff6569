/*
 * Writes and flushes results and diagnostics, and keeps the first result failure, which stops
 * later results and which Finish turns into a message and exit code.
 */
#include "cli/cli_output.h"

#include <cerrno>
#include <cstring>

#include "cli/cli_options.h"

namespace vorbel::cli {

void TCliOutput::Result(std::string_view line) {
  std::string text(line);
  text += '\n';
  ResultText(text);
}

// The stream keeps failing once it failed, so the first failure's errno is the reason.
void TCliOutput::ResultText(std::string_view text) {
  if (FResultsError != 0) return;
  // Cleared first, since a successful call may leave an old errno behind that would pass for the
  // reason.
  errno = 0;
  FResults << text;
  FResults.flush();
  if (!FResults) FResultsError = errno != 0 ? errno : -1;
}

void TCliOutput::Diagnostic(std::string_view line) {
  FDiagnostics << line << '\n';
  FDiagnostics.flush();
}

void TCliOutput::UsageError(std::string_view reason) {
  Diagnostic("vorbel-cli: " + std::string(reason));
  Diagnostic("Try 'vorbel-cli --help' for more information.");
}

int TCliOutput::Finish(int code) {
  if (FResultsError == 0) return code;
  const std::string reason = FResultsError > 0 ? std::strerror(FResultsError) : "write error";
  Diagnostic("vorbel-cli: the results could not be written to standard output: " + reason);
  // An earlier failure keeps its code: ecUsage stays 2, while ecSuccess becomes 1.
  return code == ecSuccess ? ecFailure : code;
}

std::string BoxLines(std::string_view text) {
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Drops a CR only right before an LF: "a\r\nb" gives "a\nb"; a lone or final CR stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  return lines;
}

}  // namespace vorbel::cli
