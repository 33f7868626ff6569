// What the transaction queue reaches outside itself: the window's indicator, counters, caption
// and search widgets, the error page, the console log, and the two consumers of read answers.
// The queue calls nothing else, so every rule of it runs against fakes in tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/unit_types.h"

namespace vorbel {

// The window operations that the queue, the answer handler, the ping and the search use.
class IQueWindow {
 public:
  virtual ~IQueWindow() = default;
  // The link indicator Shape1: white, green or red.
  virtual void SetIndicator(TColor colour) = 0;
  // Status bar panels 1 to 5, already composed ("В очереди: 3"); the status bar is repainted.
  virtual void WriteCounterPanels(const std::array<std::string, 5>& panels) = 0;
  // Sets the window caption back to the caption saved at the end of the window's creation.
  virtual void RestoreBaseCaption() = 0;
  // The search page: the list of devices found, the progress label, the toggle button.
  virtual void ClearSearchResults() = 0;
  virtual void AddSearchResult(const std::string& line) = 0;
  virtual void SetSearchProgress(const std::string& text) = 0;
  virtual void ReleaseSearchButton() = 0;
  // The "Ping func. " check box and the ping function list (item index 0 to 4).
  virtual bool IsPingTicked() const = 0;
  virtual int PingFunctionIndex() const = 0;
  // The current device identifier as a one-byte string.
  virtual TBytes DeviceAddr() const = 0;
};

// The error page: appends a line (already time-stamped), scrolls to it and marks the page's tab
// when another page is shown.
class IErrorLog {
 public:
  virtual ~IErrorLog() = default;
  virtual void AppendErrorLine(const std::string& line) = 0;
};

// The console log of the "Команды" page; no colour means the log's default text colour.
class IConsoleLog {
 public:
  virtual ~IConsoleLog() = default;
  virtual void AddLogLine(const std::string& text, std::optional<TColor> colour) = 0;
};

// The register monitor's side of read answers and write echoes.
class IRegisterMonitor {
 public:
  virtual ~IRegisterMonitor() = default;
  virtual void StoreAnswer(const TRegArray& values) = 0;
  virtual void ShowEcho(std::uint16_t address, bool matched) = 0;
};

// The configurator's side of the answers to its reads.
class IConfigReader {
 public:
  virtual ~IConfigReader() = default;
  virtual void AcceptAnswer(const TRegArray& values, std::uint8_t function) = 0;
};

}  // namespace vorbel
