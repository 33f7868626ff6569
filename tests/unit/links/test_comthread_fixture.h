// The serial I/O thread on a pseudo-terminal whose far end the test plays, with a host that
// writes every call into one log in call order ("Online 1", "Frame 0103020001F9", "Ready").
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/timing.h"
#include "engine/unit_utils.h"
#include "links/unit_COMthread.h"
#include "support/manual_dispatcher.h"
#include "support/pty_pair.h"

namespace vorbel::test {

using namespace std::chrono_literals;
using TLog = std::vector<std::string>;

// Bytes written as hexadecimal text, blanks allowed: "01 03 02".
inline TBytes Bytes(std::string_view hex) {
  return HexToBytes(KeepHexDigits(hex));
}

inline TBytes WithCrc(TBytes frame) {
  const std::uint16_t crc = Crc16(frame);
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  return frame;
}

// Device 01h, one holding register from address 0.
inline const TBytes kRequest = Bytes("01 03 00 00 00 01 84 0A");

// The host's calls without the caption marks, which a pause of the test between two chunks adds
// on a loaded machine.
inline TLog WithoutMarks(const TLog& log) {
  TLog calls;
  for (const std::string& call : log)
    if (call != "Mark .") calls.push_back(call);
  return calls;
}

class TRecordingComHost : public ICOMthreadHost {
 public:
  void SetOnline(bool online) override {
    Log.push_back(online ? "Online 1" : "Online 0");
    Online = online;
  }
  void StartOfflineBlink() override { Log.push_back("Blink"); }
  void AppendPlainErrorLine(const std::string& line) override { Log.push_back("Line " + line); }
  void LogError(const std::string& text) override { Log.push_back("Error " + text); }
  void CountUndefined() override { Log.push_back("UnDef"); }
  void ShowMessage(const std::string& text) override { Log.push_back("Message " + text); }
  void AppendCaptionMark(const std::string& mark) override { Log.push_back("Mark " + mark); }
  void DeliverFrame(const TBytes& frame) override {
    Log.push_back("Frame " + HexDump(frame, THexStyle::Packed));
    Frames.push_back(frame);
  }
  void ReadyForFrame() override {
    Log.push_back("Ready");
    if (OnReady) OnReady();
  }

  TLog Log;
  std::vector<TBytes> Frames;
  bool Online = false;
  std::function<void()> OnReady;  // the program's send step
};

class ComThreadTest : public ::testing::Test {
 protected:
  TManualDispatcher Dispatcher;
  TPtyPair Pty;
  TRecordingComHost Host;
  TTiming Timing;
  std::unique_ptr<TCOMthread> Thread;

  void SetUp() override { Timing.TimeOut = 100; }

  // Creates and starts the thread on the pseudo-terminal (or the port given), as link
  // management does.
  void Create(bool ascii, bool noCheck, std::int32_t baud = 9600, TParity parity = TParity::paNone,
              const std::string& port = "", bool echo = false) {
    Thread = std::make_unique<TCOMthread>(Dispatcher, Host, Timing);
    Thread->FEcho = echo;
    Thread->FPortName = port.empty() ? Pty.Path() : port;
    Thread->FBaudRate = baud;
    Thread->FParity = parity;
    Thread->FAscii = ascii;
    Thread->FNoCheck = noCheck;
    Thread->Start();
  }

  // Starts the thread and waits until it is online and ready; the log starts empty then.
  void StartOnline(bool ascii, bool noCheck, std::int32_t baud = 9600, bool echo = false) {
    Create(ascii, noCheck, baud, TParity::paNone, "", echo);
    ASSERT_TRUE(Dispatcher.PumpUntil([&] { return Host.Log.size() >= 2; }));
    ASSERT_EQ(Host.Log, (TLog{"Online 1", "Ready"}));
    Host.Log.clear();
  }

  // Hands the request over and returns once the far end has received it and the port's
  // transmitter-empty event, which follows every write, has been handled.
  void Request(const TBytes& request = kRequest) {
    ASSERT_EQ(Thread->State(), TTransferState::tsReady);
    const std::size_t ran = Dispatcher.RunCount();
    Thread->SendFrame(request);
    ASSERT_EQ(Pty.Far().Read(request.size(), 2s), request);
    ASSERT_TRUE(Dispatcher.PumpUntil([&] { return Dispatcher.RunCount() > ran; }));
  }

  // The far end sends the bytes; returns once the thread has taken and handled them. The
  // terminal passes written bytes on to the device a moment later, so an empty input queue alone
  // does not tell: the port's event for the bytes must have run as well.
  void Answer(const TBytes& bytes) {
    const std::size_t ran = Dispatcher.RunCount();
    Pty.Far().Write(bytes);
    ASSERT_TRUE(Dispatcher.PumpUntil([&] {
      return Dispatcher.RunCount() > ran && Dispatcher.PendingCount() == 0 &&
             Pty.DeviceInQueue() == 0;
    }));
  }
  void Answer(std::string_view text) { Answer(TBytes(text.begin(), text.end())); }

  // Pumps past the answer time-out.
  void OutlastTimeOut() { Dispatcher.PumpFor(std::chrono::milliseconds(Timing.TimeOut + 50)); }
};

}  // namespace vorbel::test
