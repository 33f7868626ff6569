#include "cli/cli_session.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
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

}  // namespace

TCliSession::TCliSession(const TLinkOptions& link, const std::string& programPath,
                         TCliOutput& output)
    : FOutput(output), FLink(link), FView(*this) {
  FTimer1.setTimerType(Qt::PreciseTimer);
  FTimer1.setInterval(1);
  FWakeUp.setTimerType(Qt::PreciseTimer);
  FWakeUp.setSingleShot(true);
  QObject::connect(&FTimer1, &QTimer::timeout, [this] {
    FForm->Timer1Timer();
    RunFastTimers();
  });
  // Requests are queued by the commands and by the handlers of answers and time-outs alike, so
  // the queue is looked at again each time the event loop is about to wait.
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   &FTimer1, [this] { RunFastTimers(); });

  const std::string folder = ProgramFolder(programPath);
  FForm = std::make_unique<TMainForm>(
      TMainFormSetup{FView, FTabs, FSetRegForm, FDispatcher, FClock, FSocket, folder,
                     kNoSettingsFile, LanguageFileName(folder, UserSettingsFolder())});
  FRecorder = std::make_unique<TRegisterRecorder>(FForm->Registers());
  FForm->Que().Registers = FRecorder.get();
  FForm->Que().Observer = &FTally;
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
  FTimer1.stop();
  FWakeUp.stop();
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
  FView.SetText(C::DeviceEdit, FormatWord(link.Device, FView.Base(C::DeviceEdit)));
  FView.SetText(C::AddrComboBox, link.Address);
}

// The check runs each time the event loop has handled what was pending, so that a wait ends
// as soon as the answer that ends it has been handled, not at a timer's next tick. The loop is
// run here rather than in an event loop object of its own: ending one of those posts a wake-up
// to the loop, which would cost every exchange another round through it.
template <typename TCheck>
std::optional<TWaitEnd> TCliSession::RunLoop(const TCheck& check, std::uint64_t deadlineMs) {
  std::optional<TWaitEnd> end = check();
  while (!end && NowMs() < deadlineMs) {
    ArmWakeUp(deadlineMs);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    end = check();
  }
  return end;
}

// One timer serves every wait. It is started again only when it has fired or would fire after
// this deadline, so that waits one after another do not each register a timer; a wake-up before
// the deadline only lets the loop look once more.
void TCliSession::ArmWakeUp(std::uint64_t deadlineMs) {
  if (FWakeUp.isActive() && FWakeUpAtMs <= deadlineMs) return;
  const std::uint64_t now = NowMs();
  const std::uint64_t delay = deadlineMs > now ? deadlineMs - now : 0;
  FWakeUp.start(static_cast<int>(std::min<std::uint64_t>(delay, INT32_MAX)));
  FWakeUpAtMs = deadlineMs;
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

void TCliSession::ProcessEvents() {
  QCoreApplication::processEvents();
}

void TCliSession::SetFastTimersRunning(bool) {
  RunFastTimers();
}

// The command line has no register page to show: its read command runs the poll step itself,
// so Timer1 is its only fast timer. The form calls in while it is being made.
void TCliSession::RunFastTimers() {
  const bool wanted = FForm && FForm->SendStepWanted();
  if (wanted && !FTimer1.isActive())
    FTimer1.start();
  else if (!wanted && FTimer1.isActive())
    FTimer1.stop();
}

}  // namespace vorbel::cli
