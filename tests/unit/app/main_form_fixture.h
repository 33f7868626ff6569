// The main window's logic against a window without a toolkit, a socket without a network and a
// dispatcher that the test pumps, wired as the Qt window wires it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main.h"
#include "support/fake_main_view.h"
#include "support/fake_que_ports.h"
#include "support/fake_register_view.h"
#include "support/fake_socket.h"
#include "support/file_contents.h"
#include "support/manual_dispatcher.h"

namespace vorbel::test {

class MainFormTest : public ::testing::Test {
 protected:
  MainFormTest() {
    View.SetDesignedState();
    Form = std::make_unique<TMainForm>(
        TMainFormSetup{View, Tabs, SetRegForm, Dispatcher, Clock, Socket, Files.Folder(),
                       Files.Folder() + "vorbel.ini", Files.Folder() + "language.ini"});
    // The window forwards its controls' changes as the Qt window does.
    using C = TControl;
    View.OnChange(C::AddrComboBox, [this] { Form->AddrComboBoxChange(); });
    View.OnChange(C::DeviceEdit, [this] { Form->DeviceEditChange(); });
    for (const C c : {C::SpeedBox, C::ParityBox, C::CRCCheckBox, C::asciiCheckBox})
      View.OnChange(c, [this] { Form->SpeedBoxChange(); });
    View.OnChange(C::TimeOutEdit, [this] { Form->TimeOutEditChange(); });
    View.OnChange(C::AttemptsEdit, [this] { Form->AttemptsEditChange(); });
    View.OnChange(C::CheckBox1, [this] { Form->SearchPage().CheckBox1Click(); });
    // The operator's device: without a valid identifier no link opens.
    View.SetText(C::DeviceEdit, "1");
  }

  // Runs the blink timer n times and records whether panel 0 was drawn red each time.
  std::vector<bool> BlinkTicks(int n) {
    std::vector<bool> red;
    for (int i = 0; i < n; ++i) {
      Form->BlinkTimerTimer();
      red.push_back(View.LinkStateRedFill);
    }
    return red;
  }

  void OpenTcp(const std::string& address) {
    View.SetText(TControl::AddrComboBox, address);
    Form->AddrComboBoxKeyPress();
    Socket.Accept();
  }

  TTempFolder Files;
  FakeMainView View;
  vorbel::testing::FakeTabsView Tabs;
  vorbel::testing::FakeSetRegForm SetRegForm;
  TManualDispatcher Dispatcher;
  vorbel::testing::FakeClock Clock;
  TFakeSocket Socket;
  std::unique_ptr<TMainForm> Form;
};

}  // namespace vorbel::test
