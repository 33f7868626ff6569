/*
 * Forwards what the main window would display to the command-line front end through
 * IHeadlessWindow, while the inherited control state holds the values of the controls. Questions
 * and file dialogs are answered at once, so nothing waits for an operator.
 */
#include "cli/headless_view.h"

#include <utility>

#include "app/main.h"

namespace vorbel::cli {
namespace {

// Every speed of the serial port, not only the ten of the window's list.
std::vector<std::string> SpeedItems() {
  std::vector<std::string> items;
  // The order of LineSpeeds is kept, because RunDetect uses one index both for that list and for
  // the link's SpeedIndex.
  for (const std::int32_t speed : LineSpeeds())
    items.push_back(std::to_string(speed));
  return items;
}

}  // namespace

THeadlessView::THeadlessView(IHeadlessWindow& window)
    : TControlStateView(TRadioHooks::rhCheckedOnly), FWindow(window) {
  // The designed state goes first, so that the speed list and the two check boxes set below are
  // not overwritten by it.
  SetDesignedState();
  State(TControl::SpeedBox).Items = SpeedItems();
  // Hexadecimal addresses, like an added tab, until a command chooses its formats.
  SetChecked(TControl::Hex2, true);
  SetChecked(TControl::Hex4, true);
}

void THeadlessView::AppendConsoleLine(const std::string& text, std::optional<TColor> colour) {
  FWindow.ConsoleLine(text, colour);
}

void THeadlessView::AppendErrorLine(const std::string& text) {
  FWindow.ErrorLine(text);
}

// Both kinds of error line end in the same ErrorLine call, so the receiver cannot tell them apart
// except by their text.
void THeadlessView::AppendPlainErrorLine(const std::string& text) {
  FWindow.ErrorLine(text);
}

void THeadlessView::ClearLog(TControl memo) {
  FWindow.MemoCleared(memo);
}

void THeadlessView::AppendLine(TControl memo, const std::string& text) {
  FWindow.MemoLine(memo, text);
}

void THeadlessView::ShowMessage(const std::string& text) {
  FWindow.Box(text, false);
}

void THeadlessView::ShowError(const std::string& text) {
  FWindow.Box(text, true);
}

bool THeadlessView::Ask(const std::string&) {
  return false;
}

std::optional<std::string> THeadlessView::ChooseFile(const std::string&) {
  return std::nullopt;
}

void THeadlessView::ProcessEvents() {
  FWindow.ProcessEvents();
}

void THeadlessView::SetFastTimersRunning(bool running) {
  FWindow.SetFastTimersRunning(running);
}

}  // namespace vorbel::cli
