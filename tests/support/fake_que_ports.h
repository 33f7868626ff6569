// Fakes of everything the transaction queue reaches outside itself, a clock that a test sets by
// hand, and a queue wired to them. Each fake records what it was told; the optional hooks let a
// test call back into the queue from inside a consumer, as the real consumers do.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/que_ports.h"
#include "engine/timing.h"
#include "engine/unit_que.h"
#include "engine/unit_types.h"

namespace vorbel {

// Readable colours in test failures.
inline void PrintTo(const TColor& colour, std::ostream* out) {
  *out << "RGB(" << int{colour.R} << ", " << int{colour.G} << ", " << int{colour.B} << ")";
}

inline void PrintTo(TRequestEnd end, std::ostream* out) {
  static const char* const kNames[] = {"reAnswered",  "reEchoDiffers", "reShortAnswer",
                                       "reException", "reOtherDevice", "reOtherDeviceDeclined",
                                       "reGivenUp",   "reBroadcast",   "reCleared"};
  *out << kNames[static_cast<std::size_t>(end)];
}

}  // namespace vorbel

namespace vorbel::testing {

class FakeClock final : public IClock {
 public:
  explicit FakeClock(std::uint64_t now = 0) : Now(now) {}
  std::uint64_t NowMs() const override { return Now; }
  std::string LocalDateTimeText() const override { return DateTime; }
  void Advance(std::uint64_t ms) { Now += ms; }

  std::uint64_t Now;
  std::string DateTime = "01.02.2026 10:20:30";
};

class FakeQueWindow final : public IQueWindow {
 public:
  void SetIndicator(TColor colour) override { Indicators.push_back(colour); }
  void WriteCounterPanels(const std::array<std::string, 5>& panels) override {
    Panels = panels;
    ++PanelWrites;
  }
  void RestoreBaseCaption() override { ++CaptionRestores; }
  void ClearSearchResults() override {
    SearchResults.clear();
    ++SearchClears;
  }
  void AddSearchResult(const std::string& line) override { SearchResults.push_back(line); }
  void SetSearchProgress(const std::string& text) override { Progress.push_back(text); }
  void ReleaseSearchButton() override { ++ButtonReleases; }
  bool IsPingTicked() const override { return PingTicked; }
  int PingFunctionIndex() const override { return PingFunction; }
  TBytes DeviceAddr() const override { return Device; }

  std::optional<TColor> Indicator() const {
    if (Indicators.empty()) return std::nullopt;
    return Indicators.back();
  }

  std::vector<TColor> Indicators;
  std::array<std::string, 5> Panels;
  int PanelWrites = 0;
  int CaptionRestores = 0;
  std::vector<std::string> SearchResults;  // the lines of the devices list
  int SearchClears = 0;
  std::vector<std::string> Progress;  // every text the progress label showed
  int ButtonReleases = 0;
  bool PingTicked = false;
  int PingFunction = 0;
  TBytes Device{0x01};
};

class FakeErrorLog final : public IErrorLog {
 public:
  void AppendErrorLine(const std::string& line) override { Lines.push_back(line); }
  std::vector<std::string> Lines;
};

class FakeConsoleLog final : public IConsoleLog {
 public:
  struct TLine {
    std::string Text;
    std::optional<TColor> Colour;
  };
  void AddLogLine(const std::string& text, std::optional<TColor> colour) override {
    Lines.push_back({text, colour});
  }
  std::vector<TLine> Lines;
};

class FakeRegisterMonitor final : public IRegisterMonitor {
 public:
  struct TEcho {
    std::uint16_t Address;
    bool Matched;
    friend bool operator==(const TEcho&, const TEcho&) = default;
  };
  void StoreAnswer(const TRegArray& values, std::uint8_t) override {
    Stored.push_back(values);
    if (OnStore) OnStore(values);
  }
  struct TBits {
    std::uint16_t Start;
    std::vector<bool> Bits;
    std::uint8_t Function;
    friend bool operator==(const TBits&, const TBits&) = default;
  };
  void StoreBits(std::uint16_t start, const std::vector<bool>& bits,
                 std::uint8_t function) override {
    StoredBits.push_back({start, bits, function});
  }
  void ShowEcho(std::uint16_t address, bool matched) override {
    Echoes.push_back({address, matched});
  }
  std::vector<TRegArray> Stored;
  std::vector<TBits> StoredBits;
  std::vector<TEcho> Echoes;
  std::function<void(const TRegArray&)> OnStore;
};

class FakeConfigReader final : public IConfigReader {
 public:
  struct TAnswer {
    TRegArray Values;
    std::uint8_t Function;
  };
  void AcceptAnswer(const TRegArray& values, std::uint8_t function) override {
    Answers.push_back({values, function});
    if (OnAccept) OnAccept(values, function);
  }
  std::vector<TAnswer> Answers;
  std::function<void(const TRegArray&, std::uint8_t)> OnAccept;
};

class FakeRequestObserver final : public IRequestObserver {
 public:
  void RequestEnded(const TPack& request, TRequestEnd end) override {
    Requests.push_back(request);
    Ends.push_back(end);
  }
  std::vector<TPack> Requests;  // as they ended
  std::vector<TRequestEnd> Ends;
};

// A queue wired to a full set of fakes, as the main window wires the real ports, and an observer
// of the requests' ends.
struct FakeQueRig {
  FakeQueRig() {
    Que.ErrorLog = &Errors;
    Que.ConsoleLog = &Console;
    Que.Registers = &Registers;
    Que.Configurator = &Configurator;
    Que.Observer = &Observer;
  }

  FakeClock Clock;
  TTiming Timing;
  FakeQueWindow Window;
  FakeErrorLog Errors;
  FakeConsoleLog Console;
  FakeRegisterMonitor Registers;
  FakeConfigReader Configurator;
  FakeRequestObserver Observer;
  TQue Que{Window, Clock, Timing};
};

// A whole Modbus TCP frame as a device sends it: the header with the transaction id and the
// body's length, then the body (unit identifier, function code, data).
inline TBytes TcpFrame(std::uint16_t transId, const TBytes& body) {
  const auto length = static_cast<std::uint16_t>(body.size());
  TBytes frame{static_cast<std::uint8_t>(transId >> 8), static_cast<std::uint8_t>(transId & 0xFF)};
  frame.insert(frame.end(), {0x00, 0x00, static_cast<std::uint8_t>(length >> 8),
                             static_cast<std::uint8_t>(length & 0xFF)});
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

}  // namespace vorbel::testing
