// What the transaction queue reaches outside itself: the window's indicator, counters, caption
// and search widgets, the error page, the console log, the two consumers of read answers, and
// whoever wants to know how each request ended. The queue calls nothing else, so every rule of
// it runs against fakes in tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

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
  // The values of a read answer with the read function (01h to 04h) that they were read with.
  virtual void StoreAnswer(const TRegArray& values, std::uint8_t function) = 0;
  // The same answer of a 01h or 02h read coil by coil: bits[i] is the item at start + i, for the
  // quantity that was read (the answer's padding bits are not among them).
  virtual void StoreBits(std::uint16_t /*start*/, const std::vector<bool>& /*bits*/,
                         std::uint8_t /*function*/) {}
  virtual void ShowEcho(std::uint16_t address, bool matched) = 0;
};

// The configurator's side of the answers to its reads.
class IConfigReader {
 public:
  virtual ~IConfigReader() = default;
  virtual void AcceptAnswer(const TRegArray& values, std::uint8_t function) = 0;
  // The same answer of a 01h or 02h read coil by coil, as StoreBits has it; it comes before
  // AcceptAnswer, and a configurator takes one of the two, by the coil layout of its read.
  virtual void AcceptBits(std::uint16_t /*start*/, const std::vector<bool>& /*bits*/,
                          std::uint8_t /*function*/) {}
};

// The answers to the requests of TReqPurpose::rpFunction, exception replies too: answer is the
// function code and data, checked to fit the request as every answer is.
class IFunctionAnswers {
 public:
  virtual ~IFunctionAnswers() = default;
  virtual void AcceptFunctionAnswer(const TPack& request, std::span<const std::uint8_t> answer) = 0;
};

// How a request left the queue. Only reAnswered, and reBroadcast for a request that awaits no
// answer, delivered what the request was sent for.
enum class TRequestEnd : std::uint8_t {
  // Its answer: a read's values delivered, a write echoed as it was sent, the ping answered; for
  // a console request any answer, which is shown and never examined.
  reAnswered,
  reEchoDiffers,  // a 06h echo of the written register with another value
  reShortAnswer,  // a read answer with less data than its byte count: nothing delivered
  reException,    // an exception reply of the request's device
  // An answer from another device, counted as undefined; also a device that keeps asking for the
  // request again (05h) when its attempts are used up.
  reOtherDevice,
  reOtherDeviceDeclined,  // 83h from another device: ended without a count or a line
  reGivenUp,              // no answer within its attempts (a console request: its one attempt)
  reBroadcast,            // sent to device 0 of a serial line, which no device answers
  reCleared,              // removed by Clear, unsent or unanswered
};

// Told once of every request that leaves the queue, after the queue has done all it does at
// that end (lines, counters, indicator, consumers, the next ping or search request). A request
// made new again is not ended, nor one removed by a direct call of Remove.
class IRequestObserver {
 public:
  virtual ~IRequestObserver() = default;
  virtual void RequestEnded(const TPack& request, TRequestEnd end) = 0;
};

}  // namespace vorbel
