// The main window of vorbel-cli, which has no display: the state of every named control in a
// map, with change hooks that run when a setter really changes a control (as the widgets'
// change signals do), and the logs, boxes and timers handed to the command-line front end.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/main_view.h"
#include "engine/unit_types.h"

namespace vorbel::cli {

// Where the window's output and requests go.
class IHeadlessWindow {
 public:
  virtual ~IHeadlessWindow() = default;
  // A line of the console log ("Команды"); no colour for the log's default colour.
  virtual void ConsoleLine(const std::string& text, std::optional<TColor> colour) = 0;
  // A line of the error page ("Ошибки"): the queue's lines carry a time stamp, the serial
  // thread's lines (plain) none.
  virtual void ErrorLine(const std::string& text, bool plain) = 0;
  // A line of a list such as DevicesMemo; an emptied list.
  virtual void MemoLine(TControl memo, const std::string& text) = 0;
  virtual void MemoCleared(TControl memo) = 0;
  // A message box (information) or an error box, already closed.
  virtual void Box(const std::string& text, bool error) = 0;
  virtual void ProcessEvents() = 0;
  // Timer1 runs only while the link is online.
  virtual void SetFastTimersRunning(bool running) = 0;
};

class THeadlessView final : public IMainView {
 public:
  // The controls as the window's design has them, so the core meets the state it expects.
  explicit THeadlessView(IHeadlessWindow& window);

  // Runs after every real change of the control's text, item index or check mark.
  void OnChange(TControl control, std::function<void()> hook);

  TColor Indicator() const { return FIndicator; }

  std::string Text(TControl control) const override;
  void SetText(TControl control, const std::string& text) override;
  int ItemIndex(TControl control) const override;
  // The selected item becomes the text, as in a combo box; an index out of range selects
  // nothing.
  void SetItemIndex(TControl control, int index) override;
  std::vector<std::string> Items(TControl control) const override;
  void SetItems(TControl control, const std::vector<std::string>& items) override;
  bool Checked(TControl control) const override;
  // Checking a radio item unchecks the others of its group, without their hooks.
  void SetChecked(TControl control, bool checked) override;
  TNumBase Base(TControl control) const override;
  void SetBase(TControl control, TNumBase base) override;
  bool Visible(TControl control) const override;
  void SetVisible(TControl control, bool visible) override;
  TMainPage ActivePage() const override { return FActivePage; }
  void SetActivePage(TMainPage page) override { FActivePage = page; }
  std::string Caption() const override { return FCaption; }
  void SetCaption(const std::string& caption) override { FCaption = caption; }
  void DrawLinkState(bool, bool) override {}
  void WriteCounterPanels(const std::vector<std::string>&) override {}
  void SetIndicator(TColor colour) override { FIndicator = colour; }
  void AppendConsoleLine(const std::string& text, std::optional<TColor> colour) override;
  void AppendErrorLine(const std::string& text) override;
  void AppendPlainErrorLine(const std::string& text) override;
  void ClearLog(TControl memo) override;
  void AppendLine(TControl memo, const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  // No one is there to answer: the only question (overwriting a register log) is declined.
  bool Ask(const std::string& text) override;
  // No one is there to choose: the dialog counts as cancelled.
  std::optional<std::string> ChooseFile(const std::string& initialName) override;
  void ProcessEvents() override;
  void SetFastTimersRunning(bool running) override;

 private:
  struct TState {
    std::string Text;
    int ItemIndex = -1;
    std::vector<std::string> Items;
    bool Checked = false;
    TNumBase Base = TNumBase::nbDec;
    bool Visible = true;
  };

  void SetDesignedState();
  const TState& Get(TControl control) const;
  void Changed(TControl control);

  IHeadlessWindow& FWindow;
  std::map<TControl, TState> FControls;
  std::map<TControl, std::vector<std::function<void()>>> FHooks;
  std::map<TControl, std::vector<TControl>> FRadioGroups;  // control -> the others of its group
  TMainPage FActivePage = TMainPage::Registers;
  std::string FCaption;
  TColor FIndicator = colors::White;
};

}  // namespace vorbel::cli
