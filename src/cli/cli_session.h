// One run of vorbel-cli: the main window's logic behind the headless window, whose controls'
// changes reach the logic's routing table as the Qt window's do, with the link options typed
// into their fields; the send step when it has work; opening the link as the operator does
// (Enter in the address field); and the event loop that a command waits in while the queue
// carries its requests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/main.h"
#include "cli/cli_options.h"
#include "cli/cli_output.h"
#include "cli/cli_traffic.h"
#include "cli/headless_tabs.h"
#include "cli/headless_view.h"
#include "cli/register_recorder.h"
#include "cli/request_tally.h"
#include "engine/clock.h"
#include "posix/posix_dispatcher.h"
#include "posix/posix_loop.h"
#include "posix/posix_socket.h"

namespace vorbel::cli {

// Why a wait ended.
enum class TWaitEnd {
  weDone,      // what the command waited for came
  weLinkLost,  // the link went offline
  weOverdue,   // the requests took longer than their attempts can (a device that keeps asking
               // for the same request again, for one)
};

class TCliSession final : private IHeadlessWindow {
 public:
  // programPath finds the translation file beside the program.
  TCliSession(const TLinkOptions& link, const std::string& programPath, TCliOutput& output);
  ~TCliSession() override;
  TCliSession(const TCliSession&) = delete;
  TCliSession& operator=(const TCliSession&) = delete;

  // Enter in the address field; true once the link is online. Otherwise the reason is on
  // standard error.
  bool Open();

  TMainForm& Form() { return *FForm; }
  THeadlessView& View() { return FView; }
  TRegisterRecorder& Recorder() { return *FRecorder; }
  // How the requests of the command's purpose ended.
  TRequestTally& Tally() { return FTally; }
  TCliOutput& Output() { return FOutput; }
  std::uint64_t NowMs() const { return FClock.NowMs(); }
  const IClock& Clock() const { return FClock; }
  // The current device address as the requests carry it.
  TBytes DeviceAddr() const;
  // Requests of the purpose still in the queue.
  std::size_t Pending(TReqPurpose purpose) const;

  // Runs the event loop until done() holds, or the wait ends otherwise (see TWaitEnd). requests:
  // how many requests the wait may still have to carry one after another, which bounds it in
  // time.
  TWaitEnd Wait(const std::function<bool()>& done, std::int64_t requests);
  // Until the tally's requests have ended, or one of them failed.
  TWaitEnd WaitForTally(std::int64_t requests);
  // Runs the event loop until the moment (NowMs); false when the link went offline meanwhile.
  bool SleepUntil(std::uint64_t momentMs);
  // The reason of a wait's end on standard error; nothing for weDone.
  void ReportWaitEnd(TWaitEnd end);
  // Why a request delivered nothing, on standard error, where the error page has no line of it.
  void ReportFailure(TRequestEnd end);
  // The exit code of a wait for the tally's requests: ecSuccess when every one ended and
  // delivered, else the reason on standard error and ecFailure.
  int Verdict(TWaitEnd end);

  // Error boxes, and boxes of either kind, the window showed.
  int ErrorBoxes() const { return FErrorBoxes; }
  int Boxes() const { return FBoxes; }
  // Runs the event loop until the window has shown more than `before` boxes; false when none
  // came in time. The configurator posts the boxes of a read to show them once the answer's
  // handling has returned.
  bool WaitForBox(int before);
  // Where console lines, list lines and message boxes go; to standard error without a sink.
  std::function<void(const std::string&)> ConsoleSink;
  std::function<void(TControl, const std::string&)> MemoSink;
  std::function<void(const std::string&)> MessageSink;
  // Where the error page's lines go; to standard error without a sink.
  std::function<void(const std::string&)> ErrorSink;

 private:
  void TypeLinkOptions(const TLinkOptions& link);
  // The longest one request may take: all its attempts, each with the transmission of the
  // longest frames at the line speed.
  std::int64_t RequestLimitMs() const;
  // check: any callable giving std::optional<TWaitEnd>, taken as it is rather than wrapped in a
  // std::function, which would allocate at every wait.
  template <typename TCheck>
  std::optional<TWaitEnd> RunLoop(const TCheck& check, std::uint64_t deadlineMs);
  // One turn of the event loop, which sleeps until the deadline unless the send step or an
  // event has work before it.
  void Turn(std::uint64_t deadlineMs);
  // Timer1's send step, when it is due (NextSendStepMs); true when it ran.
  bool RunDueSendStep();
  // When the send step next has work: the queue's next due step, and while the TCP link holds
  // an incomplete frame Timer1's millisecond. A step due now follows the step before it by
  // Timer1's millisecond at least, so that requests queued together go out as Timer1 sent them;
  // an answer sends the next request at once by itself (TMainForm::DeliverFrame).
  std::optional<std::uint64_t> NextSendStepMs() const;

  // IHeadlessWindow
  void ConsoleLine(const std::string& text, std::optional<TColor> colour) override;
  void ErrorLine(const std::string& text) override;
  void MemoLine(TControl memo, const std::string& text) override;
  void MemoCleared(TControl) override {}
  void Box(const std::string& text, bool error) override;
  void ProcessEvents() override;
  void SetFastTimersRunning(bool running) override;

  TCliOutput& FOutput;
  const TLinkOptions FLink;
  TPosixLoop FLoop;
  TPosixDispatcher FDispatcher{FLoop};
  TSystemClock FClock;
  TPosixSocket FSocket{FLoop};
  THeadlessView FView;
  THeadlessTabs FTabs;
  TUnopenedSetRegForm FSetRegForm;
  std::optional<std::uint64_t> FLastSendStepMs;
  int FErrorBoxes = 0;
  int FBoxes = 0;
  TRequestTally FTally;
  std::unique_ptr<TCliTraffic> FTraffic;  // --trace, --capture
  // The form uses everything above and goes first.
  std::unique_ptr<TMainForm> FForm;
  std::unique_ptr<TRegisterRecorder> FRecorder;
};

}  // namespace vorbel::cli
