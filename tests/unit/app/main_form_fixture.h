// The main window's logic against a window without a toolkit, a socket without a network and a
// dispatcher that the test pumps; the changes of its controls reach the logic's routing table as
// the Qt window's do.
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
    ForwardControlChanges(View, *Form);
    // The operator's device: without a valid identifier no link opens.
    View.SetText(TControl::DeviceEdit, "1");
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

  // Types the address, presses Enter in the field and lets the peer accept.
  void OpenTcp(const std::string& address) {
    View.SetText(TControl::AddrComboBox, address);
    Press(TControl::AddrComboBox, TControlEvent::ceEnter);
    Socket.Accept();
  }

  // What the operator does to a control that has no change of its state: a click, a key, the
  // opening of a list.
  void Press(TControl control, TControlEvent event) { Form->ControlEvent(control, event); }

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
