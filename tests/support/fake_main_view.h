// The main window of the tests: the control-state window with its output recorded, so a test
// types into a field as an operator would and reads what the window showed. Boxes and file
// choices are recorded, with scripted answers.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "view/control_state_view.h"
#include "view/main_view.h"

namespace vorbel::test {

enum class TBoxKind { bkMessage, bkError, bkQuestion };

struct TBox {
  TBoxKind Kind = TBoxKind::bkMessage;
  std::string Text;
};

struct TConsoleLine {
  std::string Text;
  std::optional<TColor> Colour;
};

class FakeMainView : public TControlStateView {
 public:
  // Every control starts empty and unchecked, nothing selected, decimal; unchecking the other
  // items of a radio group runs their hooks too.
  FakeMainView();

  // Where the window's output goes: recorded for the test.
  void DrawLinkState(bool online, bool redFill) override;
  void WriteCounterPanels(const std::array<std::string, 5>& panels) override;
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
  // Runs while a message or error box is open, once it is recorded: what the box's own event
  // loop would run meanwhile.
  std::function<void(const TBox&)> WhileBoxOpen;
};

}  // namespace vorbel::test
