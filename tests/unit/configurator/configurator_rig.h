// A configurator wired to a real queue over fakes and to a fake window, with a temporary folder
// for its files, as the configurator tests share them.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "configurator/unit_configurator.h"
#include "engine/unit_types.h"
#include "support/fake_main_view.h"
#include "support/fake_que_ports.h"
#include "support/manual_dispatcher.h"
#include "support/temp_folder.h"

namespace vorbel::test {

// "10 00 64" for the bytes 10h 00h 64h.
inline std::string Hex(const TBytes& bytes) {
  std::string text;
  for (const std::uint8_t byte : bytes) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", byte);
    if (!text.empty()) text += ' ';
    text += digits;
  }
  return text;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

inline std::optional<std::string> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct TConfiguratorRig {
  TConfiguratorRig() {
    View.SetDesignedState();
    View.SetActivePage(TMainPage::Configurator);
    Rig.Que.Configurator = &Configurator;
    Rig.Window.Device = {0x11};
  }

  // The file to write to the device, named in ConfigFileEdit1.
  void WriteConfig(const std::string& bytes) {
    WriteBytes(ConfigPath, bytes);
    View.SetText(TControl::ConfigFileEdit1, ConfigPath);
  }

  // The protocol data units in the queue, in order.
  std::vector<TBytes> Pdus() const {
    std::vector<TBytes> pdus;
    for (const TPack& pack : Rig.Que.Requests())
      pdus.push_back(pack.Pdu);
    return pdus;
  }

  // Sends the oldest request due and answers it as the device does: its own address, the
  // request's function code, the byte count and the data bytes. The window's loop then runs what
  // the answer posted.
  void AnswerNext(const TBytes& data) {
    HandleNextAnswer(data);
    Dispatcher.RunPending();
  }
  void HandleNextAnswer(const TBytes& data) {
    const std::optional<TBytes> frame = Rig.Que.SendTick();
    ASSERT_TRUE(frame.has_value());
    ASSERT_GE(frame->size(), 8u);
    const auto transId = static_cast<std::uint16_t>(((*frame)[0] << 8) | (*frame)[1]);
    TBytes body{(*frame)[6], (*frame)[7], static_cast<std::uint8_t>(data.size())};
    body.insert(body.end(), data.begin(), data.end());
    Rig.Que.HandleAnswer(testing::TcpFrame(transId, body));
  }

  std::vector<TBox> BoxesOf(TBoxKind kind) const {
    std::vector<TBox> boxes;
    for (const TBox& box : View.Boxes) {
      if (box.Kind == kind) boxes.push_back(box);
    }
    return boxes;
  }

  TTempFolder Folder;
  std::string ConfigPath = Folder.File("dev_config.txt");
  testing::FakeQueRig Rig;
  FakeMainView View;
  TManualDispatcher Dispatcher;
  TConfigurator Configurator{View, Rig.Que, Rig.Window, Dispatcher};
};

}  // namespace vorbel::test
