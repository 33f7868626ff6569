// The main window's widget events as the program's logic receives them, one method per handler
// of the window's design. The window calls them; it holds no rule of its own. The interface is
// free of Qt, so the core's main-window logic can implement it directly.
#pragma once

#include "engine/unit_types.h"
#include "view/main_view.h"

namespace vorbel {

// The keys that the entry fields pass on; every other key is the field's own.
enum class TKeyPress { kpEnter, kpCtrlD };

class IMainWindowEvents {
 public:
  virtual ~IMainWindowEvents() = default;

  // The window: each showing (the logic keeps the first-show flag), the close request (closing is
  // always allowed), every change of the window's size.
  virtual void FormShow() = 0;
  virtual void FormClose() = 0;
  virtual void FormResize() = 0;

  // The ticks of Timer1, RegistryTick and BlinkTimer; the timers come with the logic that
  // runs them.
  virtual void Timer1Timer() = 0;
  virtual void RegistryTickTimer() = 0;
  virtual void BlinkTimerTimer() = 0;

  // Top bar. Enter in AddrComboBox and in DeviceEdit both reach AddrComboBoxKeyPress; the key is
  // swallowed. AddrComboBoxDropDown runs before the list opens, so it can refill the list.
  virtual void AddrComboBoxChange() = 0;
  virtual void AddrComboBoxKeyPress(TKeyPress key) = 0;
  virtual void AddrComboBoxDropDown() = 0;
  virtual void DeviceEditChange() = 0;
  virtual void CheckBox1Click() = 0;

  // Serial bar: SpeedBox and ParityBox changed, CRCCheckBox and asciiCheckBox clicked.
  virtual void SpeedBoxChange() = 0;

  // Status bar: a mouse button released at x pixels from its left edge; "Обнулить счетчики".
  virtual void StatusBarMouseUp(int x) = 0;
  virtual void N2Click() = 0;

  // Pages. The window itself clears the mark of the "Ошибки" tab when that page is shown.
  virtual void PageControl1Change() = 0;

  // "Регистры". PageControl2Changing names the index of the tab being left; it runs before
  // PageControl2Change, while the fields still show that tab's settings. The format items and
  // buttons carry their numbers (TNumBase, TValFormat). The grid's mouse position is in the
  // pixel coordinates of its cells.
  virtual void AddrEditChange() = 0;
  virtual void CntEditChange() = 0;
  virtual void FuncBoxChange() = 0;
  virtual void Edit1Change() = 0;
  virtual void SpeedButton7Click(TValFormat format) = 0;
  virtual void PageControl2Changing(int leftIndex) = 0;
  virtual void PageControl2Change() = 0;
  virtual void N4Click() = 0;
  virtual void N5Click() = 0;
  virtual void N3Click() = 0;
  virtual void Bin2Click(TNumBase format) = 0;
  virtual void Bin3Click(TValFormat format) = 0;
  virtual void RegistryGridDblClick() = 0;
  virtual void RegistryGridMouseMove(int x, int y) = 0;
  virtual void Reg1SaveBoxClick() = 0;
  virtual void btn1Click() = 0;

  // DigSysMenu on a field with a number base (DeviceEdit, AddrEdit, CntEdit, ConfigAddrEdit,
  // ConfigCntEdit): before the menu opens, and the base chosen in it.
  virtual void DigSysMenuPopup(TControl field) = 0;
  virtual void Bin1Click(TControl field, TNumBase base) = 0;

  // "Команды" and the logs: "Очистить" names the log the menu was opened on (Memo1, ErrorMemo).
  virtual void SpeedButton6Click() = 0;
  virtual void DialogEditKeyPress(TKeyPress key) = 0;
  virtual void N1Click(TControl memo) = 0;

  // "Конфигуратор".
  virtual void SpeedButton1Click() = 0;
  virtual void BitBtn1Click() = 0;
  virtual void SpeedButton2Click() = 0;
  virtual void BitBtn2Click() = 0;

  // "Поиск": the toggle button was pressed down or released by the operator.
  virtual void SearchButtonClick() = 0;

  // Bottom bar.
  virtual void TimeOutEditChange() = 0;
  virtual void AttemptsEditChange() = 0;
};

}  // namespace vorbel
