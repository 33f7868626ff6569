// The main window of vorbel-cli, which has no display: the control-state window, with the logs,
// boxes and timers handed to the command-line front end.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/unit_types.h"
#include "view/control_state_view.h"
#include "view/main_view.h"

namespace vorbel::cli {

// Where the window's output and requests go.
class IHeadlessWindow {
 public:
  virtual ~IHeadlessWindow() = default;
  // A line of the console log ("Команды"); no colour for the log's default colour.
  virtual void ConsoleLine(const std::string& text, std::optional<TColor> colour) = 0;
  // A line of the error page ("Ошибки"): the queue's lines carry a time stamp, the serial
  // thread's lines none.
  virtual void ErrorLine(const std::string& text) = 0;
  // A line of a list such as DevicesMemo; an emptied list.
  virtual void MemoLine(TControl memo, const std::string& text) = 0;
  virtual void MemoCleared(TControl memo) = 0;
  // A message box (information) or an error box, already closed.
  virtual void Box(const std::string& text, bool error) = 0;
  virtual void ProcessEvents() = 0;
  // The link went online or offline, which decides whether the fast timers may have work.
  virtual void SetFastTimersRunning(bool running) = 0;
};

class THeadlessView final : public TControlStateView {
 public:
  // The controls as the window's design has them, so the core meets the state it expects; the
  // speed list holds every speed of the serial port.
  explicit THeadlessView(IHeadlessWindow& window);

  TColor Indicator() const { return FIndicator; }

  void DrawLinkState(bool, bool) override {}
  void WriteCounterPanels(const std::array<std::string, 5>&) override {}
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
  IHeadlessWindow& FWindow;
  TColor FIndicator = colors::White;
};

}  // namespace vorbel::cli
