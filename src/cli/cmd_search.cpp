// scan and ping: the search of the "Поиск" page over a range of identifiers, at the link's
// serial settings or at each of several in turn, and pings of the current device with the ping
// function of the top bar.
#include <variant>
#include <vector>

#include "app/serial_detect.h"
#include "cli/cli_json.h"
#include "cli/commands.h"
#include "engine/unit_numbers.h"
#include "engine/unit_utils.h"
#include "links/CommConnect.h"

namespace vorbel::cli {

namespace {

// The search of the page over the range: the devices found, in the order they answered, or the
// exit code of a failure, reported.
std::variant<std::vector<std::string>, int> Search(TCliSession& session,
                                                   const TCliOptions& options) {
  using C = TControl;
  THeadlessView& view = session.View();
  TSearchPage& page = session.Form().SearchPage();
  view.SetItemIndex(C::PingFncBox, options.PingFunction);
  view.SetText(C::SFromEdit, IntToHex(options.ScanFrom, 2));
  view.SetText(C::SToEdit, IntToHex(options.ScanTo, 2));
  std::vector<std::string> found;
  session.MemoSink = [&](C memo, const std::string& line) {
    if (memo == C::DevicesMemo) found.push_back(line);
  };
  const std::uint64_t scanSeq = NextSeq(session.Form().Traffic().Ring());
  view.SetChecked(C::SearchButton, true);
  page.SearchButtonClick();
  // The search releases its button after the last identifier. A probe whose answer does not
  // move the search on leaves it running with nothing queued.
  const TWaitEnd end = session.Wait(
      [&] { return !view.Checked(C::SearchButton) || session.Pending(TReqPurpose::rpSearch) == 0; },
      options.ScanTo - options.ScanFrom + 1);
  session.MemoSink = nullptr;
  if (options.Json) PrintJson(session, scanSeq, TReqPurpose::rpSearch);
  if (view.Checked(C::SearchButton)) {
    const std::uint16_t stoppedAt = session.Form().Que().SearchCurrent();
    view.SetChecked(C::SearchButton, false);
    page.SearchButtonClick();
    if (end == TWaitEnd::weDone) {
      session.Output().Diagnostic("vorbel-cli: the answer of identifier " + IntToHex(stoppedAt, 2) +
                                  " ended the search");
      return ecFailure;
    }
  }
  if (end != TWaitEnd::weDone) {
    session.ReportWaitEnd(end);
    return ecFailure;
  }
  return found;
}

// A single identifier, which the page does not search: a ping of the link's device, set to it.
std::variant<std::vector<std::string>, int> ProbeOne(TCliSession& session,
                                                     const TCliOptions& options) {
  session.View().SetItemIndex(TControl::PingFncBox, options.PingFunction);
  session.Tally().Start(TReqPurpose::rpPing, false);
  session.Form().Que().Ping();
  const TWaitEnd end = session.WaitForTally(1);
  if (end != TWaitEnd::weDone) {
    session.ReportWaitEnd(end);
    return ecFailure;
  }
  const std::optional<TRequestEnd> last = session.Tally().Last();
  if (last == TRequestEnd::reAnswered || last == TRequestEnd::reException)
    return std::vector<std::string>{HexDump(TBytes{options.ScanFrom})};
  return std::vector<std::string>{};
}

}  // namespace

int RunScan(TCliSession& session, const TCliOptions& options) {
  auto outcome = Search(session, options);
  if (const int* code = std::get_if<int>(&outcome)) return *code;
  const auto& found = std::get<std::vector<std::string>>(outcome);
  if (!options.Json) {
    for (const std::string& line : found)
      session.Output().Result(line);
  }
  if (found.empty()) {
    session.Output().Diagnostic("vorbel-cli: no device answered");
    return ecFailure;
  }
  return ecSuccess;
}

int RunDetect(const TCliOptions& options, const std::string& programPath, TCliOutput& output) {
  const std::vector<std::int32_t> speeds = LineSpeeds();
  for (const TLineSetting& tried : DetectOrder(options.DetectSpeeds, options.DetectParities)) {
    TLinkOptions link = options.Link;
    link.SpeedIndex = tried.Speed;
    link.ParityIndex = tried.Parity;
    if (options.ScanFrom == options.ScanTo) link.Device = options.ScanFrom;
    const std::string setting =
        LineSettingText(speeds[static_cast<std::size_t>(tried.Speed)], tried.Parity);
    output.Diagnostic("vorbel-cli: trying " + setting);
    TCliSession session(link, programPath, output);
    if (!session.Open()) return ecFailure;
    auto outcome =
        options.ScanFrom == options.ScanTo ? ProbeOne(session, options) : Search(session, options);
    if (const int* code = std::get_if<int>(&outcome)) return *code;
    const auto& found = std::get<std::vector<std::string>>(outcome);
    if (found.empty()) continue;
    output.Result("settings " + setting);
    for (const std::string& line : found)
      output.Result(line);
    return ecSuccess;
  }
  output.Diagnostic("vorbel-cli: no device answered at any of the settings");
  return ecFailure;
}

// One ping at a time, with the ping check box left unticked, so that each ping ends there and
// its outcome can be told by how its request ended.
int RunPing(TCliSession& session, const TCliOptions& options) {
  session.View().SetItemIndex(TControl::PingFncBox, options.PingFunction);
  TRequestTally& tally = session.Tally();
  bool allAnswered = true;
  for (std::int32_t ping = 1; ping <= options.PingCount; ++ping) {
    const std::uint64_t sentAt = session.NowMs();
    const std::uint64_t pingSeq = NextSeq(session.Form().Traffic().Ring());
    tally.Start(TReqPurpose::rpPing, false);
    session.Form().Que().Ping();
    const TWaitEnd end = session.WaitForTally(1);
    if (end != TWaitEnd::weDone) {
      session.ReportWaitEnd(end);
      return ecFailure;
    }
    std::string outcome;
    switch (*tally.Last()) {
      case TRequestEnd::reAnswered:
        outcome = "answered in " + std::to_string(session.NowMs() - sentAt) + " ms";
        break;
      case TRequestEnd::reGivenUp:
        outcome = "no answer";
        break;
      case TRequestEnd::reBroadcast:
        outcome = "broadcast, no device answers";
        break;
      case TRequestEnd::reException:
        // The device is there: it refused what it was asked.
        outcome = "exception reply in " + std::to_string(session.NowMs() - sentAt) + " ms";
        break;
      default:  // another device's answer
        outcome = "undefined answer";
        break;
    }
    if (*tally.Last() != TRequestEnd::reAnswered && *tally.Last() != TRequestEnd::reException)
      allAnswered = false;
    if (options.Json)
      PrintJson(session, pingSeq, TReqPurpose::rpPing);
    else
      session.Output().Result("ping " + std::to_string(ping) + ": " + outcome);
  }
  return allAnswered ? ecSuccess : ecFailure;
}

}  // namespace vorbel::cli
