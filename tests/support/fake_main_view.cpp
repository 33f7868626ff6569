/*
 * Keeps what the window is told in lists, counters and last values, and answers questions from the
 * front of queues filled by the test, recording the call first so that it shows even when the
 * answers have run out.
 */
#include "support/fake_main_view.h"

#include <utility>

namespace vorbel::test {

FakeMainView::FakeMainView() : TControlStateView(TRadioHooks::rhAll) {}

void FakeMainView::DrawLinkState(bool online, bool redFill) {
  LinkStateOnline = online;
  LinkStateRedFill = redFill;
  ++LinkStateDraws;
}

void FakeMainView::WriteCounterPanels(const std::array<std::string, 5>& panels) {
  CounterPanels.assign(panels.begin(), panels.end());
  ++CounterPanelWrites;
}

void FakeMainView::AppendConsoleLine(const std::string& text, std::optional<TColor> colour) {
  ConsoleLines.push_back({text, colour});
}

void FakeMainView::AppendErrorLine(const std::string& text) {
  ErrorLines.push_back(text);
}

void FakeMainView::AppendPlainErrorLine(const std::string& text) {
  PlainErrorLines.push_back(text);
}

// Memo1 and ErrorMemo have lists of their own besides MemoLines, and both kinds of error line go
// together. Clearing a memo that got no line leaves an empty entry for it.
void FakeMainView::ClearLog(TControl memo) {
  if (memo == TControl::Memo1) ConsoleLines.clear();
  if (memo == TControl::ErrorMemo) {
    ErrorLines.clear();
    PlainErrorLines.clear();
  }
  MemoLines[memo].clear();
}

void FakeMainView::AppendLine(TControl memo, const std::string& text) {
  MemoLines[memo].push_back(text);
}

// The hook gets a box of its own, not a reference into Boxes, since a box opened from inside the
// hook may move that vector's elements.
void FakeMainView::ShowMessage(const std::string& text) {
  Boxes.push_back({TBoxKind::bkMessage, text});
  if (WhileBoxOpen) WhileBoxOpen(TBox{TBoxKind::bkMessage, text});
}

void FakeMainView::ShowError(const std::string& text) {
  Boxes.push_back({TBoxKind::bkError, text});
  if (WhileBoxOpen) WhileBoxOpen(TBox{TBoxKind::bkError, text});
}

// A question does not run WhileBoxOpen, unlike the two boxes above.
bool FakeMainView::Ask(const std::string& text) {
  Boxes.push_back({TBoxKind::bkQuestion, text});
  if (AskAnswers.empty()) return false;
  const bool answer = AskAnswers.front();
  AskAnswers.pop_front();
  return answer;
}

std::optional<std::string> FakeMainView::ChooseFile(const std::string& initialName) {
  FileDialogInitialNames.push_back(initialName);
  if (FileAnswers.empty()) return std::nullopt;
  std::optional<std::string> answer = std::move(FileAnswers.front());
  FileAnswers.pop_front();
  return answer;
}

}  // namespace vorbel::test
