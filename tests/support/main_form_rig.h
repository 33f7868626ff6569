// The main window's logic as the Qt program runs it, only without a window: a fake view that the
// test types into, whose changes reach the logic's routing table, the real Qt socket and
// main-thread dispatcher, the system clock, and the send timer Timer1 ticking every millisecond
// on the Qt event loop while the send step has work. Header-only because it needs Qt,
// which the support library does not link; for the integration tests and the link benchmark,
// which run inside a QCoreApplication.
#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>

#include "app/main.h"
#include "engine/clock.h"
#include "platform/qt_dispatcher.h"
#include "platform/qt_socket.h"
#include "support/fake_main_view.h"
#include "support/fake_register_view.h"
#include "support/modbus_peers.h"
#include "support/temp_folder.h"

namespace vorbel::test {

class TMainFormRig {
 public:
  TMainFormRig() {
    View.SetDesignedState();
    Form = std::make_unique<TMainForm>(
        TMainFormSetup{View, Tabs, SetRegForm, Dispatcher, Clock, Socket, FFolder.Folder(),
                       FFolder.File("vorbel.ini"), FFolder.File("language.ini")});
    ForwardControlChanges(View, *Form);
    Form->FormShow([](const TTranslation&) {});
    View.SetText(TControl::DeviceEdit, "1");
    // Timer1 ticks while the send step has work, as the program runs it: looked at again after
    // each tick and each time the event loop is about to wait.
    FTimer1.setTimerType(Qt::PreciseTimer);
    FTimer1.setInterval(1);
    QObject::connect(&FTimer1, &QTimer::timeout, [this] {
      Form->Timer1Timer();
      RunTimer1();
    });
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &FTimer1, [this] { RunTimer1(); });
  }

  ~TMainFormRig() {
    FTimer1.stop();
    Form.reset();
  }

  TMainFormRig(const TMainFormRig&) = delete;
  TMainFormRig& operator=(const TMainFormRig&) = delete;

  // SpeedBox entries.
  static constexpr int kSpeed256000 = 0;
  static constexpr int kSpeed115200 = 2;

  // Types the address and presses Enter in the field, as the operator opens (or closes) a link.
  void EnterAddress(const std::string& address) {
    View.SetText(TControl::AddrComboBox, address);
    Form->ControlEvent(TControl::AddrComboBox, TControlEvent::ceEnter);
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

  // Runs the event loop until the condition holds; false when the time runs out first. The
  // condition is looked at after every round of the loop, and the loop wakes at the deadline
  // when nothing else happens.
  template <typename TCondition>
  bool WaitFor(TCondition condition, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    QTimer wakeUp;
    wakeUp.setSingleShot(true);
    wakeUp.start(limit);
    while (!condition()) {
      if (deadline.hasExpired()) return false;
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
  // Form is null while it is made and destroyed.
  void RunTimer1() {
    const bool wanted = Form && Form->SendStepWanted();
    if (wanted && !FTimer1.isActive())
      FTimer1.start();
    else if (!wanted && FTimer1.isActive())
      FTimer1.stop();
  }

  const TTempFolder FFolder;  // the program's folder: settings and translation files
  QTimer FTimer1;
};

}  // namespace vorbel::test
