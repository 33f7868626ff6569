#include "cli/cli_session.h"

#include <algorithm>
#include <utility>

#include "app/unit_config.h"
#include "app/unit_translate.h"
#include "engine/unit_numbers.h"
#include "engine/unit_utils.h"
#include "traffic/exception_text.h"

namespace vorbel::cli {
namespace {

// The command line keeps no settings: its state comes from the arguments. The settings routines
// read this name as an empty file and refuse to replace it, since it is no regular file.
constexpr const char* kNoSettingsFile = "/dev/null";

// The longest Modbus frames (an RTU frame of 256 bytes, an ASCII frame of about twice that)
// in 11-bit characters, out and back.
constexpr std::int64_t kLongestLineBits = 2 * 513 * 11;
// What a request may take beyond its time-outs on any link: the send step, the event loop.
constexpr std::int64_t kAttemptSlackMs = 200;
// What a whole wait may take beyond its requests.
constexpr std::int64_t kWaitSlackMs = 2000;
// The least time a link gets to open.
constexpr std::int64_t kLeastOpeningMs = 1000;
// Timer1's interval.
constexpr std::uint64_t kTimer1Ms = 1;

}  // namespace

TCliSession::TCliSession(const TLinkOptions& link, const std::string& programPath,
                         TCliOutput& output)
    : FOutput(output), FLink(link), FView(*this) {
  const std::string folder = ProgramFolder(programPath);
  FForm = std::make_unique<TMainForm>(
      TMainFormSetup{FView, FTabs, FSetRegForm, FDispatcher, FClock, FSocket, folder,
                     kNoSettingsFile, LanguageFileName(folder, UserSettingsFolder())});
  FRecorder = std::make_unique<TRegisterRecorder>(FForm->Registers());
  FForm->Que().Registers = FRecorder.get();
  FForm->Que().Observer = &FTally;
  FTally.Next = &FForm->Registers();
  if (link.Trace || !link.CaptureFile.empty()) {
    FTraffic = std::make_unique<TCliTraffic>(link.Trace, link.CaptureFile,
                                             FForm->Traffic().Ring().Origin());
    FForm->Traffic().Listener = FTraffic.get();
  }
  ForwardControlChanges(FView, *FForm);
  FForm->FormShow([](const TTranslation&) {});
  TypeLinkOptions(link);
}

TCliSession::~TCliSession() {
  FForm.reset();
  FRecorder.reset();
}

void TCliSession::TypeLinkOptions(const TLinkOptions& link) {
  using C = TControl;
  FView.SetText(C::TimeOutEdit, std::to_string(link.TimeOut));
  FView.SetText(C::AttemptsEdit, std::to_string(link.Attempts));
  FView.SetItemIndex(C::SpeedBox, link.SpeedIndex);
  FView.SetItemIndex(C::ParityBox, link.ParityIndex);
  FView.SetChecked(C::CRCCheckBox, !link.NoCrc);
  FView.SetChecked(C::asciiCheckBox, link.Ascii);
  FView.SetItemIndex(C::FramingBox, link.FramingIndex);
  FView.SetText(C::InFlightEdit, std::to_string(link.InFlight));
  FView.SetItemIndex(C::DataBitsBox, link.DataBitsIndex);
  FView.SetItemIndex(C::StopBitsBox, link.StopBitsIndex);
  FView.SetChecked(C::EchoCheckBox, link.Echo);
  FView.SetChecked(C::TlsCheckBox, link.Tls);
  FView.SetText(C::TlsCaEdit, link.CaFile);
  FView.SetText(C::TlsCertEdit, link.CertFile);
  FView.SetText(C::TlsKeyEdit, link.KeyFile);
  FView.SetText(C::DeviceEdit, FormatWord(link.Device, FView.Base(C::DeviceEdit)));
  FView.SetText(C::AddrComboBox, link.Address);
}

// The check runs after each turn of the event loop, so that a wait ends as soon as the answer
// that ends it has been handled, not at a timer's next tick.
template <typename TCheck>
std::optional<TWaitEnd> TCliSession::RunLoop(const TCheck& check, std::uint64_t deadlineMs) {
  std::optional<TWaitEnd> end = check();
  while (!end && NowMs() < deadlineMs) {
    Turn(deadlineMs);
    end = check();
  }
  return end;
}

// Requests are queued by the commands and by the handlers of answers and time-outs alike, so the
// queue is looked at again before every wait; the loop sleeps through the time in which the send
// step has nothing to do, rather than waking every millisecond to find that out. A step may end
// what the wait waits for (a request given up): the turn after it does not sleep, so that the
// check sees it at once.
void TCliSession::Turn(std::uint64_t deadlineMs) {
  if (RunDueSendStep()) {
    FLoop.RunOnce(NowMs());
    return;
  }
  const std::optional<std::uint64_t> step = NextSendStepMs();
  FLoop.RunOnce(step ? std::min(*step, deadlineMs) : deadlineMs);
}

bool TCliSession::RunDueSendStep() {
  const std::optional<std::uint64_t> step = NextSendStepMs();
  const std::uint64_t now = NowMs();
  if (!step || *step > now) return false;
  FLastSendStepMs = now;
  FForm->Timer1Timer();
  return true;
}

std::optional<std::uint64_t> TCliSession::NextSendStepMs() const {
  if (!FForm || !FForm->SendStepWanted()) return std::nullopt;
  const std::uint64_t paced = FLastSendStepMs ? *FLastSendStepMs + kTimer1Ms : 0;
  std::optional<std::uint64_t> due;
  if (const std::optional<std::int64_t> inMs = FForm->Que().MsUntilSendTick())
    due = std::max(NowMs() + static_cast<std::uint64_t>(*inMs), paced);
  if (FForm->HoldsIncompleteFrame()) due = std::min(due.value_or(paced), paced);
  return due;
}

bool TCliSession::Open() {
  const int boxesBefore = FErrorBoxes;
  FForm->ControlEvent(TControl::AddrComboBox, TControlEvent::ceEnter);
  const std::int64_t limit =
      std::max<std::int64_t>(std::int64_t{FLink.TimeOut} * FLink.Attempts, kLeastOpeningMs);
  // A failed attempt ends with the offline blink or, when it could not start, an error box.
  const std::optional<TWaitEnd> end = RunLoop(
      [&]() -> std::optional<TWaitEnd> {
        if (FForm->Online()) return TWaitEnd::weDone;
        if (FForm->BlinkCount() == 0 || FErrorBoxes != boxesBefore) return TWaitEnd::weLinkLost;
        return std::nullopt;
      },
      NowMs() + static_cast<std::uint64_t>(limit));
  if (end == TWaitEnd::weDone) return true;
  std::string reason = "the link to " + FLink.Address + " could not be opened";
  if (!end) reason += " within " + std::to_string(limit) + " ms";
  FOutput.Diagnostic("vorbel-cli: " + reason);
  return false;
}

TBytes TCliSession::DeviceAddr() const {
  const auto id = TextToByte(FForm->DeviceAddrHex(), TNumBase::nbHex);
  return id ? id->Byte : TBytes{0};
}

std::size_t TCliSession::Pending(TReqPurpose purpose) const {
  const auto& requests = FForm->Que().Requests();
  return static_cast<std::size_t>(std::count_if(
      requests.begin(), requests.end(), [&](const TPack& r) { return r.Purpose == purpose; }));
}

std::int64_t TCliSession::RequestLimitMs() const {
  std::int64_t lineMs = 0;
  if (FForm->Que().Framing.Serial) {
    const std::int32_t speed = BaudrateValue(static_cast<TBaudrate>(FLink.SpeedIndex));
    if (speed > 0) lineMs = kLongestLineBits * 1000 / speed;
  }
  return std::int64_t{FLink.Attempts} * (FLink.TimeOut + lineMs + kAttemptSlackMs);
}

TWaitEnd TCliSession::Wait(const std::function<bool()>& done, std::int64_t requests) {
  const std::int64_t limit = std::max<std::int64_t>(requests, 1) * RequestLimitMs() + kWaitSlackMs;
  const std::optional<TWaitEnd> end = RunLoop(
      [&]() -> std::optional<TWaitEnd> {
        if (done()) return TWaitEnd::weDone;
        if (!FForm->Online()) return TWaitEnd::weLinkLost;
        return std::nullopt;
      },
      NowMs() + static_cast<std::uint64_t>(limit));
  return end.value_or(TWaitEnd::weOverdue);
}

TWaitEnd TCliSession::WaitForTally(std::int64_t requests) {
  return Wait([&] { return FTally.Ended() >= requests || FTally.Failed(); }, requests);
}

bool TCliSession::SleepUntil(std::uint64_t momentMs) {
  RunLoop(
      [&]() -> std::optional<TWaitEnd> {
        if (!FForm->Online()) return TWaitEnd::weLinkLost;
        return std::nullopt;
      },
      momentMs);
  return FForm->Online();
}

bool TCliSession::WaitForBox(int before) {
  // The link may close meanwhile: the box was posted before.
  return RunLoop(
             [&]() -> std::optional<TWaitEnd> {
               if (FBoxes > before) return TWaitEnd::weDone;
               return std::nullopt;
             },
             NowMs() + kWaitSlackMs)
      .has_value();
}

void TCliSession::ReportWaitEnd(TWaitEnd end) {
  switch (end) {
    case TWaitEnd::weDone:
      return;
    case TWaitEnd::weLinkLost:
      FOutput.Diagnostic("vorbel-cli: the link to " + FLink.Address + " closed");
      return;
    case TWaitEnd::weOverdue:
      FOutput.Diagnostic("vorbel-cli: the device did not finish its answers in time");
      return;
  }
}

void TCliSession::ReportFailure(TRequestEnd end) {
  switch (end) {
    case TRequestEnd::reEchoDiffers:
      FOutput.Diagnostic("vorbel-cli: the device echoed another value than the one written");
      return;
    case TRequestEnd::reOtherDeviceDeclined:
      FOutput.Diagnostic("vorbel-cli: another device answered in its place (83h)");
      return;
    case TRequestEnd::reBroadcast:
      FOutput.Diagnostic("vorbel-cli: no device answers a broadcast to device 0");
      return;
    case TRequestEnd::reCleared:
      FOutput.Diagnostic("vorbel-cli: the request was dropped with the queue");
      return;
    case TRequestEnd::reGivenUp:
      FOutput.Diagnostic("vorbel-cli: time-out: no answer to " + std::to_string(FLink.Attempts) +
                         " attempts");
      return;
    case TRequestEnd::reException: {
      const auto answer =
          LastFrameOf(FForm->Traffic().Ring(), TFrameOutcome::foAnswer, /*exception=*/true);
      FOutput.Diagnostic("vorbel-cli: exception " +
                         (answer ? ExceptionDescription(*answer->Key.Exception) : "reply"));
      return;
    }
    case TRequestEnd::reOtherDevice: {
      const auto answer = LastFrameOf(FForm->Traffic().Ring(), TFrameOutcome::foWrongDevice);
      const std::string other = answer && answer->Key.Device ? HexByte(*answer->Key.Device) : "--";
      FOutput.Diagnostic("vorbel-cli: wrong device: device " + other + " answered the request to " +
                         HexByte(FLink.Device));
      return;
    }
    case TRequestEnd::reShortAnswer:
      FOutput.Diagnostic("vorbel-cli: the answer held fewer values than its byte count says");
      return;
    case TRequestEnd::reAnswered:
      return;
  }
}

int TCliSession::Verdict(TWaitEnd end) {
  if (end != TWaitEnd::weDone) {
    ReportWaitEnd(end);
    return ecFailure;
  }
  if (const std::optional<TRequestEnd> failure = FTally.FirstFailure()) {
    ReportFailure(*failure);
    return ecFailure;
  }
  return ecSuccess;
}

void TCliSession::ConsoleLine(const std::string& text, std::optional<TColor>) {
  if (ConsoleSink)
    ConsoleSink(text);
  else
    FOutput.Diagnostic(text);
}

void TCliSession::ErrorLine(const std::string& text) {
  if (ErrorSink)
    ErrorSink(text);
  else
    FOutput.Diagnostic(text);
}

void TCliSession::MemoLine(TControl memo, const std::string& text) {
  if (MemoSink) MemoSink(memo, text);
}

void TCliSession::Box(const std::string& text, bool error) {
  ++FBoxes;
  if (error) {
    ++FErrorBoxes;
    FOutput.Diagnostic("vorbel-cli: " + BoxLines(text));
    return;
  }
  if (MessageSink)
    MessageSink(BoxLines(text));
  else
    FOutput.Diagnostic(BoxLines(text));
}

// What is ready now, without waiting.
void TCliSession::ProcessEvents() {
  FLoop.RunOnce(NowMs());
}

// The command line has no register page to show: its read command runs the poll step itself,
// and the send step runs at the turns of its loop (Turn) while the link is online.
void TCliSession::SetFastTimersRunning(bool) {}

}  // namespace vorbel::cli
