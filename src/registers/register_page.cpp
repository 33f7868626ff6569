/*
 * Carries out the operator's actions on the register tabs and the timer's poll tick. Setting
 * handlers read a control through FFields, hand the value to FRegs and redraw the grid where its
 * texts change. Writes start from the snapshot the grid shows, ask through FForm where a value is
 * to be typed, and end as requests on FQue without waiting here for a reply. A double-click relies
 * on the pointer position that RegistryGridMouseMove stored before it, and then picks the mapped,
 * item, wide or plain 16-bit route.
 */
#include "registers/register_page.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/unit_messages.h"
#include "engine/unit_numbers.h"
#include "registers/grid_copy.h"
#include "view/format_groups.h"

namespace vorbel {

namespace {
// In milliseconds.
constexpr std::int32_t kMinPeriod = 10;
constexpr int kFuncItems = 4;

}  // namespace

TRegisterPage::TRegisterPage(TQRegsClass& regs, IMainView& fields, IRegisterTabsView& tabs,
                             ISetRegForm& form, TQue& que, const IQueWindow& window)
    : FRegs(regs), FFields(fields), FTabs(tabs), FForm(form), FQue(que), FWindow(window) {}

void TRegisterPage::AddrEditChange() {
  FRegs.SetStartText(FFields.Text(TControl::AddrEdit));
}

void TRegisterPage::CntEditChange() {
  FRegs.SetCountText(FFields.Text(TControl::CntEdit));
}

void TRegisterPage::FuncBoxChange() {
  const int item = FFields.ItemIndex(TControl::FuncBox);
  // Item 0 is function 1 and item 3 is function 4. An index outside that range, such as -1 for no
  // choice, leaves the function as it was.
  if (item >= 0 && item < kFuncItems) FRegs.SetFunc(static_cast<std::uint8_t>(item + 1));
  FRegs.ShowItemWrites();
}

void TRegisterPage::Edit1Change() {
  if (const auto period = ReadInt(FFields.Text(TControl::Edit1))) {
    // A typed 5, 0 or -1 becomes 10, so this field cannot set the period of zero or less that
    // MsUntilPoll skips. Text that is no number changes nothing.
    FRegs.SetPeriod(*period >= kMinPeriod ? *period : kMinPeriod);
  }
}

// Works as a pair with PageControl2Change: the controls are stored before the switch and loaded
// after it. Loading first would overwrite the settings still to be stored.
void TRegisterPage::PageControl2Changing() {
  FRegs.StoreControls();
}

void TRegisterPage::PageControl2Change() {
  FRegs.LoadControls();
}

void TRegisterPage::N4Click() {
  FRegs.AddTab();
}

void TRegisterPage::N5Click() {
  FRegs.RemoveTab(FTabs.ActivePage());
}

void TRegisterPage::N3Click() {
  const TQRegInfo* tab = FRegs.ActiveRecord();
  if (tab == nullptr) return;
  // Stands in for a tab that has no snapshot yet, so the clipboard is still set.
  const TGridSnapshot empty;
  FTabs.SetClipboardText(
      CopyCells(tab->Shown ? *tab->Shown : empty, FTabs.GridSelection(tab->Sheet)));
}

void TRegisterPage::CopyTableItemClick() {
  const TQRegInfo* tab = FRegs.ActiveRecord();
  if (tab == nullptr) return;
  const TGridSnapshot empty;
  FTabs.SetClipboardText(
      CopyCellsAsTable(tab->Shown ? *tab->Shown : empty, FTabs.GridSelection(tab->Sheet)));
}

void TRegisterPage::Bin2Click(TNumBase format) {
  FRegs.SetAddrFormat(format);
  FRegs.RefreshGrid();
}

void TRegisterPage::Bin3Click(TValFormat format) {
  FRegs.SetValFormat(format);
  // The wide format has to go, because ValueText looks at ValFormat only when no wide kind is set.
  FRegs.SetWideFormat({});
  FRegs.RefreshGrid();
  // The choice came from one set of controls, so the other set is brought in line here;
  // SpeedButton7Click does the same in the other direction.
  CheckOneOf(FFields, kValueFormatButtons, static_cast<std::int32_t>(format));
  FFields.SetItemIndex(TControl::WideFormatBox, 0);
}

void TRegisterPage::SpeedButton7Click(TValFormat format) {
  FRegs.SetValFormat(format);
  FRegs.SetWideFormat({});
  FRegs.RefreshGrid();
  CheckOneOf(FFields, kValueFormatItems, static_cast<std::int32_t>(format));
  FFields.SetItemIndex(TControl::WideFormatBox, 0);
}

void TRegisterPage::WideFormatBoxChange() {
  const TQRegInfo* tab = FRegs.ActiveRecord();
  const TWideFormat format = WideFormatOfIndex(FFields.ItemIndex(TControl::WideFormatBox));
  // Choosing the format already in force ends here, without a redraw.
  if (tab == nullptr || tab->Wide == format) return;
  FRegs.SetWideFormat(format);
  FRegs.RefreshGrid();
}

void TRegisterPage::AddrNoteBoxChange() {
  const TQRegInfo* tab = FRegs.ActiveRecord();
  const TAddrNotation notation = AddrNotationOfIndex(FFields.ItemIndex(TControl::AddrNoteBox));
  if (tab == nullptr || tab->AddrNotation == notation) return;
  FRegs.SetAddrNotation(notation);
  FRegs.RefreshGrid();
}

void TRegisterPage::ItemBitsBoxClick() {
  const TQRegInfo* tab = FRegs.ActiveRecord();
  const bool on = FFields.Checked(TControl::ItemBitsBox);
  if (tab == nullptr || tab->ItemBits == on) return;
  FRegs.SetItemBits(on);
  FRegs.RefreshGrid();
  FRegs.ShowItemWrites();
}

void TRegisterPage::WriteCoilsItemClick() {
  const TQRegInfo* tab = FRegs.ActiveRecord();
  // Goes by the item flag of the snapshot, not of the tab, since the bits are taken from the cells
  // on show.
  if (tab == nullptr || !tab->Shown || !tab->Shown->ItemBits) return;
  // A copy: polls run while the dialog is open and replace the tab's snapshot.
  const std::shared_ptr<const TGridSnapshot> shown = tab->Shown;
  const TGridRect selected = FTabs.GridSelection(tab->Sheet);
  // A corner in the empty pairs that fill a wide window counts as in the layout's last pair.
  const auto itemAt = [&](int column, int row) {
    // With 10 rows and 2 pairs, a corner at column 7, row 4 moves to column 3, then to the address
    // column 2, and gives item 14.
    column = std::min(column, shown->Layout.ColumnCount() - 1);
    return RegisterIndexOfCell(shown->Layout, column - column % 2, row);
  };
  // The selection is taken as one run from its top left to its bottom right item, because a coil
  // write covers consecutive addresses. With 10 rows, pair 0 row 8 to pair 1 row 1 means items 8
  // to 11, and a taller block also takes in the items between its columns. A corner outside the
  // layout gives -1, which becomes 0 for the first item but leaves the run empty for the last.
  const int first = std::max(itemAt(selected.Left, selected.Top), 0);
  const int last =
      std::min(itemAt(selected.Right, selected.Bottom), static_cast<int>(shown->Values.size()) - 1);
  if (last < first) return;
  std::string bits;
  for (int item = first; item <= last; ++item)
    bits += shown->Values[static_cast<std::size_t>(item)].Value != 0 ? '1' : '0';
  FForm.SetValueCheck([](const std::string& text, TNumBase) { return RefuseCoilStates(text); });
  const auto address = static_cast<std::uint16_t>(tab->StartAddr + first);
  const TSetRegResult result =
      FForm.Execute(FormatWord(address, TNumBase::nbHex) + "=", bits, TNumBase::nbBin);
  if (!result.Ok) return;
  // The same check as the form was given, repeated so that the request does not depend on the form
  // having applied it.
  if (const auto refused = RefuseCoilStates(result.ValueText)) {
    FFields.ShowMessage(*refused);
    return;
  }
  // The number of coils written follows the returned text, not the selection.
  std::vector<bool> coils;
  for (const char c : result.ValueText)
    coils.push_back(c == '1');
  std::optional<TBytes> pdu = WriteCoilsRequest(address, coils);
  if (!pdu) return;
  FQue.Enqueue(std::move(*pdu), FWindow.DeviceAddr(), 0, TReqPurpose::rpRegisters);
}

// Kept for RegistryGridDblClick, whose call carries no position.
void TRegisterPage::RegistryGridMouseMove(int x, int y) {
  FPointerX = x;
  FPointerY = y;
}

void TRegisterPage::RegistryGridDblClick(TSheetId grid) {
  const std::optional<TGridCell> cell = FTabs.CellAt(grid, FPointerX, FPointerY);
  const int index = FRegs.IndexOfSheet(grid);
  if (!cell || index < 0) return;
  // A copy: polls run while the dialog is open and replace the tab's snapshot.
  const std::shared_ptr<const TGridSnapshot> shown =
      FRegs.Tabs()[static_cast<std::size_t>(index)]->Shown;
  if (!shown) return;
  const int pair = cell->Column / 2;
  const int row = cell->Row;
  // The address cell is empty exactly when the register has no entry or no read has answered it,
  // so there is nothing to start a write from.
  if (CellText(*shown, 2 * pair, row).empty()) return;
  const TQRegInfo& tab = *FRegs.Tabs()[static_cast<std::size_t>(index)];
  const int item = row + shown->Layout.Rows * pair;
  if (MapWrite) {
    const auto address = static_cast<std::uint16_t>(tab.StartAddr + item);
    // The map is asked before the other routes, so a read-only register is refused whatever the
    // display format. A writable mapping that does not suit the tab falls through to them.
    if (const std::optional<TMappedWrite> mapped = MapWrite(tab.Func, address, shown->Values)) {
      if (mapped->ReadOnly) {
        FFields.ShowMessage(MessageText(msg::RegisterReadOnly));
        return;
      }
      // A tab of 16 coils to an entry holds no register of the map's.
      if (!shown->ItemBits && tab.Func >= 3) {
        WriteMappedValue(*mapped);
        return;
      }
    }
  }
  // Items come before wide formats, the order in which ValueText chooses the text on show.
  if (shown->ItemBits) {
    ToggleItem(tab, *shown, item);
    return;
  }
  if (shown->Wide.Kind != TWideKind::wkNone) {
    WriteWideValue(tab, *shown, item);
    return;
  }
  FForm.SetValueCheck(Refuse16BitValue);
  // The active tab's start address as it is now, which may be newer than the grid's cells.
  const auto address =
      static_cast<std::uint16_t>(FRegs.GetStartAddr() + row + shown->Layout.Rows * pair);
  const TSetRegResult result =
      FForm.Execute(FormatWord(address, TNumBase::nbHex) + "=", CellText(*shown, 2 * pair + 1, row),
                    ValFormatBase(FRegs.GetValFormat()));
  if (!result.Ok) return;
  // Read in the base the form returns, which need not be the one it was opened with.
  const std::optional<std::uint16_t> value = ReadWriteValue(result.ValueText, result.Base);
  if (!value) return;
  std::optional<TBytes> pdu = WriteRequest(result.FuncIndex, address, *value);
  if (!pdu) return;
  FQue.Enqueue(std::move(*pdu), FWindow.DeviceAddr(), *value, TReqPurpose::rpRegisters);
}

void TRegisterPage::WriteMappedValue(const TMappedWrite& write) {
  // A copy, captured by value below, so the check held by the form does not refer back to write.
  const auto registers = write.Registers;
  FForm.SetValueCheck([registers](const std::string& text, TNumBase) {
    return registers(text) ? std::nullopt
                           : std::optional<std::string>(MessageText(msg::ValueBeyondRegister));
  });
  const TSetRegResult result =
      FForm.Execute(FormatWord(write.Head, TNumBase::nbHex) + " " + write.Caption + "=", write.Text,
                    TNumBase::nbDec);
  if (!result.Ok) return;
  const std::optional<std::vector<std::uint16_t>> words = registers(result.ValueText);
  if (!words || words->empty()) {
    FFields.ShowMessage(MessageText(msg::ValueBeyondRegister));
    return;
  }
  // One word goes with the function chosen in the dialog. Several go in a single request, so the
  // parts of a value are not sent apart.
  std::optional<TBytes> pdu = words->size() == 1
                                  ? WriteRequest(result.FuncIndex, write.Head, words->front())
                                  : WriteRegistersRequest(write.Head, *words);
  if (!pdu) return;
  FQue.Enqueue(std::move(*pdu), FWindow.DeviceAddr(), words->size() == 1 ? words->front() : 0,
               TReqPurpose::rpRegisters);
}

// The state the grid shows, turned over: what the operator sees is what is toggled.
void TRegisterPage::ToggleItem(const TQRegInfo& tab, const TGridSnapshot& shown, int index) {
  const auto address = static_cast<std::uint16_t>(tab.StartAddr + index);
  const bool on = shown.Values[static_cast<std::size_t>(index)].Value == 0;
  // FF00h is how a Modbus single-coil write says on, and 0 says off.
  FQue.Enqueue(WriteCoilRequest(address, on), FWindow.DeviceAddr(), on ? 0xFF00 : 0,
               TReqPurpose::rpRegisters);
}

void TRegisterPage::WriteWideValue(const TQRegInfo& tab, const TGridSnapshot& shown, int index) {
  const std::size_t registers = RegistersPerCell(shown);
  // Rounds down to the value's first register, so a double-click on a follower cell edits the
  // whole value. With 4 registers per value, item 10 gives head 8; in a grid of 6 rows that is row
  // 2 of pair 1.
  const auto head = static_cast<std::size_t>(index) / registers * registers;
  const int headRow = static_cast<int>(head % static_cast<std::size_t>(shown.Layout.Rows));
  const int headPair = static_cast<int>(head / static_cast<std::size_t>(shown.Layout.Rows));
  const auto address = static_cast<std::uint16_t>(tab.StartAddr + head);
  const TWideFormat format = shown.Wide;
  // A string may be retyped longer or shorter: it fills the registers of the tab's range.
  const std::size_t stringRegisters = registers;
  FForm.SetValueCheck([format, stringRegisters](const std::string& text, TNumBase) {
    return RefuseWideValue(text, format, stringRegisters);
  });
  // The text comes from the head's cell, since follower cells are empty.
  const TSetRegResult result =
      FForm.Execute(FormatWord(address, TNumBase::nbHex) + "=",
                    CellText(shown, 2 * headPair + 1, headRow), TNumBase::nbDec);
  if (!result.Ok) return;
  if (const auto refused = RefuseWideValue(result.ValueText, format, stringRegisters)) {
    FFields.ShowMessage(*refused);
    return;
  }
  // Must stay behind the refusal check above: std::get throws when ParseWide returns anything but
  // the words.
  const std::vector<std::uint16_t> words =
      std::get<std::vector<std::uint16_t>>(ParseWide(result.ValueText, format, stringRegisters));
  // One register (BCD) goes with the dialog's function, as a designed value does.
  if (words.size() == 1) {
    if (std::optional<TBytes> pdu = WriteRequest(result.FuncIndex, address, words.front()))
      FQue.Enqueue(std::move(*pdu), FWindow.DeviceAddr(), words.front(), TReqPurpose::rpRegisters);
    return;
  }
  // A number always fits one request; a string over a longer range takes one per 123 registers.
  for (std::size_t first = 0; first < words.size(); first += kMaxWriteRegisters) {
    // 200 registers from address 1000 go as 123 at 1000 and 77 at 1123. These are separate writes
    // queued in ascending order, so the device may hold the new start of a string with its old end
    // for a while.
    const std::span<const std::uint16_t> part = std::span<const std::uint16_t>(words).subspan(
        first, std::min(kMaxWriteRegisters, words.size() - first));
    FQue.Enqueue(*WriteRegistersRequest(static_cast<std::uint16_t>(address + first), part),
                 FWindow.DeviceAddr(), part.front(), TReqPurpose::rpRegisters);
  }
}

void TRegisterPage::Reg1SaveBoxClick() {
  FRegs.SwitchLogging();
}

void TRegisterPage::btn1Click() {
  const std::optional<TSheetId> sheet = FRegs.GetFileEdit();
  if (!sheet) return;
  // No name of our own: the shared dialog opens with the name chosen last in any of its uses.
  const std::optional<std::string> name = FFields.ChooseFile("");
  // Without a chosen name the edit keeps its text.
  if (name) FTabs.SetFileEditText(*sheet, *name);
}

void TRegisterPage::RegistryTickTimer(bool online) {
  // Polling rests while the link is down or another main page is in front.
  if (online && FFields.ActivePage() == TMainPage::Registers) FRegs.Poll();
}

}  // namespace vorbel
