/*
 * Keeps one record per register tab, polls its registers and shows the answers. The setters and
 * StoreControls write to the active tab's record, and LoadControls goes the other way. On a tick,
 * Poll fills a due tab's grid from the values already held, logs that filling and queues the
 * reads; StoreAnswer and StoreBits put the answers into the records later, to be seen at the next
 * filling. TakePollEnd marks the values stale or fresh. Message boxes let other events run, so a
 * record is looked up again by its sheet after one.
 */
#include "registers/unit_RegsClass.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/unit_messages.h"
#include "engine/unit_numbers.h"
#include "registers/register_log.h"
#include "registers/stale_hint.h"
#include "view/format_groups.h"

namespace vorbel {

namespace {

// The radio items of PopupMenu3 and the value-format buttons, by the number of their format.
constexpr int kFuncItems = 4;  // FuncBox: 01h to 04h

bool IsItemFunction(std::uint8_t function) {
  return function == 1 || function == 2;
}

}  // namespace

// A format that is not in the list gets index 0, which WideFormatOfIndex reads back as the
// default, so the two agree on it.
int WideFormatIndex(TWideFormat format) {
  const std::vector<TWideFormat>& all = AllWideFormats();
  const auto found = std::find(all.begin(), all.end(), format);
  return found == all.end() ? 0 : static_cast<int>(found - all.begin());
}

// Index 0, a negative one and one past the end all give the default format.
TWideFormat WideFormatOfIndex(int index) {
  const std::vector<TWideFormat>& all = AllWideFormats();
  return index > 0 && static_cast<std::size_t>(index) < all.size()
             ? all[static_cast<std::size_t>(index)]
             : TWideFormat{};
}

// Checked before the cast, so that a negative or unknown index cannot become an invalid enum
// value.
TAddrNotation AddrNotationOfIndex(int index) {
  return index == 1 || index == 2 ? static_cast<TAddrNotation>(index) : TAddrNotation::anPlain;
}

// The flag alone is not enough: it stays in the record while the function is 3 or 4 and takes
// effect again with 1 or 2.
bool ShowsItemBits(const TQRegInfo& tab) {
  return tab.ItemBits && IsItemFunction(tab.Func);
}

TQRegsClass::TQRegsClass(IMainView& fields, IRegisterTabsView& tabs, TQue& que, const IClock& clock,
                         IDispatcher& dispatcher)
    : FFields(fields), FView(tabs), FQue(que), FClock(clock), FDispatcher(dispatcher) {
  auto tab = std::make_unique<TQRegInfo>();
  tab->Sheet = FView.DesignedSheet();
  // Added before StoreControls, which finds its record through the active page. This first record
  // stays at position 0, by which RemoveTab and Retitle know the Default tab.
  FTabs.push_back(std::move(tab));
  StoreControls();
}

int TQRegsClass::IndexOfSheet(TSheetId sheet) const {
  for (std::size_t i = 0; i < FTabs.size(); ++i) {
    if (FTabs[i]->Sheet == sheet) return static_cast<int>(i);
  }
  return -1;
}

TQRegInfo* TQRegsClass::FindTab(TSheetId sheet) const {
  const int index = IndexOfSheet(sheet);
  return index < 0 ? nullptr : FTabs[static_cast<std::size_t>(index)].get();
}

TQRegInfo* TQRegsClass::ActiveRecord() const {
  const std::optional<TSheetId> sheet = FView.ActivePage();
  return sheet ? FindTab(*sheet) : nullptr;
}

void TQRegsClass::AddTab() {
  auto tab = std::make_unique<TQRegInfo>();
  tab->Sheet = FView.CreatePage();
  FView.SetFileEditText(tab->Sheet, kDefaultLogFileName);
  // Not a tab switch: the tab left was stored as its fields changed.
  FView.SetActivePage(tab->Sheet);
  Retitle(*tab);
  // LoadControls looks the new record up in the list, so it must be there by now.
  FTabs.push_back(std::move(tab));
  LoadControls();
}

void TQRegsClass::RemoveTab(std::optional<TSheetId> sheet) {
  if (!sheet) return;
  const int index = IndexOfSheet(*sheet);
  if (index <= 0) return;  // no record, or the Default tab
  const auto position = static_cast<std::size_t>(index);
  // Asked before the page is destroyed, as afterwards the view can no longer tell.
  const bool wasActive = FView.ActivePage() == sheet;
  // The right neighbour, or the Default tab when the last is removed: of three tabs, removing
  // position 1 activates position 2, and removing position 2 activates position 0. The sheet is
  // taken before the erase shifts the positions.
  const TSheetId next = FTabs[position + 1 < FTabs.size() ? position + 1 : 0]->Sheet;
  FTabs.erase(FTabs.begin() + index);
  FView.DestroyPage(*sheet);
  if (wasActive) FView.SetActivePage(next);
  LoadControls();
}

void TQRegsClass::LoadControls() {
  const TQRegInfo* tab = ActiveRecord();
  if (tab == nullptr) return;
  // The fields' change handlers run as the texts are set and store them back into the record,
  // so everything is read from it first.
  const std::uint16_t start = tab->StartAddr;
  const std::uint16_t count = tab->Count;
  const std::uint8_t function = tab->Func;
  const auto addrFormat = static_cast<std::int32_t>(tab->AddrFormat);
  const auto valFormat = static_cast<std::int32_t>(tab->ValFormat);
  const std::int32_t period = tab->Period;
  FFields.SetText(TControl::AddrEdit, FormatWord(start, FFields.Base(TControl::AddrEdit)));
  FFields.SetText(TControl::CntEdit, FormatWord(count, FFields.Base(TControl::CntEdit)));
  // Box entries count from 0 and functions from 1.
  FFields.SetItemIndex(TControl::FuncBox, function - 1);
  CheckOneOf(FFields, kAddrFormatItems, addrFormat);
  CheckOneOf(FFields, kValueFormatItems, valFormat);
  CheckOneOf(FFields, kValueFormatButtons, valFormat);
  const TWideFormat wide = tab->Wide;
  const TAddrNotation notation = tab->AddrNotation;
  const bool itemBits = tab->ItemBits;
  FFields.SetItemIndex(TControl::WideFormatBox, WideFormatIndex(wide));
  FFields.SetItemIndex(TControl::AddrNoteBox, static_cast<int>(notation));
  FFields.SetChecked(TControl::ItemBitsBox, itemBits);
  FFields.SetText(TControl::Edit1, std::to_string(period));
  ShowItemWrites();
}

void TQRegsClass::ShowItemWrites() {
  const TQRegInfo* tab = ActiveRecord();
  // The answer depends on both the function and the item flag, so a change of either can alter the
  // item's visibility.
  FFields.SetVisible(TControl::WriteCoilsItem, tab != nullptr && ShowsItemBits(*tab));
}

void TQRegsClass::StoreControls() {
  TQRegInfo* tab = ActiveRecord();
  if (tab == nullptr) return;
  // With no item checked the record keeps its format; the same holds for the value format below.
  if (const auto number = CheckedOneOf(FFields, kAddrFormatItems)) {
    tab->AddrFormat = static_cast<TNumBase>(*number);
  }
  if (const auto number = CheckedOneOf(FFields, kValueFormatItems)) {
    tab->ValFormat = static_cast<TValFormat>(*number);
  }
  tab->StartAddr = static_cast<std::uint16_t>(
      TextToInt(FFields.Text(TControl::AddrEdit), FFields.Base(TControl::AddrEdit)));
  tab->Count = static_cast<std::uint16_t>(
      TextToInt(FFields.Text(TControl::CntEdit), FFields.Base(TControl::CntEdit)));
  // The settings restore the start and count before their bases: the caption is made again in
  // the bases the numbers were just read in.
  if (tab->Retitled) Retitle(*tab);
  const int item = FFields.ItemIndex(TControl::FuncBox);
  // An index outside the four entries leaves the function as it was.
  if (item >= 0 && item < kFuncItems) tab->Func = static_cast<std::uint8_t>(item + 1);
  tab->Wide = WideFormatOfIndex(FFields.ItemIndex(TControl::WideFormatBox));
  tab->AddrNotation = AddrNotationOfIndex(FFields.ItemIndex(TControl::AddrNoteBox));
  tab->ItemBits = FFields.Checked(TControl::ItemBitsBox);
  // No floor here: a period of 0 or less is stored and stops the tab's polling.
  if (const auto period = ReadInt(FFields.Text(TControl::Edit1))) tab->Period = *period;
}

void TQRegsClass::Poll() {
  const std::uint64_t now = FClock.NowMs();
  for (std::size_t i = 0; i < FTabs.size(); ++i) {
    TQRegInfo& tab = *FTabs[i];
    if (tab.Period <= 0) continue;
    // Slots are counted on the clock, not from the last poll: with a period of 1000, a time of
    // 12345 is slot 12 and the next poll is due at 13000, only 655 ms later. Tabs of the same
    // period thus poll on the same tick, and slots missed in between are not made up.
    const auto slot = static_cast<std::int64_t>(now / static_cast<std::uint32_t>(tab.Period));
    if (slot <= tab.LastSlot || tab.Count == 0) continue;
    // Marked before the filling, so a slot is used up even when the grid turns out too low.
    tab.LastSlot = slot;
    const bool logging = FView.SaveBoxChecked(tab.Sheet);
    // A grid too low for one row ends the step: the tabs after it are looked at on the next tick.
    if (!FillGrid(tab)) return;
    // Logs the snapshot FillGrid has just made, that is, the answers that came before this poll;
    // the reads queued below reach the log at the next one.
    if (logging) WriteLogLine(tab);
    // Both arrays follow the count before the new answers arrive, as StoreAnswer and StoreBits
    // drop what lies past their end. The entries that still fit are kept.
    tab.Values.resize(tab.Count);
    tab.Answered.resize(tab.Count, false);
    QueueReads(tab);
    tab.Reads.Start(PollReads(tab.Func, tab.StartAddr, tab.Count));
    if (tab.Csv) StartCsvPoll(tab);
  }
}

bool TQRegsClass::FillGrid(TQRegInfo& tab) {
  const bool itemBits = ShowsItemBits(tab);
  // One item per cell shows neither the designed words nor a value over registers.
  const TWideFormat wide = itemBits ? TWideFormat{} : tab.Wide;
  // An item tab is laid out as hex, whatever value format its record holds.
  const TGridLayout layout = LayOutGrid(
      FView.GridClientHeight(tab.Sheet), FView.GridDefaultRowHeight(tab.Sheet), tab.Count,
      tab.AddrFormat, itemBits ? TValFormat::vfHex : tab.ValFormat, wide.Kind);
  FView.SetGridColumnWidth(tab.Sheet, layout.ColumnWidth);
  // Nothing is shown and the old snapshot stays; Poll takes this as its sign to stop.
  if (layout.Rows == 0) return false;
  // The start of what the grid shows, kept apart from StartAddr, which the operator may edit
  // before the next filling. ShowEcho needs the former.
  if (tab.Count != 0) tab.GridStartAddr = tab.StartAddr;
  const TGridFormats formats{tab.AddrFormat,   tab.ValFormat, wide,
                             tab.AddrNotation, tab.Func,      itemBits};
  TGridSnapshot snapshot = TakeSnapshot(layout, formats, tab.Values, tab.Count);
  // The count may have changed since the flags were last sized: the common part is copied, and the
  // rest counts as not answered.
  snapshot.Answered.assign(
      tab.Answered.begin(),
      tab.Answered.begin() +
          static_cast<std::ptrdiff_t>(std::min(tab.Answered.size(), snapshot.Values.size())));
  snapshot.Answered.resize(snapshot.Values.size(), false);
  snapshot.Stale = !tab.StaleHint.empty();
  // The snapshot is constant and shared, so the view can go on drawing from it while later answers
  // change the tab's values.
  tab.Shown = std::make_shared<const TGridSnapshot>(std::move(snapshot));
  FView.ShowGrid(tab.Sheet, tab.Shown);
  return true;
}

void TQRegsClass::QueueReads(const TQRegInfo& tab) {
  std::uint16_t address = tab.StartAddr;
  std::uint16_t remaining = tab.Count;
  // Strictly greater, so a count that is an exact multiple of the limit ends with a full read
  // below and not with an empty one. Poll has already turned away a count of 0.
  while (remaining > kMaxReadCount) {
    FQue.EnqueueRead(address, kMaxReadCount, tab.Func);
    address = static_cast<std::uint16_t>(address + kMaxReadCount);  // wraps past FFFFh
    remaining = static_cast<std::uint16_t>(remaining - kMaxReadCount);
  }
  FQue.EnqueueRead(address, remaining, tab.Func);
}

void TQRegsClass::TakePollEnd(TQRegInfo& tab) {
  std::string hint = StaleHint(tab.Reads);
  // The same reason again, or still none, costs no new filling.
  if (hint == tab.StaleHint) return;
  tab.StaleHint = std::move(hint);
  FView.SetPageHint(tab.Sheet, tab.StaleHint);
  // Refilled with the values it holds; a tab that never filled its grid waits for its next poll.
  if (tab.Shown) FillGrid(tab);
}

void TQRegsClass::WriteLogLine(TQRegInfo& tab) {
  // Lines that fall due while the error box is open are dropped, not kept for later.
  if (tab.ErrorBoxOpen || !tab.Shown) return;
  if (!AppendLogLine(FView.FileEditText(tab.Sheet), BuildLogLine(*tab.Shown))) {
    ReportFileError(tab);
  }
}

void TQRegsClass::ReportFileError(TQRegInfo& tab) {
  if (tab.ErrorBoxOpen) return;
  // Set at once, not when the box appears, so that further polls in between do not post a second
  // box.
  tab.ErrorBoxOpen = true;
  // Posted because Poll is still walking the tabs, and a box opened there could let one be removed
  // under it. The task carries the sheet's id instead of the record, which may be gone by then,
  // and the weak pointer keeps it from using a destroyed object.
  FDispatcher.Post([this, alive = std::weak_ptr<bool>(FAlive), sheet = tab.Sheet] {
    if (alive.lock()) ShowFileError(sheet);
  });
}

void TQRegsClass::ShowFileError(TSheetId sheet) {
  // SwitchLogging comes here directly, without ReportFileError, so the flag has to be set here as
  // well.
  if (TQRegInfo* tab = FindTab(sheet)) tab->ErrorBoxOpen = true;
  FFields.ShowError(MessageText(msg::FileWriteError));
  // The box let the window's events run: the tab may be gone.
  TQRegInfo* tab = FindTab(sheet);
  if (tab == nullptr) return;
  tab->ErrorBoxOpen = false;
  // Logging ends with the error, and the name can be edited again for another try.
  FView.SetSaveBoxChecked(sheet, false);
  FView.SetFileEditEnabled(sheet, true);
}

// Only into the tabs that read with the answer's function: coils, inputs, holding and input
// registers at the same addresses are different things, and a tab of one must not show another.
void TQRegsClass::StoreAnswer(const TRegArray& values, std::uint8_t function) {
  // The trends get each answer, whether or not a tab covers its registers.
  if (Trends != nullptr) Trends->TakeAnswer(values, function, UnixClockMs());
  for (const auto& tab : FTabs) {
    // Tabs of one item per cell are left to StoreBits, since their entries hold one bit and not a
    // word.
    if (tab->Func != function || ShowsItemBits(*tab)) continue;
    for (const TRegEntry& entry : values) {
      const std::int32_t d = static_cast<std::int32_t>(entry.Addr) - tab->StartAddr;
      // The size is checked besides the count: after the operator raises the count, the array
      // stays short until the next poll resizes it. A start moved meanwhile makes d negative or
      // too large for registers the tab no longer covers.
      if (d >= 0 && d < tab->Count && static_cast<std::size_t>(d) < tab->Values.size()) {
        tab->Values[static_cast<std::size_t>(d)] = entry;
        tab->Answered[static_cast<std::size_t>(d)] = true;
      }
    }
  }
}

void TQRegsClass::StoreBits(std::uint16_t start, const std::vector<bool>& bits,
                            std::uint8_t function) {
  if (Trends != nullptr) Trends->TakeBits(start, bits, function, UnixClockMs());
  for (const auto& tab : FTabs) {
    if (tab->Func != function || !ShowsItemBits(*tab)) continue;
    for (std::size_t i = 0; i < bits.size(); ++i) {
      // Wraps past FFFFh, as the read addresses do.
      const auto address = static_cast<std::uint16_t>(start + i);
      const std::int32_t d = static_cast<std::int32_t>(address) - tab->StartAddr;
      if (d >= 0 && d < tab->Count && static_cast<std::size_t>(d) < tab->Values.size()) {
        tab->Values[static_cast<std::size_t>(d)] = {address, static_cast<std::uint16_t>(bits[i])};
        tab->Answered[static_cast<std::size_t>(d)] = true;
      }
    }
  }
}

void TQRegsClass::ShowEcho(std::uint16_t address, bool matched) {
  const TQRegInfo* tab = ActiveRecord();
  // Without a tab, or before its first filling, the flash is started with no rows. Otherwise it
  // gets the start and rows of what is on the screen.
  const std::int32_t gridStart = tab != nullptr ? tab->GridStartAddr : -1;
  const std::int32_t gridRows = tab != nullptr && tab->Shown ? tab->Shown->Layout.Rows : 0;
  FFlash.Start(address, matched, gridStart, gridRows);
}

void TQRegsClass::BlinkStep() {
  // No repaint when the flash reports nothing to redraw.
  if (!FFlash.Blink()) return;
  if (const auto sheet = FView.ActivePage()) FView.RepaintGrid(*sheet);
}

void TQRegsClass::Retitle(TQRegInfo& tab) {
  std::string caption = FormatWord(tab.StartAddr, FFields.Base(TControl::AddrEdit)) + "#" +
                        FormatWord(tab.Count, FFields.Base(TControl::CntEdit));
  // AddTab calls this before its record is in the list, so a new tab is not taken for the first
  // one.
  if (!FTabs.empty() && &tab == FTabs.front().get()) caption = "Default " + caption;
  FView.SetCaption(tab.Sheet, caption);
  // From now on StoreControls renews the caption too; until then it leaves the tab's caption
  // alone.
  tab.Retitled = true;
}

void TQRegsClass::SetStartText(const std::string& text) {
  TQRegInfo* tab = ActiveRecord();
  if (tab == nullptr) return;
  tab->StartAddr = static_cast<std::uint16_t>(TextToInt(text, FFields.Base(TControl::AddrEdit)));
  // Only the record and the caption change here; the grid shows the new start from its next
  // filling.
  Retitle(*tab);
}

void TQRegsClass::SetCountText(const std::string& text) {
  TQRegInfo* tab = ActiveRecord();
  if (tab == nullptr) return;
  tab->Count = static_cast<std::uint16_t>(TextToInt(text, FFields.Base(TControl::CntEdit)));
  Retitle(*tab);
}

void TQRegsClass::SetFunc(std::uint8_t function) {
  if (TQRegInfo* tab = ActiveRecord()) tab->Func = function;
}

void TQRegsClass::SetPeriod(std::int32_t milliseconds) {
  if (TQRegInfo* tab = ActiveRecord()) {
    tab->Period = milliseconds;
    // Slots of the old period cannot be compared with those of the new: at time 100000 a period of
    // 10 is at slot 10000 and one of 1000 at slot 100, so without the reset the tab would wait for
    // slot 10001.
    tab->LastSlot = 0;
  }
}

void TQRegsClass::SetAddrFormat(TNumBase format) {
  if (TQRegInfo* tab = ActiveRecord()) tab->AddrFormat = format;
}

void TQRegsClass::SetValFormat(TValFormat format) {
  if (TQRegInfo* tab = ActiveRecord()) tab->ValFormat = format;
}

void TQRegsClass::SetWideFormat(TWideFormat format) {
  if (TQRegInfo* tab = ActiveRecord()) tab->Wide = format;
}

void TQRegsClass::SetAddrNotation(TAddrNotation notation) {
  if (TQRegInfo* tab = ActiveRecord()) tab->AddrNotation = notation;
}

// The entries held 16 items each or one: what they held means nothing in the other view.
void TQRegsClass::SetItemBits(bool on) {
  TQRegInfo* tab = ActiveRecord();
  // Setting the same state again must not wipe the values.
  if (tab == nullptr || tab->ItemBits == on) return;
  tab->ItemBits = on;
  tab->Values.assign(tab->Values.size(), TRegEntry{});
  tab->Answered.assign(tab->Answered.size(), false);
}

void TQRegsClass::RefreshGrid() {
  // Redraws from the values held, in the formats now set; no read is queued.
  if (TQRegInfo* tab = ActiveRecord()) FillGrid(*tab);
}

std::uint16_t TQRegsClass::GetStartAddr() const {
  const TQRegInfo* tab = ActiveRecord();
  return tab != nullptr ? tab->StartAddr : 0;
}

TValFormat TQRegsClass::GetValFormat() const {
  const TQRegInfo* tab = ActiveRecord();
  return tab != nullptr ? tab->ValFormat : TValFormat::vfHex;
}

std::optional<TSheetId> TQRegsClass::GetFileEdit() const {
  const TQRegInfo* tab = ActiveRecord();
  if (tab == nullptr) return std::nullopt;
  // The file name field is identified by its page, as the view's calls for it take the sheet.
  return tab->Sheet;
}

void TQRegsClass::ClearValues() {
  if (TQRegInfo* tab = ActiveRecord()) {
    // The addresses and the answered flags stay, and the grid shows the zeros at its next filling.
    for (TRegEntry& entry : tab->Values)
      entry.Value = 0;
  }
}

void TQRegsClass::SwitchLogging() {
  const TQRegInfo* tab = ActiveRecord();
  if (tab == nullptr) return;
  const TSheetId sheet = tab->Sheet;
  const bool on = FView.SaveBoxChecked(sheet);
  // The name is locked while logging is on, since WriteLogLine reads it from the field for each
  // line.
  FView.SetFileEditEnabled(sheet, !on);
  if (!on) return;
  const std::string name = FView.FileEditText(sheet);
  // A refusal leaves the box checked and the file as it is, so later polls add their lines to it;
  // consent empties it below. A name not yet in use is not asked about.
  if (LogFileExists(name) &&
      !FFields.Ask(MessageText(msg::FileExistsHead) + name + MessageText(msg::FileExistsTail))) {
    return;
  }
  // The question box ran further ticks meanwhile; the record is found again after it.
  if (TQRegInfo* asked = FindTab(sheet)) {
    for (TRegEntry& entry : asked->Values)
      entry.Value = 0;
  }
  // Created now, so that a bad name shows at once and not at the first poll; on failure the box is
  // unchecked again.
  if (!CreateEmptyLog(name)) ShowFileError(sheet);
}

}  // namespace vorbel
