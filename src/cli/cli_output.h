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
  // Text that holds its own line ends, such as the usage text.
  void ResultText(std::string_view text);
  void Diagnostic(std::string_view line);
  // A usage error: the reason and where to find the usage.
  void UsageError(std::string_view reason);

  // The exit code of a run that would end with code: a result that could not be written (a full
  // disk, a closed file) makes a run that went well a failure, with the reason on standard
  // error, so that a script never takes a missing result for a good one.
  int Finish(int code);

 private:
  std::ostream& FResults;
  std::ostream& FDiagnostics;
  int FResultsError = 0;  // errno of the first write that failed, -1 when it set none
};

// The text of a message box as lines: the boxes break their lines with CR LF.
std::string BoxLines(std::string_view text);

}  // namespace vorbel::cli
