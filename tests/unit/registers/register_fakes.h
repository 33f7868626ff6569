// Fakes for the register monitor's tests: the page's fields as a map from control to state, the
// tab control with its pages and grids, the write dialog with scripted answers, and a rig that
// wires them to a real queue the way the main window does.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/dispatcher.h"
#include "registers/form_setRegVal.h"
#include "registers/register_page.h"
#include "registers/register_view.h"
#include "registers/unit_RegsClass.h"
#include "support/fake_que_ports.h"
#include "support/fake_register_view.h"
#include "view/main_view.h"

namespace vorbel::testing {

// The page's fields in their designed state. Setting a text or an item index runs the control's
// change handler when the value changes, as the window's controls do.
class FakeFields final : public IMainView {
 public:
  FakeFields() {
    Texts[TControl::AddrEdit] = "0";
    Bases[TControl::AddrEdit] = TNumBase::nbHex;
    Texts[TControl::CntEdit] = "10";
    Bases[TControl::CntEdit] = TNumBase::nbDec;
    Texts[TControl::Edit1] = "300";
    Indexes[TControl::FuncBox] = 2;
    Marks[TControl::Bin2] = true;
    Marks[TControl::Bin3] = true;
    Marks[TControl::SpeedButton7] = true;
  }

  std::string Text(TControl control) const override { return Get(Texts, control, {}); }
  void SetText(TControl control, const std::string& text) override {
    const bool changed = Text(control) != text;
    Texts[control] = text;
    if (changed) Fire(control);
  }
  int ItemIndex(TControl control) const override { return Get(Indexes, control, -1); }
  void SetItemIndex(TControl control, int index) override {
    const bool changed = ItemIndex(control) != index;
    Indexes[control] = index;
    if (changed) Fire(control);
  }
  std::vector<std::string> Items(TControl) const override { return {}; }
  void SetItems(TControl, const std::vector<std::string>&) override {}
  std::vector<bool> ItemChecks(TControl) const override { return {}; }
  void SetItemChecks(TControl, const std::vector<bool>&) override {}
  bool Checked(TControl control) const override { return Get(Marks, control, false); }
  void SetChecked(TControl control, bool checked) override { Marks[control] = checked; }
  TNumBase Base(TControl control) const override { return Get(Bases, control, TNumBase::nbDec); }
  void SetBase(TControl control, TNumBase base) override { Bases[control] = base; }
  bool Visible(TControl control) const override { return Get(Shown, control, true); }
  void SetVisible(TControl control, bool visible) override { Shown[control] = visible; }
  TMainPage ActivePage() const override { return Page; }
  void SetActivePage(TMainPage page) override { Page = page; }
  std::string Caption() const override { return {}; }
  void SetCaption(const std::string&) override {}
  void DrawLinkState(bool, bool) override {}
  void WriteCounterPanels(const std::array<std::string, 5>&) override {}
  void SetIndicator(TColor) override {}
  void AppendConsoleLine(const std::string&, std::optional<TColor>) override {}
  void AppendErrorLine(const std::string&) override {}
  void AppendPlainErrorLine(const std::string&) override {}
  void ClearLog(TControl) override {}
  void AppendLine(TControl, const std::string&) override {}
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  // A modal box: WhileErrorShown runs while it is open, as the window's timers do.
  void ShowError(const std::string& text) override {
    Errors.push_back(text);
    if (WhileErrorShown) WhileErrorShown();
  }
  bool Ask(const std::string& text) override {
    Questions.push_back(text);
    return AnswerYes;
  }
  std::optional<std::string> ChooseFile(const std::string&) override { return ChosenFile; }
  void ProcessEvents() override {}
  void SetFastTimersRunning(bool) override {}

  std::map<TControl, std::string> Texts;
  std::map<TControl, int> Indexes;
  std::map<TControl, bool> Marks;
  std::map<TControl, bool> Shown;
  std::map<TControl, TNumBase> Bases;
  std::map<TControl, std::function<void()>> OnChange;
  TMainPage Page = TMainPage::Registers;
  std::vector<std::string> Errors;
  std::function<void()> WhileErrorShown;
  std::vector<std::string> Questions;
  bool AnswerYes = true;
  std::optional<std::string> ChosenFile;
  std::vector<std::string> Messages;

 private:
  template <typename T>
  static T Get(const std::map<TControl, T>& map, TControl control, T otherwise) {
    const auto found = map.find(control);
    return found == map.end() ? otherwise : found->second;
  }
  void Fire(TControl control) {
    const auto found = OnChange.find(control);
    if (found != OnChange.end() && found->second) found->second();
  }
};

// The window's event loop as far as the register monitor posts to it: the posted calls wait
// until the test runs them, as they wait for the handler in hand to return.
class FakePostQueue final : public IDispatcher {
 public:
  void Post(std::function<void()> call) override { Calls.push_back(std::move(call)); }
  void PostDelayed(std::chrono::milliseconds, std::function<void()> call) override {
    Post(std::move(call));
  }
  void InvokeAndWait(std::function<void()> call) override { call(); }
  // Runs the calls posted so far and those they post; gives how many ran.
  int RunPending() {
    int ran = 0;
    while (!Calls.empty()) {
      const std::function<void()> call = std::move(Calls.front());
      Calls.pop_front();
      call();
      ++ran;
    }
    return ran;
  }
  std::deque<std::function<void()>> Calls;
};

// The register page wired like the main window wires it: the fields' change handlers go to the
// page's handlers, the queue's read answers and echoes to the register monitor.
struct RegsRig {
  RegsRig() {
    Que.Que.Registers = &Regs;
    Fields.OnChange[TControl::AddrEdit] = [this] { Page.AddrEditChange(); };
    Fields.OnChange[TControl::CntEdit] = [this] { Page.CntEditChange(); };
    Fields.OnChange[TControl::FuncBox] = [this] { Page.FuncBoxChange(); };
    Fields.OnChange[TControl::Edit1] = [this] { Page.Edit1Change(); };
    Fields.OnChange[TControl::WideFormatBox] = [this] { Page.WideFormatBoxChange(); };
    Fields.OnChange[TControl::AddrNoteBox] = [this] { Page.AddrNoteBoxChange(); };
  }

  // Types into a field as the operator would.
  void Type(TControl control, const std::string& text) { Fields.SetText(control, text); }
  // Switches to another tab page as the operator would.
  void SwitchTo(TSheetId sheet) {
    Page.PageControl2Changing();
    Tabs.SetActivePage(sheet);
    Page.PageControl2Change();
  }
  void Tick(std::uint64_t ms) {
    Que.Clock.Advance(ms);
    Page.RegistryTickTimer(true);
  }
  // The window's event loop after the tick: the calls posted meanwhile (the boxes) run.
  void TickAndPump(std::uint64_t ms) {
    Tick(ms);
    Dispatcher.RunPending();
  }
  TQRegInfo& Tab(std::size_t index) { return *Regs.Tabs().at(index); }
  // The reads queued so far as (start, count, function).
  struct TRead {
    std::uint16_t Start;
    std::uint16_t Count;
    std::uint8_t Function;
    friend bool operator==(const TRead&, const TRead&) = default;
  };
  std::vector<TRead> Reads() const {
    std::vector<TRead> reads;
    for (const TPack& pack : Que.Que.Requests()) {
      if (pack.Pdu.size() != 5 || pack.Pdu[0] < 1 || pack.Pdu[0] > 4) continue;
      reads.push_back({static_cast<std::uint16_t>(pack.Pdu[1] << 8 | pack.Pdu[2]),
                       static_cast<std::uint16_t>(pack.Pdu[3] << 8 | pack.Pdu[4]), pack.Pdu[0]});
    }
    return reads;
  }

  FakeQueRig Que;
  FakeFields Fields;
  FakeTabsView Tabs;
  FakeSetRegForm Form;
  FakePostQueue Dispatcher;
  TQRegsClass Regs{Fields, Tabs, Que.Que, Que.Clock, Dispatcher};
  TRegisterPage Page{Regs, Fields, Tabs, Form, Que.Que, Que.Window};
};

}  // namespace vorbel::testing
