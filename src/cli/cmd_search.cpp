// scan and ping: the search of the "Поиск" page over a range of identifiers, and pings of the
// current device with the ping function of the top bar.
#include "cli/cli_json.h"
#include "cli/commands.h"
#include "engine/unit_numbers.h"

namespace vorbel::cli {

int RunScan(TCliSession& session, const TCliOptions& options) {
  using C = TControl;
  THeadlessView& view = session.View();
  TSearchPage& page = session.Form().SearchPage();
  view.SetItemIndex(C::PingFncBox, options.PingFunction);
  view.SetText(C::SFromEdit, IntToHex(options.ScanFrom, 2));
  view.SetText(C::SToEdit, IntToHex(options.ScanTo, 2));
  int found = 0;
  session.MemoSink = [&](C memo, const std::string& line) {
    if (memo != C::DevicesMemo) return;
    if (!options.Json) session.Output().Result(line);
    ++found;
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
  if (found == 0) {
    session.Output().Diagnostic("vorbel-cli: no device answered");
    return ecFailure;
  }
  return ecSuccess;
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
      default:  // an exception reply or another device's answer
        outcome = "undefined answer";
        break;
    }
    if (*tally.Last() != TRequestEnd::reAnswered) allAnswered = false;
    if (options.Json)
      PrintJson(session, pingSeq, TReqPurpose::rpPing);
    else
      session.Output().Result("ping " + std::to_string(ping) + ": " + outcome);
  }
  return allAnswered ? ecSuccess : ecFailure;
}

}  // namespace vorbel::cli
