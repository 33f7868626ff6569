// A main window without a toolkit: a map from control to state. Change hooks run when a setter
// really changes a control, as the window's handlers would, so a test can type into a field.
// Boxes and file choices are recorded, with scripted answers.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/main_view.h"

namespace vorbel::test {

struct TControlState {
  std::string Text;
  int ItemIndex = -1;
  std::vector<std::string> Items;
  bool Checked = false;
  TNumBase Base = TNumBase::nbDec;
  bool Visible = true;
};

enum class TBoxKind { bkMessage, bkError, bkQuestion };

struct TBox {
  TBoxKind Kind = TBoxKind::bkMessage;
  std::string Text;
};

struct TConsoleLine {
  std::string Text;
  std::optional<TColor> Colour;
};

class FakeMainView : public IMainView {
 public:
  // Every control starts empty and unchecked, nothing selected, decimal.
  FakeMainView() = default;

  // The window as designed: captions aside, the texts, lists, selections, check marks, bases
  // and radio groups that the window has when it is created (ConfigFileEdit1 and 2 without
  // the program's folder in front). Hooks are kept.
  void SetDesignedState();

  // Runs after every change of the control's text, item index or check mark made through the
  // setters below; several hooks run in the order they were added.
  void OnChange(TControl control, std::function<void()> hook);
  // Checking one control of a group unchecks the others (menu radio items, the value-format
  // buttons); the unchecked ones run their hooks too.
  void AddRadioGroup(std::vector<TControl> controls);

  // Direct access, without hooks.
  TControlState& State(TControl control) { return FControls[control]; }

  // IMainView
  std::string Text(TControl control) const override;
  void SetText(TControl control, const std::string& text) override;
  int ItemIndex(TControl control) const override;
  // The selected item becomes the control's text, as in a combo box; an index out of range
  // selects nothing and empties the text.
  void SetItemIndex(TControl control, int index) override;
  std::vector<std::string> Items(TControl control) const override;
  // Keeps the selection when it is still in range, otherwise nothing is selected.
  void SetItems(TControl control, const std::vector<std::string>& items) override;
  bool Checked(TControl control) const override;
  void SetChecked(TControl control, bool checked) override;
  TNumBase Base(TControl control) const override;
  void SetBase(TControl control, TNumBase base) override;
  bool Visible(TControl control) const override;
  void SetVisible(TControl control, bool visible) override;
  TMainPage ActivePage() const override { return FActivePage; }
  void SetActivePage(TMainPage page) override { FActivePage = page; }
  std::string Caption() const override { return FCaption; }
  void SetCaption(const std::string& caption) override { FCaption = caption; }
  void DrawLinkState(bool online, bool redFill) override;
  void WriteCounterPanels(const std::vector<std::string>& panels) override;
  void SetIndicator(TColor colour) override { Indicator = colour; }
  void AppendConsoleLine(const std::string& text, std::optional<TColor> colour) override;
  void AppendErrorLine(const std::string& text) override;
  void AppendPlainErrorLine(const std::string& text) override;
  void ClearLog(TControl memo) override;
  void AppendLine(TControl memo, const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  // The next scripted answer, or "no" when none is left.
  bool Ask(const std::string& text) override;
  // The next scripted choice, or a cancelled dialog when none is left.
  std::optional<std::string> ChooseFile(const std::string& initialName) override;
  void ProcessEvents() override { ++ProcessEventsCalls; }
  void SetFastTimersRunning(bool running) override { FastTimersRunning = running; }

  // What the window showed.
  std::vector<TBox> Boxes;
  std::vector<TConsoleLine> ConsoleLines;
  std::vector<std::string> ErrorLines;       // AppendErrorLine, which marks the error tab
  std::vector<std::string> PlainErrorLines;  // AppendPlainErrorLine
  std::map<TControl, std::vector<std::string>> MemoLines;  // AppendLine; ClearLog empties
  std::vector<std::string> CounterPanels;
  int CounterPanelWrites = 0;
  bool LinkStateOnline = false;
  bool LinkStateRedFill = false;
  int LinkStateDraws = 0;
  std::optional<TColor> Indicator;
  int ProcessEventsCalls = 0;
  bool FastTimersRunning = false;
  std::vector<std::string> FileDialogInitialNames;

  // Scripted answers, taken from the front.
  std::deque<bool> AskAnswers;
  std::deque<std::optional<std::string>> FileAnswers;

 private:
  const TControlState& Get(TControl control) const;
  void Changed(TControl control);

  std::map<TControl, TControlState> FControls;
  std::map<TControl, std::vector<std::function<void()>>> FHooks;
  std::map<TControl, std::vector<TControl>> FRadioGroups;  // control -> the others of its group
  TMainPage FActivePage = TMainPage::Registers;
  std::string FCaption;
};

}  // namespace vorbel::test
