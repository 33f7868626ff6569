// The command console of the "Команды" page: sends a typed hexadecimal line through the queue,
// keeps the history of recent lines, and writes the coloured log of the bytes that go out and
// come back.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/que_ports.h"
#include "engine/unit_que.h"
#include "engine/unit_types.h"
#include "view/main_view.h"

namespace vorbel {

// What the console needs of the main window's logic besides its controls.
class IConsoleHost {
 public:
  virtual ~IConsoleHost() = default;
  virtual bool IsOnline() const = 0;  // FOnline
  // The blink of the status bar's link-state panel that tells the operator the link is closed.
  virtual void StartOfflineBlink() = 0;
  virtual TBytes DeviceAddr() const = 0;
  // Stores the history, newest first, under "Cmnds"; a failure to write goes unreported.
  virtual void SaveCommands(const std::vector<std::string>& history) = 0;
};

// Keys of DialogEdit that the console handles.
enum class TEditKey { ekEnter, ekD, ekUp, ekDown, ekOther };

class TConsole final : public IConsoleLog {
 public:
  TConsole(IMainView& view, TQue& que, IConsoleHost& host);
  TConsole(const TConsole&) = delete;
  TConsole& operator=(const TConsole&) = delete;

  // SpeedButton6 and Enter in DialogEdit. Offline it only starts the blink. Online the text
  // enters the history when it is new there, and its hexadecimal digits, paired from the left,
  // are queued as they are: device address first, no check sum. The entry keeps its text.
  void SendLine();

  // Ctrl+D: the current device address as "11 " in front of the entry's text; the view puts the
  // caret at the end of the new text.
  void InsertDeviceAddr();

  // A key pressed in DialogEdit: Enter sends, D with Ctrl held (whatever else is held) inserts
  // the device address, Up and Down walk the history as a shell does (WalkHistory). True when
  // the key was used and must not reach the entry.
  bool DialogEditKeyDown(TEditKey key, bool ctrlHeld);

  // The item "Очистить" of the menu shared by the console log and the error page: empties the
  // view the menu was opened on, when it is one of the two, and nothing else.
  void N1Click(TControl openedOn);

  // Up (older) and Down (newer) through the history, newest first: the first Up shows the newest
  // line, Down past it brings back the line being typed. Sending starts again from that line.
  void WalkHistory(bool older);

  // IConsoleLog: a new last line of Memo1 in the colour, or in the log's default colour.
  void AddLogLine(const std::string& text, std::optional<TColor> colour) override;

 private:
  IMainView& FView;
  TQue& FQue;
  IConsoleHost& FHost;
  int FHistoryPlace = -1;  // the history line shown; -1 the line being typed
  std::string FTypedLine;
};

}  // namespace vorbel
