// Where vorbel-cli writes: results on standard output, diagnostics on standard error, one line
// at a time and at once, so that a script or a CI log sees each line as it happens.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace vorbel::cli {

class TCliOutput {
 public:
  TCliOutput(std::ostream& results, std::ostream& diagnostics)
      : FResults(results), FDiagnostics(diagnostics) {}

  void Result(std::string_view line);
  void Diagnostic(std::string_view line);
  // A usage error: the reason and where to find the usage.
  void UsageError(std::string_view reason);

 private:
  std::ostream& FResults;
  std::ostream& FDiagnostics;
};

// The text of a message box as lines: the boxes break their lines with CR LF.
std::string BoxLines(std::string_view text);

}  // namespace vorbel::cli
