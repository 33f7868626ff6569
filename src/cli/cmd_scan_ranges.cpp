// scan-ranges: which addresses of a read function exist on the current device (TRangeScan).
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/function_exchange.h"
#include "console/range_scan.h"
#include "engine/unit_numbers.h"
#include "engine/unit_utils.h"

namespace vorbel::cli {
namespace {

constexpr std::uint8_t kExceptionFlag = 0x80;
constexpr std::uint8_t kIllegalDataAddress = 0x02;

}  // namespace

int RunScanRanges(TCliSession& session, const TCliOptions& options) {
  TRangeScan scan(options.Function, options.Address, options.LastAddress);
  // The error page's line of each read: shown only when the read says nothing of the addresses.
  std::vector<std::string> lines;
  session.ErrorSink = [&](const std::string& line) { lines.push_back(line); };
  while (const std::optional<TBytes> request = scan.NextRequest()) {
    lines.clear();
    const TFunctionAnswer exchange = ExchangeFunction(session, *request);
    const TBytes& answer = exchange.Answer;
    const bool missing = exchange.End == TWaitEnd::weDone &&
                         exchange.Request == TRequestEnd::reException && answer.size() >= 2 &&
                         (answer[0] & kExceptionFlag) != 0 && answer[1] == kIllegalDataAddress;
    if (!missing) {
      // Any other end says nothing about the addresses: a time-out, another exception.
      for (const std::string& line : lines)
        session.Output().Diagnostic(line);
      if (const int code = session.Verdict(exchange.End); code != ecSuccess) {
        session.ErrorSink = nullptr;
        return code;
      }
    }
    scan.Accept(!missing);
  }
  session.ErrorSink = nullptr;
  for (const TAddressRange& range : scan.Found())
    session.Output().Result(IntToHex(range.First, 4) + "-" + IntToHex(range.Last, 4));
  if (scan.Found().empty()) {
    session.Output().Diagnostic("vorbel-cli: no address of the range exists");
    return ecFailure;
  }
  return ecSuccess;
}

}  // namespace vorbel::cli
