// Widget events of the main window written down as calls, "ControlEvent(SpeedButton8,Click)" or
// "Bin1Click(DeviceEdit,2)", so that a test can check what an action reported.
#pragma once

#include <string>
#include <vector>

#include "gui/main_window_events.h"

namespace vorbel::test {

class TRecordingEvents : public IMainWindowEvents {
 public:
  std::vector<std::string> Calls;
  // The answer to every control event: whether a handler took it.
  bool Taken = true;

  // The calls so far; taking them starts a new record.
  std::vector<std::string> Take();

  void FormShow() override { Calls.emplace_back("FormShow"); }
  void FormClose() override { Calls.emplace_back("FormClose"); }
  void FormResize() override { Calls.emplace_back("FormResize"); }
  bool ControlEvent(TControl control, TControlEvent event) override {
    Add("ControlEvent", Name(control) + "," + Name(event));
    return Taken;
  }
  void StatusBarMouseUp(int x) override { Add("StatusBarMouseUp", std::to_string(x)); }
  void DigSysMenuPopup(TControl field) override { Add("DigSysMenuPopup", Name(field)); }
  void Bin1Click(TControl field, TNumBase base) override {
    Add("Bin1Click", Name(field) + "," + std::to_string(static_cast<int>(base)));
  }
  void N1Click(TControl memo) override { Add("N1Click", Name(memo)); }

 private:
  void Add(const std::string& handler, const std::string& arguments) {
    Calls.push_back(handler + "(" + arguments + ")");
  }
  static std::string Name(TControlEvent event);
  static std::string Name(TControl control);
};

}  // namespace vorbel::test
