/*
 * Turns the keys of the command entry into queued requests and steps through the history. The
 * history is the entry's own item list; FHistoryPlace is only an index into it, and a line sent
 * online sets it back to -1. A line sent offline changes neither the history nor the place.
 */
#include "console/unit_console.h"

#include <algorithm>

#include "console/command_history.h"
#include "engine/unit_utils.h"

namespace vorbel {

TConsole::TConsole(IMainView& view, TQue& que, IConsoleHost& host)
    : FView(view), FQue(que), FHost(host) {}

void TConsole::SendLine() {
  if (!FHost.IsOnline()) {
    FHost.StartOfflineBlink();
    return;
  }
  const std::string text = FView.Text(TControl::DialogEdit);
  FHistoryPlace = -1;
  std::vector<std::string> history = FView.Items(TControl::DialogEdit);
  if (AddToHistory(history, text)) {
    FView.SetItems(TControl::DialogEdit, history);
    FHost.SaveCommands(history);
  }
  // Blanks go before the pairing, so "1 3" is the single byte 13h, not 01h and a lone digit.
  FQue.Enqueue(HexToBytes(KeepHexDigits(text)), {}, 0, TReqPurpose::rpConsole);
}

void TConsole::InsertDeviceAddr() {
  FView.SetText(TControl::DialogEdit,
                HexDump(FHost.DeviceAddr()) + FView.Text(TControl::DialogEdit));
}

bool TConsole::DialogEditKeyDown(TEditKey key, bool ctrlHeld) {
  if (key == TEditKey::ekEnter) {
    SendLine();
    return true;
  }
  if (key == TEditKey::ekD && ctrlHeld) {
    InsertDeviceAddr();
    return true;
  }
  if (key == TEditKey::ekUp || key == TEditKey::ekDown) {
    WalkHistory(key == TEditKey::ekUp);
    return true;
  }
  return false;
}

void TConsole::WalkHistory(bool older) {
  const std::vector<std::string> history = FView.Items(TControl::DialogEdit);
  // The list can be shorter than at the last step, so the place is clamped to it. An empty list
  // gives -1, from which neither key moves.
  const int place = std::min(FHistoryPlace, static_cast<int>(history.size()) - 1);
  const int next = older ? place + 1 : place - 1;
  if (next < -1 || next >= static_cast<int>(history.size())) return;
  // Saved only when leaving the typed line; edits made to a history line are overwritten by the
  // next step.
  if (place == -1) FTypedLine = FView.Text(TControl::DialogEdit);
  FHistoryPlace = next;
  FView.SetText(TControl::DialogEdit,
                next == -1 ? FTypedLine : history[static_cast<std::size_t>(next)]);
}

void TConsole::N1Click(TControl openedOn) {
  if (openedOn == TControl::Memo1 || openedOn == TControl::ErrorMemo) FView.ClearLog(openedOn);
}

void TConsole::AddLogLine(const std::string& text, std::optional<TColor> colour) {
  FView.AppendConsoleLine(text, colour);
}

}  // namespace vorbel
