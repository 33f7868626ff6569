#include "registers/register_page.h"

#include <array>
#include <memory>
#include <utility>

#include "engine/unit_numbers.h"
#include "registers/grid_copy.h"
#include "view/format_groups.h"

namespace vorbel {

namespace {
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
  if (item >= 0 && item < kFuncItems) FRegs.SetFunc(static_cast<std::uint8_t>(item + 1));
}

void TRegisterPage::Edit1Change() {
  if (const auto period = ReadInt(FFields.Text(TControl::Edit1))) {
    FRegs.SetPeriod(*period >= kMinPeriod ? *period : kMinPeriod);
  }
}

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
  const TGridSnapshot empty;
  FTabs.SetClipboardText(
      CopyCells(tab->Shown ? *tab->Shown : empty, FTabs.GridSelection(tab->Sheet)));
}

void TRegisterPage::Bin2Click(TNumBase format) {
  FRegs.SetAddrFormat(format);
  FRegs.RefreshGrid();
}

void TRegisterPage::Bin3Click(TValFormat format) {
  FRegs.SetValFormat(format);
  FRegs.RefreshGrid();
  CheckOneOf(FFields, kValueFormatButtons, static_cast<std::int32_t>(format));
}

void TRegisterPage::SpeedButton7Click(TValFormat format) {
  FRegs.SetValFormat(format);
  FRegs.RefreshGrid();
  CheckOneOf(FFields, kValueFormatItems, static_cast<std::int32_t>(format));
}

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
  if (CellText(*shown, 2 * pair, row).empty()) return;
  // The active tab's start address as it is now, which may be newer than the grid's cells.
  const auto address =
      static_cast<std::uint16_t>(FRegs.GetStartAddr() + row + shown->Layout.Rows * pair);
  const TSetRegResult result =
      FForm.Execute(FormatWord(address, TNumBase::nbHex) + "=", CellText(*shown, 2 * pair + 1, row),
                    ValFormatBase(FRegs.GetValFormat()));
  if (!result.Ok) return;
  const std::optional<std::uint16_t> value = ReadWriteValue(result.ValueText, result.Base);
  if (!value) return;
  std::optional<TBytes> pdu = WriteRequest(result.FuncIndex, address, *value);
  if (!pdu) return;
  FQue.Enqueue(std::move(*pdu), FWindow.DeviceAddr(), *value, TReqPurpose::rpRegisters);
}

void TRegisterPage::Reg1SaveBoxClick() {
  FRegs.SwitchLogging();
}

void TRegisterPage::btn1Click() {
  const std::optional<TSheetId> sheet = FRegs.GetFileEdit();
  if (!sheet) return;
  // No name of our own: the shared dialog opens with the name chosen last in any of its uses.
  const std::optional<std::string> name = FFields.ChooseFile("");
  if (name) FTabs.SetFileEditText(*sheet, *name);
}

void TRegisterPage::RegistryTickTimer(bool online) {
  if (online && FFields.ActivePage() == TMainPage::Registers) FRegs.Poll();
}

}  // namespace vorbel
