// The main window's logic as the Qt program runs it, only without a window: a fake view that the
// test types into, the real Qt socket and main-thread dispatcher, the system clock, and the send
// timer Timer1 ticking every millisecond on the Qt event loop. Header-only because it needs Qt,
// which the support library does not link; for the integration tests and the link benchmark,
// which run inside a QCoreApplication.
#pragma once

#include <stdlib.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "app/main.h"
#include "engine/clock.h"
#include "platform/qt_dispatcher.h"
#include "platform/qt_socket.h"
#include "support/fake_main_view.h"
#include "support/fake_register_view.h"
#include "support/modbus_peers.h"

namespace vorbel::test {

class TMainFormRig {
 public:
  TMainFormRig() : FFolder(MakeFolder()) {
    View.SetDesignedState();
    Form = std::make_unique<TMainForm>(
        TMainFormSetup{View, Tabs, SetRegForm, Dispatcher, Clock, Socket, FFolder + "/",
                       FFolder + "/vorbel.ini", FFolder + "/language.ini"});
    // The controls forward their changes as the Qt window does.
    using C = TControl;
    View.OnChange(C::AddrComboBox, [this] { Form->AddrComboBoxChange(); });
    View.OnChange(C::DeviceEdit, [this] { Form->DeviceEditChange(); });
    for (const C c : {C::SpeedBox, C::ParityBox, C::CRCCheckBox, C::asciiCheckBox})
      View.OnChange(c, [this] { Form->SpeedBoxChange(); });
    View.OnChange(C::TimeOutEdit, [this] { Form->TimeOutEditChange(); });
    View.OnChange(C::AttemptsEdit, [this] { Form->AttemptsEditChange(); });
    Form->FormShow([](const TTranslation&) {});
    View.SetText(C::DeviceEdit, "1");
    // The window runs Timer1 only while online; the send step itself checks that, and a timer
    // that always ticks keeps WaitFor awake.
    FTimer1.setTimerType(Qt::PreciseTimer);
    FTimer1.setInterval(1);
    QObject::connect(&FTimer1, &QTimer::timeout, [this] { Form->Timer1Timer(); });
    FTimer1.start();
  }

  ~TMainFormRig() {
    FTimer1.stop();
    Form.reset();
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
  }

  TMainFormRig(const TMainFormRig&) = delete;
  TMainFormRig& operator=(const TMainFormRig&) = delete;

  // SpeedBox entries.
  static constexpr int kSpeed256000 = 0;
  static constexpr int kSpeed115200 = 2;

  // Types the address and presses Enter in the field, as the operator opens (or closes) a link.
  void EnterAddress(const std::string& address) {
    View.SetText(TControl::AddrComboBox, address);
    Form->AddrComboBoxKeyPress();
  }
  // Opens the link to the slave as the operator does: for a serial line the speed and the ASCII
  // box of the serial bar first (check sums on, no parity, as designed), then the address and
  // Enter. False when the link does not come online within the limit.
  bool OpenLink(const std::string& address, TPeerFraming framing, std::chrono::milliseconds limit,
                int speedEntry = kSpeed115200) {
    if (framing != TPeerFraming::pfTcp) {
      View.SetItemIndex(TControl::SpeedBox, speedEntry);
      View.SetChecked(TControl::asciiCheckBox, framing == TPeerFraming::pfAscii);
    }
    EnterAddress(address);
    return WaitOnline(limit);
  }

  // Runs the event loop until the condition holds; false when the time runs out first.
  template <typename TCondition>
  bool WaitFor(TCondition condition, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    while (!condition()) {
      if (deadline.hasExpired()) return false;
      // Timer1 wakes the loop every millisecond at the latest.
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
  }
  bool WaitOnline(std::chrono::milliseconds limit) {
    return WaitFor([this] { return Form->Online(); }, limit);
  }
  // Every request answered or given up.
  bool WaitIdle(std::chrono::milliseconds limit) {
    return WaitFor([this] { return Form->Que().QueuedCount() == 0; }, limit);
  }

  TQue& Que() { return Form->Que(); }

  FakeMainView View;
  testing::FakeTabsView Tabs;
  testing::FakeSetRegForm SetRegForm;
  // The dispatcher and the socket outlive the form, whose serial thread and TCP link use them.
  TQtDispatcher Dispatcher;
  TSystemClock Clock;
  TQtSocket Socket;
  std::unique_ptr<TMainForm> Form;

 private:
  static std::string MakeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vorbel-rig-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
  }

  const std::string FFolder;  // the program's folder: settings and translation files
  QTimer FTimer1;
};

}  // namespace vorbel::test
