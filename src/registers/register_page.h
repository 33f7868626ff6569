// The window's handlers of the "Регистры" page: the entry fields above the tabs, the tab
// control's and the grid's context menus, the value-format buttons, the grids' mouse events with
// the write dialog, the log widgets and the poll timer. The window forwards its events here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/que_ports.h"
#include "engine/unit_que.h"
#include "registers/form_setRegVal.h"
#include "registers/register_view.h"
#include "registers/unit_RegsClass.h"
#include "view/main_view.h"

namespace vorbel {

// What a register map says of a write from the grid to one register: refused when it is read-only,
// or taken as a scaled value written from the value's first register.
struct TMappedWrite {
  bool ReadOnly = false;
  std::uint16_t Head = 0;  // the first register of the value
  std::string Caption;     // after the address in the dialog: "Temperature, °C"
  std::string Text;        // the scaled value now
  // The registers that hold a typed scaled value; nothing when the register cannot hold it.
  std::function<std::optional<std::vector<std::uint16_t>>(const std::string& text)> Registers;
};

class TRegisterPage {
 public:
  // window gives the current device address for the write requests.
  TRegisterPage(TQRegsClass& regs, IMainView& fields, IRegisterTabsView& tabs, ISetRegForm& form,
                TQue& que, const IQueWindow& window);

  void AddrEditChange();
  void CntEditChange();
  void FuncBoxChange();
  // Period text that reads as an integer sets the period, at least 10 ms; other text is ignored.
  void Edit1Change();
  void PageControl2Changing();
  void PageControl2Change();
  void N4Click();  // "Добавить вкладку"
  void N5Click();  // "Удалить вкладку"

  // PopupMenu3: "Копировать", the address items Bin2..Hex2 and the value items Bin3..Hex4.
  void N3Click();
  // CopyTableItem and Ctrl+C in a grid: the selected cells as tab-separated text.
  void CopyTableItemClick();
  void Bin2Click(TNumBase format);
  void Bin3Click(TValFormat format);
  // SpeedButton7 to SpeedButton10. Choosing a designed format, from the buttons or the items, also
  // sets WideFormatBox back to the designed formats.
  void SpeedButton7Click(TValFormat format);
  // WideFormatBox, AddrNoteBox and ItemBitsBox, for the active tab.
  void WideFormatBoxChange();
  void AddrNoteBoxChange();
  void ItemBitsBoxClick();
  // WriteCoilsItem, shown only while the active tab shows one coil per cell: the write dialog
  // with the selected coils as 0 and 1, from the first to the last in register order; OK writes
  // them with one 0Fh request of packed bits.
  void WriteCoilsItemClick();

  void RegistryGridMouseMove(int x, int y);
  // Opens the write dialog for the register under the pointer and queues the write on OK. A
  // value over registers is written from its first register with one 10h request of all of them
  // (a one-register format with the dialog's function); a tab of one item per cell toggles the
  // coil under the pointer with 05h instead, without the dialog.
  void RegistryGridDblClick(TSheetId grid);
  // The register map's say over a double click, asked with the tab's function, the register's
  // address and the values the grid shows; nothing (or no hook) is the designed dialog.
  std::function<std::optional<TMappedWrite>(std::uint8_t function, std::uint16_t address,
                                            const TRegArray& values)>
      MapWrite;

  void Reg1SaveBoxClick();
  void btn1Click();

  // RegistryTick: polls only while the link is online and the "Регистры" page is shown.
  void RegistryTickTimer(bool online);

 private:
  TQRegsClass& FRegs;
  IMainView& FFields;
  IRegisterTabsView& FTabs;
  ISetRegForm& FForm;
  TQue& FQue;
  const IQueWindow& FWindow;
  void ToggleItem(const TQRegInfo& tab, const TGridSnapshot& shown, int index);
  void WriteWideValue(const TQRegInfo& tab, const TGridSnapshot& shown, int index);
  void WriteMappedValue(const TMappedWrite& write);

  int FPointerX = 0;  // last pointer position over a register grid
  int FPointerY = 0;
};

}  // namespace vorbel
