// send: a line typed into the console of the "Команды" page and sent with its button; the
// console's log lines are the output.
#include "cli/cli_json.h"
#include "cli/commands.h"
#include "engine/unit_utils.h"

namespace vorbel::cli {
namespace {

constexpr std::string_view kAnswerMark = "<- ";
constexpr std::uint8_t kExceptionFlag = 0x80;

// The console logs an answer unexamined, device address first and function code second, in
// every framing; the exit code still tells an exception reply from an answer.
bool IsExceptionReply(const std::string& line) {
  const TBytes bytes = HexToBytes(KeepHexDigits(line.substr(kAnswerMark.size())));
  return bytes.size() >= 2 && (bytes[1] & kExceptionFlag) != 0;
}

}  // namespace

int RunSend(TCliSession& session, const TCliOptions& options) {
  bool exception = false;
  const std::uint64_t sendSeq = NextSeq(session.Form().Traffic().Ring());
  session.ConsoleSink = [&](const std::string& line) {
    if (!options.Json) session.Output().Result(line);
    if (line.rfind(kAnswerMark, 0) == 0 && IsExceptionReply(line)) exception = true;
  };
  // A line to device 0 of a serial line is a broadcast: done when it has gone out.
  session.Tally().Start(TReqPurpose::rpConsole, true);
  session.View().SetText(TControl::DialogEdit, options.Text);
  session.Form().Console().SendLine();
  // A console request is given up after its first time-out.
  const TWaitEnd end = session.WaitForTally(1);
  session.ConsoleSink = nullptr;
  if (options.Json) PrintJson(session, sendSeq, TReqPurpose::rpConsole);
  if (const int code = session.Verdict(end); code != ecSuccess) return code;
  if (exception) {
    session.Output().Diagnostic("vorbel-cli: the device answered with an exception reply");
    return ecFailure;
  }
  return ecSuccess;
}

}  // namespace vorbel::cli
