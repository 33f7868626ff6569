// The Qt window's events passed on to the main window's logic and to its pages' handlers; and
// the window's outer size, which the settings keep: given to the window at its first showing,
// taken from it at the close request, both with the frame the window had at its first showing.
#pragma once

#include <QMargins>
#include <QSize>

#include "gui/main_window_events.h"

class QWidget;

namespace vorbel {

class TMainForm;
class TMainWindow;

class TMainWindowController final : public IMainWindowEvents {
 public:
  // Receives the window's events until it is destroyed. setRegForm is the register write
  // dialog, which the translation walks after the main window.
  TMainWindowController(TMainWindow& window, QWidget& setRegForm, TMainForm& form);
  ~TMainWindowController() override;
  TMainWindowController(const TMainWindowController&) = delete;
  TMainWindowController& operator=(const TMainWindowController&) = delete;

  // IMainWindowEvents
  void FormShow() override;
  void FormClose() override;
  void FormResize() override;
  void Timer1Timer() override;
  void RegistryTickTimer() override;
  void BlinkTimerTimer() override;
  void AddrComboBoxChange() override;
  void AddrComboBoxKeyPress(TKeyPress key) override;
  void AddrComboBoxDropDown() override;
  void DeviceEditChange() override;
  void CheckBox1Click() override;
  void SpeedBoxChange() override;
  void StatusBarMouseUp(int x) override;
  void N2Click() override;
  void PageControl1Change() override;
  void AddrEditChange() override;
  void CntEditChange() override;
  void FuncBoxChange() override;
  void Edit1Change() override;
  void SpeedButton7Click(TValFormat format) override;
  void PageControl2Changing(int leftIndex) override;
  void PageControl2Change() override;
  void N4Click() override;
  void N5Click() override;
  void N3Click() override;
  void Bin2Click(TNumBase format) override;
  void Bin3Click(TValFormat format) override;
  void RegistryGridDblClick() override;
  void RegistryGridMouseMove(int x, int y) override;
  void Reg1SaveBoxClick() override;
  void btn1Click() override;
  void DigSysMenuPopup(TControl field) override;
  void Bin1Click(TControl field, TNumBase base) override;
  void SpeedButton6Click() override;
  void DialogEditKeyPress(TKeyPress key) override;
  void N1Click(TControl memo) override;
  void SpeedButton1Click() override;
  void BitBtn1Click() override;
  void SpeedButton2Click() override;
  void BitBtn2Click() override;
  void SearchButtonClick() override;
  void TimeOutEditChange() override;
  void AttemptsEditChange() override;

 private:
  // The window's outer size by the frame it had at its first showing.
  QSize OuterSize() const;

  TMainWindow& FWindow;
  QWidget& FSetRegForm;
  TMainForm& FForm;
  bool FStarted = false;
  QMargins FFrame;
};

}  // namespace vorbel
