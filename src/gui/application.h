// The Vorbel program as one object: where its files are, the main thread's dispatcher, the
// clock, the TCP socket, the main window and the register write dialog, the register tabs
// view, the main window's logic, the adapter that passes the window's events to it, and the
// three timers. They are created in this order and destroyed in the reverse one, so the
// logic, whose destruction stops the serial I/O thread, goes before the window and the
// dispatcher that the thread's last calls reach.
#pragma once

#include <QStringList>
#include <QTimer>
#include <optional>
#include <string>

#include "app/main.h"
#include "app/project_document.h"
#include "engine/clock.h"
#include "gui/csv_log_menu.h"
#include "gui/form_setRegVal.h"
#include "gui/main_window.h"
#include "gui/main_window_controller.h"
#include "gui/project_menu.h"
#include "gui/qt_texts.h"
#include "gui/register_tabs_view.h"
#include "gui/traffic_window.h"
#include "gui/trend_window.h"
#include "platform/qt_dispatcher.h"
#include "platform/qt_socket.h"

namespace vorbel {

// The files of a run: the settings file beside the program (or in the user's settings folder
// when the program's folder cannot be written) and the translation file.
struct TProgramFiles {
  std::string Folder;  // with a trailing "/"
  std::string SettingsFileName;
  std::string LanguageFileName;

  // programPath is the program file. A programFolder replaces the program's own folder and
  // is the only place looked at (tests run in a folder of their own).
  static TProgramFiles Find(const std::string& programPath,
                            const std::optional<std::string>& programFolder);
};

class TApplication {
 public:
  // arguments: the command line, the program's path first ("-top" keeps the window on top).
  // Creation ends with the window not yet shown; its first showing runs the deferred start-up
  // step (the translation, the settings).
  TApplication(const QStringList& arguments, const std::string& programPath,
               const std::optional<std::string>& programFolder = std::nullopt);
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  TMainWindow& Window() { return FWindow; }
  TSetRegForm& SetRegForm() { return FSetRegForm; }
  TMainForm& Form() { return FForm; }
  TTrendWindow& Trend() { return FTrend; }
  TCsvLogMenu& CsvLogMenu() { return FCsvLogMenu; }
  TTrafficWindow& TrafficWindow() { return FTrafficWindow; }
  const TProgramFiles& Files() const { return FFiles; }
  TProjectDocument& Project() { return FProject; }
  TProjectMenu& ProjectMenu() { return FProjectMenu; }
  const TQtTexts& QtTexts() const { return FQtTexts; }

  // Timer1 and RegistryTick are single shots, armed for the next work of their steps (online,
  // Timer1 for a request to send or a time-out, RegistryTick for the next due poll while the
  // "Регистры" page is shown; TMainForm's SendStepDueInMs and PollStepDueInMs) and stopped
  // while they have none; BlinkTimer every 300 ms from creation to exit.
  static constexpr int kFastIntervalMs = 1;
  static constexpr int kLongestArmMs = 3'600'000;
  static constexpr int kBlinkIntervalMs = 300;
  const QTimer& Timer1() const { return FTimer1; }
  const QTimer& RegistryTick() const { return FRegistryTick; }
  const QTimer& BlinkTimer() const { return FBlinkTimer; }

 private:
  void SetUpTimers();
  // Starts or stops each fast timer as its work asks.
  void RunFastTimers();

  const TProgramFiles FFiles;
  // Before the window and the dialog, whose buttons take Qt's texts when they are made.
  TQtTexts FQtTexts;
  TQtDispatcher FDispatcher;
  TSystemClock FClock;
  TQtSocket FSocket;
  TMainWindow FWindow;
  TSetRegForm FSetRegForm;
  TQtRegisterTabsView FRegisterTabs;
  TMainForm FForm;
  TMainWindowController FController;
  TProjectDocument FProject;
  TProjectMenu FProjectMenu;
  TTrendWindow FTrend;
  TCsvLogMenu FCsvLogMenu;
  TTrafficWindow FTrafficWindow;  // opened and closed with Ctrl+T in the main window
  QTimer FTimer1;
  QTimer FRegistryTick;
  QTimer FBlinkTimer;
};

}  // namespace vorbel
