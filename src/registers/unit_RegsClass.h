// The register monitor: one record per register tab with its range, read function, period and
// display formats; the poll that refreshes due tabs, writes their log lines and queues their
// reads; the storing of read answers; and the write-echo flash.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/dispatcher.h"
#include "engine/que_ports.h"
#include "engine/unit_que.h"
#include "engine/unit_types.h"
#include "registers/csv_tab_log.h"
#include "registers/echo_flash.h"
#include "registers/register_grid.h"
#include "registers/register_view.h"
#include "registers/trend_series.h"
#include "view/main_view.h"

namespace vorbel {

struct TQRegInfo {
  std::uint16_t StartAddr = 0;
  std::uint16_t Count = 10;  // 0: the tab is not polled
  std::uint8_t Func = 3;     // read function 01h to 04h
  // Entry i holds the pair last received for StartAddr + i; sized to Count at every poll, with
  // address 0 and value 0 for entries never received.
  TRegArray Values;
  // Beside Values: whether a read has answered the entry. The grid leaves an entry that none has
  // answered blank, where "0000" would pass for the device's value; the log line writes its 0.
  std::vector<bool> Answered;
  // The caption names the range (Retitle) rather than the designed "Default".
  bool Retitled = false;
  TNumBase AddrFormat = TNumBase::nbHex;
  TValFormat ValFormat = TValFormat::vfHex;
  // Beyond the designed formats, which stay as they were chosen: a value over registers in
  // place of ValFormat (wkNone: the designed formats), the address notation, and for a tab of
  // coils or inputs one item per cell with one Values entry per item (address, 0 or 1) in place
  // of the designed 16 items per entry.
  TWideFormat Wide;
  TAddrNotation AddrNotation = TAddrNotation::anPlain;
  bool ItemBits = false;
  // The tab page; its grid and log widgets are reached through it.
  TSheetId Sheet = 0;
  std::int64_t LastSlot = 0;  // poll slot (milliseconds div Period) of the last poll
  std::int32_t Period = 300;  // milliseconds; 0 or less: never polled

  // What the grid shows since its last filling (nothing before the first), and the start address
  // stored in it at its last layout with a count (-1 before).
  std::shared_ptr<const TGridSnapshot> Shown;
  std::int32_t GridStartAddr = -1;
  // A log file error box of this tab is waiting to be shown or open: no second one is posted,
  // and the tab's polls write no line meanwhile.
  bool ErrorBoxOpen = false;
  // The CSV log beside the designed one, while it runs.
  std::unique_ptr<TCsvTabLog> Csv;
  // The reads of the latest poll, and why the values are stale since a poll whose reads all
  // ended failed ("" while fresh): kept until a poll is answered in full.
  TPollReads Reads;
  std::string StaleHint;
};

// The items of WideFormatBox and AddrNoteBox: a format's place in AllWideFormats (0 for one
// that is not there), and back; an index outside the list is the designed formats or notation.
int WideFormatIndex(TWideFormat format);
TWideFormat WideFormatOfIndex(int index);
TAddrNotation AddrNotationOfIndex(int index);
// Whether the tab shows one coil or input per cell: asked for, and reading with 01h or 02h.
bool ShowsItemBits(const TQRegInfo& tab);

class TQRegsClass final : public IRegisterMonitor, public IRequestObserver {
 public:
  // Creates the Default tab's record on the designed page and stores the page's fields into it;
  // the designed page must be the active one. The log file error boxes of the polls are posted
  // through the dispatcher.
  TQRegsClass(IMainView& fields, IRegisterTabsView& tabs, TQue& que, const IClock& clock,
              IDispatcher& dispatcher);
  TQRegsClass(const TQRegsClass&) = delete;
  TQRegsClass& operator=(const TQRegsClass&) = delete;

  // The records in the order of their tabs; the first is the Default tab's.
  const std::vector<std::unique_ptr<TQRegInfo>>& Tabs() const { return FTabs; }
  int IndexOfSheet(TSheetId sheet) const;

  void AddTab();
  void RemoveTab(std::optional<TSheetId> sheet);
  void LoadControls();
  void StoreControls();

  // The periodic step over all tabs.
  void Poll();
  // Milliseconds until Poll finds a tab due at the earliest (0: one is due now), by the same rule:
  // a tab with a period and a count is due once the clock has entered a later slot than that of
  // its last poll. Nothing when no tab is polled.
  std::optional<std::int64_t> MsUntilPoll() const;
  void StoreAnswer(const TRegArray& values, std::uint8_t function) override;
  // Only into the tabs of that function that show one item per cell.
  void StoreBits(std::uint16_t start, const std::vector<bool>& bits,
                 std::uint8_t function) override;
  void ShowEcho(std::uint16_t address, bool matched) override;
  // The flash's share of the 300 ms blink timer: one step, and a repaint of the active grid.
  void BlinkStep();
  const TEchoFlash& Flash() const { return FFlash; }

  // Operations on the active tab; without one they do nothing.
  void SetStartText(const std::string& text);
  void SetCountText(const std::string& text);
  void SetFunc(std::uint8_t function);
  void SetPeriod(std::int32_t milliseconds);
  void SetAddrFormat(TNumBase format);
  void SetValFormat(TValFormat format);
  void SetWideFormat(TWideFormat format);
  void SetAddrNotation(TAddrNotation notation);
  void SetItemBits(bool on);
  // WriteCoilsItem is shown while the active tab shows one coil or input per cell.
  void ShowItemWrites();
  void RefreshGrid();
  std::uint16_t GetStartAddr() const;
  TValFormat GetValFormat() const;
  std::optional<TSheetId> GetFileEdit() const;
  void ClearValues();
  // The active tab's log check box was clicked: logging on (after the overwrite question, with
  // an emptied file) or off. A file that cannot be emptied is reported, and logging is off again.
  void SwitchLogging();

  // The tab's CSV log: one row per poll once its reads have ended (csv_tab_log.h). A file that
  // cannot be written stops the log with one error box; the rows written before stay.
  void StartCsvLog(TSheetId sheet, TCsvLogSettings settings);
  void StopCsvLog(TSheetId sheet);
  // The tab's CSV log, stopped or running; nothing when none was started.
  const TCsvLogFile* CsvLog(TSheetId sheet) const;
  // The end of a read completes the row of the polls that wait for it.
  void RequestEnded(const TPack& request, TRequestEnd end) override;
  // Milliseconds since 1970 in UTC, the time of the CSV rows; the system's clock unless replaced.
  std::function<std::int64_t()> UnixClockMs = SystemUnixMs;
  // The trend's series take every read answer as it is stored; none without a trend.
  TTrendSet* Trends = nullptr;
  // Told when a tab's CSV log has stopped on a failure, after its box was closed.
  std::function<void(TSheetId)> OnCsvLogStopped;

  // The record of the active page; nothing when no page is active or the page has no record.
  TQRegInfo* ActiveRecord() const;

 private:
  TQRegInfo* FindTab(TSheetId sheet) const;
  void Retitle(TQRegInfo& tab);
  // Layout and filling; false when the grid holds no complete row and nothing but the column
  // width changed.
  bool FillGrid(TQRegInfo& tab);
  void QueueReads(const TQRegInfo& tab);
  // Appends the line of the tab's last filling to its log file.
  void WriteLogLine(TQRegInfo& tab);
  // A poll's log failure: the error box is posted, so that it opens after the poll step has
  // returned. A box that opened inside the step would hold up RegistryTick, whose handler does
  // not run again until the box is closed, and with it the polls and logs of every tab.
  void ReportFileError(TQRegInfo& tab);
  // Shows the error box; once it is closed the tab's logging is off (its check box unchecked,
  // its file name field enabled), so that an unusable file is reported once, not at each poll.
  void ShowFileError(TSheetId sheet);

  // The tab's poll ended: its grid and tab tell a change between fresh and stale at once.
  void TakePollEnd(TQRegInfo& tab);
  void StartCsvPoll(TQRegInfo& tab);
  void WriteCsvRow(TQRegInfo& tab);
  void ReportCsvError(TQRegInfo& tab);

  IMainView& FFields;
  IRegisterTabsView& FView;
  TQue& FQue;
  const IClock& FClock;
  IDispatcher& FDispatcher;
  std::vector<std::unique_ptr<TQRegInfo>> FTabs;
  TEchoFlash FFlash;
  // Posted boxes check that the monitor still exists.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace vorbel
