// read: the Default tab of the "Регистры" page set to the range, polled once or N times, and
// the entries of the answers printed in the grid's formats.
#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "cli/cli_json.h"
#include "cli/commands.h"
#include "engine/address_notation.h"
#include "engine/unit_numbers.h"
#include "engine/value_formats.h"
#include "view/format_groups.h"

namespace vorbel::cli {
namespace {

// With its slot count restarted, a tab of this period is due at the very next poll step.
constexpr std::int32_t kDuePeriod = 1;

// Start, count and function typed into the page's fields, the formats picked in the grid's menu.
void SetUpTab(TCliSession& session, const TCliOptions& options) {
  using C = TControl;
  THeadlessView& view = session.View();
  TRegisterPage& page = session.Form().RegisterPage();
  view.SetText(C::AddrEdit, FormatWord(options.Address, view.Base(C::AddrEdit)));
  view.SetText(C::CntEdit, FormatWord(options.Count, view.Base(C::CntEdit)));
  view.SetItemIndex(C::FuncBox, options.Function - 1);
  view.SetChecked(kAddrFormatItems[static_cast<std::size_t>(options.AddrFormat)], true);
  page.Bin2Click(options.AddrFormat);
  view.SetChecked(kValueFormatItems[static_cast<std::size_t>(options.Format)], true);
  page.Bin3Click(options.Format);
}

std::string AddressText(const TCliOptions& options, const TQRegInfo& tab, std::uint16_t address) {
  return FormatAddress(address, tab.AddrFormat, options.AddrNotation, tab.Func);
}

// The answer that brought each entry, for --json; empty otherwise.
using TAnswers = std::map<std::uint16_t, TFrameView>;

// One value: the address, a tab and the value, or with --json its object.
void PrintValue(TCliSession& session, const TCliOptions& options, const TQRegInfo& tab,
                std::uint16_t address, const std::string& value, const TAnswers& answers) {
  const std::string text = AddressText(options, tab, address);
  if (!options.Json) {
    session.Output().Result(text + "\t" + value);
    return;
  }
  const auto answer = answers.find(address);
  session.Output().Result(JsonValue(text, value,
                                    answer == answers.end() ? nullptr : &answer->second,
                                    session.Form().Traffic().Ring().Origin()));
}

// A value over registers at its first address, once every register of it has come: the range's
// registers from its start, a value to a group of RegistersPerValue, or the whole range as one
// string. A value whose registers run past the range, or did not all come, is not printed.
void PrintWide(TCliSession& session, const TCliOptions& options, const TQRegInfo& tab,
               const TRegArray& entries, const TAnswers& answers) {
  std::vector<std::optional<std::uint16_t>> range;
  for (const TRegEntry& entry : entries) {
    const auto offset = static_cast<std::uint16_t>(entry.Addr - tab.StartAddr);
    if (offset >= range.size()) range.resize(offset + 1U);
    range[offset] = entry.Value;
  }
  const std::size_t size =
      IsString(options.Wide.Kind) ? range.size() : RegistersPerValue(options.Wide.Kind);
  for (std::size_t head = 0; size > 0 && head + size <= range.size(); head += size) {
    std::vector<std::uint16_t> registers;
    for (std::size_t i = head; i < head + size && range[i]; ++i)
      registers.push_back(*range[i]);
    if (registers.size() != size) continue;
    PrintValue(session, options, tab, static_cast<std::uint16_t>(tab.StartAddr + head),
               FormatWide(registers, options.Wide), answers);
  }
}

// In the order of the range, whatever order the answers came in.
void PrintEntries(TCliSession& session, const TCliOptions& options, TRegArray entries,
                  std::uint64_t pollSeq) {
  const TQRegInfo* tab = session.Form().Registers().ActiveRecord();
  if (tab == nullptr) return;
  const TAnswers answers = options.Json
                               ? AnswersOfEntries(session.Form().Traffic().Ring(), pollSeq, entries)
                               : TAnswers{};
  const std::uint16_t start = tab->StartAddr;
  std::stable_sort(entries.begin(), entries.end(), [start](const TRegEntry& a, const TRegEntry& b) {
    return static_cast<std::uint16_t>(a.Addr - start) < static_cast<std::uint16_t>(b.Addr - start);
  });
  if (options.Wide.Kind != TWideKind::wkNone) {
    PrintWide(session, options, *tab, entries, answers);
    return;
  }
  for (const TRegEntry& entry : entries)
    PrintValue(session, options, *tab, entry.Addr, FormatValue(entry.Value, tab->ValFormat),
               answers);
}

std::string Summary(std::int32_t polls, std::int64_t exchanges, std::uint64_t elapsedMs) {
  const double seconds = static_cast<double>(elapsedMs) / 1000.0;
  const double rate = seconds > 0 ? static_cast<double>(exchanges) / seconds : 0.0;
  char text[160];
  std::snprintf(text, sizeof text, "%d polls, %lld exchanges, %.3f s, %.1f exchanges/s", polls,
                static_cast<long long>(exchanges), seconds, rate);
  return text;
}

}  // namespace

// The log stopped on a failure: the reason, once.
bool CsvLogStopped(TCliSession& session, const TCliOptions& options, TSheetId sheet) {
  const TCsvLogFile* log = session.Form().Registers().CsvLog(sheet);
  if (log == nullptr || !log->Stopped()) return false;
  const std::string name = log->CurrentName().empty() ? options.Csv.Path : log->CurrentName();
  session.Output().Diagnostic("csv: " + name + ": " + log->Failure().ReasonText());
  return true;
}

int RunRead(TCliSession& session, const TCliOptions& options) {
  SetUpTab(session, options);
  TMainForm& form = session.Form();
  // The Default tab's CSV log: a row as each poll's reads end. Rows on standard output are all
  // that goes there.
  const TSheetId sheet = form.Registers().Tabs().front()->Sheet;
  const bool csv = !options.Csv.Path.empty();
  const bool toStandardOutput = !(csv && options.Csv.Path == "-");
  if (csv) form.Registers().StartCsvLog(sheet, options.Csv);
  TRegisterRecorder& recorder = session.Recorder();
  TRequestTally& tally = session.Tally();
  std::int64_t exchanges = 0;
  const std::uint64_t started = session.NowMs();
  std::uint64_t nextPoll = started;
  for (std::int32_t poll = 0; poll < options.Polls; ++poll) {
    // A poll starts a period after the previous one, or when its answers are in if they came
    // later.
    if (!session.SleepUntil(nextPoll)) {
      session.ReportWaitEnd(TWaitEnd::weLinkLost);
      return ecFailure;
    }
    nextPoll = session.NowMs() + static_cast<std::uint64_t>(options.Period);
    recorder.Received.clear();
    const std::uint64_t pollSeq = NextSeq(form.Traffic().Ring());
    const std::int64_t answersBefore = recorder.Answers;

    // A read to device 0 of a serial line is a broadcast, which brings no values back.
    tally.Start(TReqPurpose::rpRegisters, false);
    form.Registers().SetPeriod(kDuePeriod);
    form.RegistryTickTimer();
    const TWaitEnd end =
        session.WaitForTally(static_cast<std::int64_t>(session.Pending(TReqPurpose::rpRegisters)));

    exchanges += recorder.Answers - answersBefore;
    if (!options.Quiet && toStandardOutput) {
      PrintEntries(session, options, recorder.Received, pollSeq);
      if (options.PollsGiven) session.Output().Result("");
    }
    if (CsvLogStopped(session, options, sheet)) return ecFailure;
    if (const int code = session.Verdict(end); code != ecSuccess) return code;
  }
  if (options.Quiet && toStandardOutput)
    session.Output().Result(Summary(options.Polls, exchanges, session.NowMs() - started));
  return ecSuccess;
}

}  // namespace vorbel::cli
