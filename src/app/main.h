// The main window's logic: it owns the long-lived objects (queue, links), holds the online state,
// the offline blink and the base caption, runs the timers' steps, opens and closes the links,
// and answers the window's events. The window itself only shows and forwards (IMainView).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/control_routes.h"
#include "app/serial_detect.h"
#include "app/unit_config.h"
#include "app/unit_translate.h"
#include "configurator/unit_configurator.h"
#include "console/ident_page.h"
#include "console/range_scan_page.h"
#include "console/unit_console.h"
#include "console/unit_search_page.h"
#include "engine/clock.h"
#include "engine/dispatcher.h"
#include "engine/function_answer_consumers.h"
#include "engine/que_ports.h"
#include "engine/request_observers.h"
#include "engine/timing.h"
#include "engine/unit_que.h"
#include "links/socket.h"
#include "links/unit_COMthread.h"
#include "links/unit_tcplink.h"
#include "registers/form_setRegVal.h"
#include "registers/register_page.h"
#include "registers/register_view.h"
#include "registers/unit_RegsClass.h"
#include "traffic/que_frame_recorder.h"
#include "traffic/traffic_monitor.h"
#include "view/main_view.h"

namespace vorbel {

// "major.minor.release.bbuild" of the program's version ("2.4.0.b7").
std::string VersionText();

// Whether the command line holds the switch "-top" (any case) in any argument, the program's
// own path included.
bool HasTopSwitch(const std::vector<std::string>& arguments);

// The line speed written in the entry of SpeedBox ("  9600"); 0 when no entry is selected.
std::int32_t SpeedOfEntry(const std::vector<std::string>& items, int index);

// Where the main window's logic finds its surroundings.
struct TMainFormSetup {
  IMainView& View;
  IRegisterTabsView& RegisterTabs;  // the tab control of the "Регистры" page and its grids
  ISetRegForm& SetRegForm;          // the register write dialog
  IDispatcher& Dispatcher;
  const IClock& Clock;
  ISocket& Socket;
  std::string ProgramFolder;     // with a trailing "/"
  std::string SettingsFileName;  // full name of the settings file
  std::string LanguageFileName;  // full name of the translation file
};

class TMainForm final : private IQueWindow,
                        private IErrorLog,
                        private ITcpLinkHost,
                        private IConsoleHost {
 public:
  // The creation step: fields, caption, online state, serial bar, port list, queue.
  explicit TMainForm(const TMainFormSetup& setup);
  // Stops the serial I/O thread, then frees the queue.
  ~TMainForm();
  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;

  // The deferred start-up step at the first showing: the translation (translateWindows walks the
  // windows with it), the settings, the address handler, the counters. Runs once.
  void FormShow(const std::function<void(const TTranslation&)>& translateWindows);
  // The close request: writes the settings.
  void FormClose();

  // Timers.
  void Timer1Timer();
  void RegistryTickTimer();
  void BlinkTimerTimer();
  void FormResize();

  // A control's event, passed to its handler by the routing table (app/control_routes.h);
  // false when the event has none. A key that a handler took does not reach the field.
  bool ControlEvent(TControl control, TControlEvent event);

  // The window's own handlers. The table calls those that need no more than their control; the
  // front ends call StatusBarMouseUp, DigSysMenuPopup, Bin1Click and N1Click with what they need.
  void AddrComboBoxChange();
  void AddrComboBoxKeyPress();  // Enter in AddrComboBox or DeviceEdit (the key is swallowed)
  void AddrComboBoxDropDown();
  void DeviceEditChange();
  void SpeedBoxChange();  // SpeedBox, ParityBox, CRCCheckBox or asciiCheckBox changed
  void StatusBarMouseUp(int x);
  void N2Click();
  void TimeOutEditChange();
  void AttemptsEditChange();
  // The number-base menu DigSysMenu on a field with a number base: before it opens the item of
  // the field's base is ticked; a chosen item switches the base and converts the field's text.
  void DigSysMenuPopup(TControl field);
  void Bin1Click(TControl field, TNumBase base);
  // "Очистить" of the menu shared by the console log and the error page, on the log it was
  // opened on.
  void N1Click(TControl memo);

  // Link management.
  void ToggleConnection();
  void ReconnectSerial();
  void SetOnline(bool value) override;
  void StartOfflineBlink() override;

  bool Online() const { return FOnline; }
  // Whether Timer1's send step and RegistryTick's poll step have work: the send step while the
  // link is online and a request waits in the queue or for its answer, or the TCP link holds an
  // incomplete frame that the step drops when it has waited too long; the poll step while online
  // with the "Регистры" page shown. A 1 ms timer with nothing to do still wakes the program a
  // thousand times a second, so every front end runs each only while it has work and asks
  // again whenever its event loop is about to wait.
  bool SendStepWanted() const;
  bool PollStepWanted() const;
  // The TCP link holds the start of a frame whose rest has not come: the send steps drop it
  // when it has waited too long, on no deadline that the queue knows.
  bool HoldsIncompleteFrame() const {
    return FOnline && !FSerialLine && FTcpLink.HasIncompleteFrame();
  }

  // For a front end that arms each timer for its step's next work instead of ticking: the
  // milliseconds until the step is due (0: now), or nothing while it has none. Until an event
  // queues or answers a request, or changes a tab, the page or the link, a step before then does
  // nothing, so the front end asks again after each event and each step.
  std::optional<std::int64_t> SendStepDueInMs() const;
  std::optional<std::int64_t> PollStepDueInMs() const;
  std::int32_t BlinkCount() const { return FBlinkCount; }
  const std::string& BaseCaption() const { return FBaseCaption; }
  const std::string& DeviceAddrHex() const { return FDeviceAddrHex; }
  TWindowSize& WindowSize() { return FWindowSize; }
  TTiming& Timing() { return FTiming; }
  TQue& Que() { return *FQue; }
  TTrafficMonitor& Traffic() { return FTraffic; }
  // The pages' own logic, whose handlers the window calls directly.
  TQRegsClass& Registers() { return *FRegisters; }
  TRegisterPage& RegisterPage() { return *FRegisterPage; }
  TConsole& Console() { return *FConsole; }
  TSearchPage& SearchPage() { return *FSearchPage; }
  TIdentPage& IdentPage() { return *FIdentPage; }
  TRangeScanPage& RangeScanPage() { return *FRangeScanPage; }
  // DetectButton pressed or released (main_detect.cpp).
  void DetectButtonClick();
  TConfigurator& Configurator() { return *FConfigurator; }

  // The status bar's first panel, 50 pixels wide, toggles the link when clicked.
  static constexpr int kLinkPanelWidth = 50;
  // Roughly the time the serial I/O thread needs to close its port before a reopen.
  static constexpr int kReconnectDelayMs = 210;
  // The line speed of a first start, selected in SpeedBox when the settings select none.
  static constexpr std::int32_t kDefaultSpeed = 9600;

 private:
  class TSerialHost;
  void SelectDefaultSpeed();

  void RepaintStatusBar();
  // One send step over the current link: on TCP every step, on a serial line only while the I/O
  // thread accepts a frame.
  void SendStep();
  void OpenLink();
  void CloseLink();
  void StopSerialThread();
  // Serial-thread events, from the thread of the current generation only.
  void SerialReadyForFrame();

  // IQueWindow
  void SetIndicator(TColor colour) override;
  void WriteCounterPanels(const std::array<std::string, 5>& panels) override;
  void RestoreBaseCaption() override;
  void ClearSearchResults() override;
  void AddSearchResult(const std::string& line) override;
  void SetSearchProgress(const std::string& text) override;
  void ReleaseSearchButton() override;
  bool IsPingTicked() const override;
  int PingFunctionIndex() const override;
  TBytes DeviceAddr() const override { return FDeviceAddr; }
  // IErrorLog
  void AppendErrorLine(const std::string& line) override;
  // ITcpLinkHost
  void ClearQueue() override;
  void DeliverFrame(std::span<const std::uint8_t> frame) override;
  void AppendCaptionMark(const std::string& mark) override;
  void AddConsoleLine(const std::string& text) override;
  void AppendPlainErrorLine(const std::string& line) override;
  void ShowError(const std::string& text) override;
  // The serial thread's too: to the traffic monitor.
  void BytesDropped(const TBytes& bytes) override;
  // IConsoleHost
  bool IsOnline() const override { return FOnline; }
  void SaveCommands(const std::vector<std::string>& history) override;

  IMainView& FView;
  IRegisterTabsView& FRegisterTabs;
  IDispatcher& FDispatcher;
  const IClock& FClock;
  const std::string FProgramFolder;
  const std::string FSettingsFileName;
  const std::string FLanguageFileName;

  bool FOnline = false;
  // The link opened last is a serial line, not a host link.
  bool FSerialLine = false;
  std::int32_t FBlinkCount = 255;  // odd: an idle offline panel is not red
  std::string FBaseCaption;
  bool FFirstShow = true;
  TBytes FDeviceAddr{0};
  std::string FDeviceAddrHex = "00";
  TWindowSize FWindowSize;
  TTiming FTiming;

  // Every frame of the queue, recorded from its opening on; it outlives the queue that reports.
  TTrafficMonitor FTraffic;
  TQueFrameRecorder FTrafficRecorder{FTraffic};
  // The queue outlives the pages' objects, which queue requests into it.
  std::unique_ptr<TQue> FQue;
  std::unique_ptr<TQRegsClass> FRegisters;
  std::unique_ptr<TRegisterPage> FRegisterPage;
  std::unique_ptr<TConfigurator> FConfigurator;
  std::unique_ptr<TConsole> FConsole;
  std::unique_ptr<TSearchPage> FSearchPage;
  std::unique_ptr<TIdentPage> FIdentPage;
  std::unique_ptr<TRangeScanPage> FRangeScanPage;
  std::unique_ptr<TFunctionAnswerConsumers> FFunctionAnswers;
  std::unique_ptr<TRequestObservers> FRequestObservers;
  // The serial settings detection: the settings to try (SpeedBox and ParityBox items), the one
  // being tried, and the devices found at it.
  void DetectApply();
  void DetectOnline();
  void DetectSearchEnded();
  std::vector<TLineSetting> FDetectSettings;
  std::size_t FDetectIndex = 0;
  bool FDetecting = false;
  int FDetectFound = 0;
  // The devices found by the search running or last run, and the time it started.
  std::size_t FSearchFound = 0;
  std::uint64_t FSearchStartMs = 0;
  TTcpLink FTcpLink;
  std::unique_ptr<TCOMthread> FComThread;
  // Each opening of a serial link gets a host of its own; events of a thread that a newer one
  // replaced are dropped, so a late "offline" of the old port cannot take the new link down.
  std::shared_ptr<TSerialHost> FSerialHost;
  std::uint64_t FSerialGeneration = 0;
  // Delayed calls (the reconnect) check that the form still exists.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace vorbel
