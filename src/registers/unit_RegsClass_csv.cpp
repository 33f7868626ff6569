// The CSV logs of the register tabs: a row for each poll, written when its reads have ended.
#include "engine/unit_messages.h"
#include "registers/unit_RegsClass.h"

namespace vorbel {

namespace {

// As the grid shows the tab (FillGrid): one item per cell shows no value over registers.
TGridFormats CsvFormats(const TQRegInfo& tab) {
  const bool itemBits = ShowsItemBits(tab);
  return {tab.AddrFormat,   tab.ValFormat, itemBits ? TWideFormat{} : tab.Wide,
          tab.AddrNotation, tab.Func,      itemBits};
}

}  // namespace

void TQRegsClass::StartCsvLog(TSheetId sheet, TCsvLogSettings settings) {
  if (TQRegInfo* tab = FindTab(sheet)) tab->Csv = std::make_unique<TCsvTabLog>(std::move(settings));
}

void TQRegsClass::StopCsvLog(TSheetId sheet) {
  if (TQRegInfo* tab = FindTab(sheet)) tab->Csv.reset();
}

const TCsvLogFile* TQRegsClass::CsvLog(TSheetId sheet) const {
  const TQRegInfo* tab = FindTab(sheet);
  return tab != nullptr && tab->Csv != nullptr ? &tab->Csv->File : nullptr;
}

void TQRegsClass::StartCsvPoll(TQRegInfo& tab) {
  if (tab.Csv->RowDue) WriteCsvRow(tab);
  if (tab.Csv->File.Stopped()) return;
  std::vector<TReadKey> reads = PollReads(tab.Func, tab.StartAddr, tab.Count);
  // The device the reads went to, from the first of them as the queue holds it.
  std::uint8_t device = tab.Csv->Poll.Device;
  for (const TPack& request : FQue.Requests()) {
    if (ReadKeyOf(request) == reads.front() && !request.Addr.empty()) {
      device = request.Addr.front();
      break;
    }
  }
  tab.Csv->Poll = {UnixClockMs(), device, tab.Func, {}};
  tab.Csv->Reads.Start(std::move(reads));
  tab.Csv->RowDue = true;
}

void TQRegsClass::RequestEnded(const TPack& request, TRequestEnd end) {
  const std::optional<TReadKey> read = ReadKeyOf(request);
  if (!read) return;
  const auto response = static_cast<std::int64_t>(FClock.NowMs()) - request.SendTime;
  const std::uint8_t code = end == TRequestEnd::reException ? FQue.LastExceptionCode() : 0;
  for (const auto& tab : FTabs) {
    if (!tab->Reads.AllEnded()) {
      tab->Reads.Take(*read, end, response, code);
      if (tab->Reads.AllEnded()) TakePollEnd(*tab);
    }
    if (!tab->Csv || !tab->Csv->RowDue) continue;
    tab->Csv->Reads.Take(*read, end, response, code);
    if (tab->Csv->Reads.AllEnded()) WriteCsvRow(*tab);
  }
}

void TQRegsClass::WriteCsvRow(TQRegInfo& tab) {
  TCsvTabLog& log = *tab.Csv;
  log.RowDue = false;
  log.Poll.Outcome = log.Reads.Outcome();
  const TGridSnapshot snapshot = CsvSnapshot(CsvFormats(tab), tab.Values, tab.Count);
  const std::string header = CsvHeader(CsvValueColumns(snapshot, tab.StartAddr));
  if (!log.File.Write(header, CsvRow(log.Poll, ValueTexts(snapshot)), log.Poll.UnixMs))
    ReportCsvError(tab);
}

// One box, posted for the reason of ReportFileError. The stopped log writes nothing more, so no
// later poll raises another.
void TQRegsClass::ReportCsvError(TQRegInfo& tab) {
  FDispatcher.Post([this, alive = std::weak_ptr<bool>(FAlive), sheet = tab.Sheet] {
    if (!alive.lock()) return;
    FFields.ShowError(MessageText(msg::FileWriteError));
    if (OnCsvLogStopped && alive.lock() && FindTab(sheet) != nullptr) OnCsvLogStopped(sheet);
  });
}

}  // namespace vorbel
