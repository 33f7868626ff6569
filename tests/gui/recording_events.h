// Widget events of the main window written down as calls, "Bin1Click(DeviceEdit,2)", so that a
// test can check which handler an action reached.
#pragma once

#include <string>
#include <vector>

#include "gui/main_window_events.h"

namespace vorbel::test {

class TRecordingEvents : public IMainWindowEvents {
 public:
  std::vector<std::string> Calls;

  // The calls so far; taking them starts a new record.
  std::vector<std::string> Take();

  void FormShow() override { Calls.emplace_back("FormShow"); }
  void FormClose() override { Calls.emplace_back("FormClose"); }
  void FormResize() override { Calls.emplace_back("FormResize"); }
  void Timer1Timer() override { Calls.emplace_back("Timer1Timer"); }
  void RegistryTickTimer() override { Calls.emplace_back("RegistryTickTimer"); }
  void BlinkTimerTimer() override { Calls.emplace_back("BlinkTimerTimer"); }
  void AddrComboBoxChange() override { Calls.emplace_back("AddrComboBoxChange"); }
  void AddrComboBoxKeyPress(TKeyPress key) override { Add("AddrComboBoxKeyPress", Name(key)); }
  void AddrComboBoxDropDown() override { Calls.emplace_back("AddrComboBoxDropDown"); }
  void DeviceEditChange() override { Calls.emplace_back("DeviceEditChange"); }
  void CheckBox1Click() override { Calls.emplace_back("CheckBox1Click"); }
  void SpeedBoxChange() override { Calls.emplace_back("SpeedBoxChange"); }
  void StatusBarMouseUp(int x) override { Add("StatusBarMouseUp", std::to_string(x)); }
  void N2Click() override { Calls.emplace_back("N2Click"); }
  void PageControl1Change() override { Calls.emplace_back("PageControl1Change"); }
  void AddrEditChange() override { Calls.emplace_back("AddrEditChange"); }
  void CntEditChange() override { Calls.emplace_back("CntEditChange"); }
  void FuncBoxChange() override { Calls.emplace_back("FuncBoxChange"); }
  void Edit1Change() override { Calls.emplace_back("Edit1Change"); }
  void SpeedButton7Click(TValFormat format) override {
    Add("SpeedButton7Click", std::to_string(static_cast<int>(format)));
  }
  void PageControl2Changing(int leftIndex) override {
    Add("PageControl2Changing", std::to_string(leftIndex));
  }
  void PageControl2Change() override { Calls.emplace_back("PageControl2Change"); }
  void N4Click() override { Calls.emplace_back("N4Click"); }
  void N5Click() override { Calls.emplace_back("N5Click"); }
  void N3Click() override { Calls.emplace_back("N3Click"); }
  void Bin2Click(TNumBase format) override {
    Add("Bin2Click", std::to_string(static_cast<int>(format)));
  }
  void Bin3Click(TValFormat format) override {
    Add("Bin3Click", std::to_string(static_cast<int>(format)));
  }
  void RegistryGridDblClick() override { Calls.emplace_back("RegistryGridDblClick"); }
  void RegistryGridMouseMove(int x, int y) override {
    Add("RegistryGridMouseMove", std::to_string(x) + "," + std::to_string(y));
  }
  void Reg1SaveBoxClick() override { Calls.emplace_back("Reg1SaveBoxClick"); }
  void btn1Click() override { Calls.emplace_back("btn1Click"); }
  void DigSysMenuPopup(TControl field) override { Add("DigSysMenuPopup", Name(field)); }
  void Bin1Click(TControl field, TNumBase base) override {
    Add("Bin1Click", Name(field) + "," + std::to_string(static_cast<int>(base)));
  }
  void SpeedButton6Click() override { Calls.emplace_back("SpeedButton6Click"); }
  void DialogEditKeyPress(TKeyPress key) override { Add("DialogEditKeyPress", Name(key)); }
  void N1Click(TControl memo) override { Add("N1Click", Name(memo)); }
  void SpeedButton1Click() override { Calls.emplace_back("SpeedButton1Click"); }
  void BitBtn1Click() override { Calls.emplace_back("BitBtn1Click"); }
  void SpeedButton2Click() override { Calls.emplace_back("SpeedButton2Click"); }
  void BitBtn2Click() override { Calls.emplace_back("BitBtn2Click"); }
  void SearchButtonClick() override { Calls.emplace_back("SearchButtonClick"); }
  void TimeOutEditChange() override { Calls.emplace_back("TimeOutEditChange"); }
  void AttemptsEditChange() override { Calls.emplace_back("AttemptsEditChange"); }

 private:
  void Add(const std::string& handler, const std::string& arguments) {
    Calls.push_back(handler + "(" + arguments + ")");
  }
  static std::string Name(TKeyPress key);
  static std::string Name(TControl control);
};

}  // namespace vorbel::test
