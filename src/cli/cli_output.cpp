#include "cli/cli_output.h"

namespace vorbel::cli {

void TCliOutput::Result(std::string_view line) {
  FResults << line << '\n';
  FResults.flush();
}

void TCliOutput::Diagnostic(std::string_view line) {
  FDiagnostics << line << '\n';
  FDiagnostics.flush();
}

void TCliOutput::UsageError(std::string_view reason) {
  Diagnostic("vorbel-cli: " + std::string(reason));
  Diagnostic("Try 'vorbel-cli --help' for more information.");
}

std::string BoxLines(std::string_view text) {
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  return lines;
}

}  // namespace vorbel::cli
