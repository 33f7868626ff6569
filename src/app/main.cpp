#include "app/main.h"

#include <array>
#include <cctype>
#include <optional>

#include "app/tab_settings.h"
#include "build_info.h"
#include "console/search_progress.h"
#include "engine/unit_messages.h"
#include "engine/unit_numbers.h"
#include "links/unit_com_ports.h"
#include "links/unit_link_address.h"

namespace vorbel {

std::string VersionText() {
  return std::to_string(build::kVersionMajor) + "." + std::to_string(build::kVersionMinor) + "." +
         std::to_string(build::kVersionPatch) + ".b" + std::to_string(build::kVersionTweak);
}

bool HasTopSwitch(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument.size() != 4) continue;
    std::string lower;
    for (const char c : argument)
      lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "-top") return true;
  }
  return false;
}

std::int32_t SpeedOfEntry(const std::vector<std::string>& items, int index) {
  if (index < 0 || index >= static_cast<int>(items.size())) return 0;
  // The entries are right-aligned by leading blanks, which the integer reading skips.
  return ReadInt(items[static_cast<std::size_t>(index)]).value_or(0);
}

TMainForm::TMainForm(const TMainFormSetup& setup)
    : FView(setup.View),
      FRegisterTabs(setup.RegisterTabs),
      FDispatcher(setup.Dispatcher),
      FClock(setup.Clock),
      FProgramFolder(setup.ProgramFolder),
      FSettingsFileName(setup.SettingsFileName),
      FLanguageFileName(setup.LanguageFileName),
      FTcpLink(setup.Socket, *this) {
  FView.SetText(TControl::ConfigFileEdit1, FProgramFolder + FView.Text(TControl::ConfigFileEdit1));
  FView.SetText(TControl::ConfigFileEdit2, FProgramFolder + FView.Text(TControl::ConfigFileEdit2));
  FView.SetCaption("Vorbel v" + VersionText());
  SetOnline(false);
  FView.SetVisible(TControl::Panel2, false);
  FView.SetItems(TControl::AddrComboBox, ListComPorts(SerialDeviceTable(), "/dev/"));
  FBaseCaption = FView.Caption();
  FView.SetActivePage(TMainPage::Registers);
  FQue = std::make_unique<TQue>(static_cast<IQueWindow&>(*this), FClock, FTiming);
  FQue->ErrorLog = this;
  FQue->Frames = &FTrafficRecorder;
  FRegisters = std::make_unique<TQRegsClass>(FView, setup.RegisterTabs, *FQue, FClock, FDispatcher);
  FQue->Registers = FRegisters.get();
  FRegisterPage =
      std::make_unique<TRegisterPage>(*FRegisters, FView, setup.RegisterTabs, setup.SetRegForm,
                                      *FQue, static_cast<const IQueWindow&>(*this));
  FConfigurator = std::make_unique<TConfigurator>(
      FView, *FQue, static_cast<const IQueWindow&>(*this), FDispatcher);
  FQue->Configurator = FConfigurator.get();
  FRangeScanPage = std::make_unique<TRangeScanPage>(
      FView, *FQue, static_cast<const IQueWindow&>(*this), [this] { return FOnline; });
  // The end of each read completes the tabs' CSV rows; that of each configuration write counts
  // towards the configurator's summary; that of each read of the range scan takes it on.
  FRequestObservers = std::make_unique<TRequestObservers>(
      std::vector<IRequestObserver*>{FRegisters.get(), FConfigurator.get(), FRangeScanPage.get()});
  FQue->Observer = FRequestObservers.get();
  FConsole = std::make_unique<TConsole>(FView, *FQue, static_cast<IConsoleHost&>(*this));
  FQue->ConsoleLog = FConsole.get();
  FSearchPage = std::make_unique<TSearchPage>(FView, *FQue);
  FIdentPage = std::make_unique<TIdentPage>(FView, *FQue);
  FFunctionAnswers = std::make_unique<TFunctionAnswerConsumers>(
      std::vector<IFunctionAnswers*>{FIdentPage.get(), FRangeScanPage.get()});
  FQue->Functions = FFunctionAnswers.get();
  FillDetectLists(FView);
  RepaintStatusBar();
}

TMainForm::~TMainForm() {
  *FAlive = false;
  StopSerialThread();
  FQue->Configurator = nullptr;
  FQue->ConsoleLog = nullptr;
  FQue->Registers = nullptr;
  FQue->Observer = nullptr;
  FQue->Functions = nullptr;
  FFunctionAnswers.reset();
  FIdentPage.reset();
  FSearchPage.reset();
  FConsole.reset();
  FConfigurator.reset();
  FRangeScanPage.reset();
  FRegisterPage.reset();
  FRegisters.reset();
  FQue.reset();
}

void TMainForm::FormShow(const std::function<void(const TTranslation&)>& translateWindows) {
  if (!FFirstShow) return;
  LoadLanguage(FLanguageFileName, translateWindows);
  FFirstShow = false;
  LoadSettings(FSettingsFileName, FView, FWindowSize, [this] { FRegisters->StoreControls(); });
  LoadAddedTabs(FSettingsFileName, *FRegisters, FView, FRegisterTabs);
  SelectDefaultSpeed();
  AddrComboBoxChange();
  FQue->ShowCounters();
}

// Without a stored speed the line would open at the port's 9600 bit/s after an "Unknow
// baudrate!" box, with no speed shown: 9600 is selected instead, and shown.
void TMainForm::SelectDefaultSpeed() {
  if (FView.ItemIndex(TControl::SpeedBox) >= 0) return;
  const std::vector<std::string> items = FView.Items(TControl::SpeedBox);
  for (int index = 0; index < static_cast<int>(items.size()); ++index)
    if (SpeedOfEntry(items, index) == kDefaultSpeed) FView.SetItemIndex(TControl::SpeedBox, index);
}

void TMainForm::FormClose() {
  const int onView = ShowDefaultTab(*FRegisters, FRegisterTabs);
  SaveSettings(FSettingsFileName, FView, FWindowSize);
  SaveAddedTabs(FSettingsFileName, *FRegisters, FRegisterTabs, onView);
}

// The offline blink fills the panel red at its second and fourth steps; the step 0 at which it
// starts is drawn plain, so a blink always shows two flashes and ends plain.
void TMainForm::RepaintStatusBar() {
  FView.DrawLinkState(FOnline, !FOnline && FBlinkCount > 0 && FBlinkCount % 2 == 0);
}

void TMainForm::StartOfflineBlink() {
  FBlinkCount = 0;
}

// The panel is drawn with the new state, so it never shows the state the link has just left.
void TMainForm::SetOnline(bool value) {
  const bool wasOnline = FOnline;
  FOnline = value;
  FView.SetFastTimersRunning(value);
  if (wasOnline && !value) {
    // Green or red told of the last answer on a link that is gone.
    FView.SetIndicator(colors::White);
    StartOfflineBlink();
    RepaintStatusBar();
  } else if (!wasOnline && value) {
    RepaintStatusBar();
    FTrafficRecorder.LinkOpened(TrafficLinkOf(FQue->Framing, FView.Text(TControl::AddrComboBox)));
    if (FView.Checked(TControl::CheckBox1)) FQue->Ping();
    // A settings detection starts its own search; a search started offline goes on now.
    if (FDetecting)
      DetectOnline();
    else
      FQue->ResumeSearch();
  }
}

void TMainForm::BlinkTimerTimer() {
  if (FBlinkCount < 5) {
    ++FBlinkCount;
    RepaintStatusBar();
  }
  FRegisters->BlinkStep();
}

// A poll that queues reads sends the first of them at once rather than at the next tick of
// Timer1, which would add up to a millisecond to every poll.
void TMainForm::RegistryTickTimer() {
  const std::size_t queued = FQue->QueuedCount();
  FRegisterPage->RegistryTickTimer(FOnline);
  if (FOnline && FQue->QueuedCount() > queued) SendStep();
}

void TMainForm::FormResize() {
  FRegisters->RefreshGrid();
}

bool TMainForm::SendStepWanted() const {
  return FOnline && (FQue->QueuedCount() > 0 || (!FSerialLine && FTcpLink.HasIncompleteFrame()));
}

bool TMainForm::PollStepWanted() const {
  return FOnline && FView.ActivePage() == TMainPage::Registers;
}

void TMainForm::Timer1Timer() {
  if (FOnline) SendStep();
}

void TMainForm::SendStep() {
  if (!FSerialLine) {
    const std::int64_t timeOutsBefore = FQue->TimeOuts() + FQue->Repeats();
    const std::optional<TBytes> frame = FQue->SendTick();
    FTcpLink.CheckIncompleteFrame(FClock.NowMs(), FTiming.TimeOut.load(),
                                  FQue->TimeOuts() + FQue->Repeats() != timeOutsBefore);
    if (frame) FTcpLink.Send(*frame);
    return;
  }
  if (!FComThread || FComThread->State() != TTransferState::tsReady) return;
  if (const auto frame = FQue->SendTick()) FComThread->SendFrame(*frame);
}

void TMainForm::StatusBarMouseUp(int x) {
  if (x <= kLinkPanelWidth) ToggleConnection();
}

void TMainForm::N2Click() {
  FQue->ResetCounters();
  FTraffic.Stats().Reset();  // the traffic monitor's per-device counts go with them
}

void TMainForm::TimeOutEditChange() {
  SaveTimeOut(FSettingsFileName, FView.Text(TControl::TimeOutEdit), FTiming);
}

void TMainForm::AttemptsEditChange() {
  SaveMaxAttempts(FSettingsFileName, FView.Text(TControl::AttemptsEdit), FTiming);
}

void TMainForm::DigSysMenuPopup(TControl field) {
  const TNumBase base = FView.Base(field);
  FView.SetChecked(TControl::Bin1, base == TNumBase::nbBin);
  FView.SetChecked(TControl::Dec1, base == TNumBase::nbDec);
  FView.SetChecked(TControl::Hex1, base == TNumBase::nbHex);
}

// The new text goes through the field's own change handling, read in the new base.
void TMainForm::Bin1Click(TControl field, TNumBase base) {
  const TNumBase old = FView.Base(field);
  FView.SetBase(field, base);
  FView.SetText(field, ConvertBase(FView.Text(field), old, base));
}

void TMainForm::N1Click(TControl memo) {
  FConsole->N1Click(memo);
}

// IQueWindow

void TMainForm::SetIndicator(TColor colour) {
  FView.SetIndicator(colour);
}

void TMainForm::WriteCounterPanels(const std::array<std::string, 5>& panels) {
  FView.WriteCounterPanels(panels);
}

void TMainForm::RestoreBaseCaption() {
  FView.SetCaption(FBaseCaption);
}

void TMainForm::ClearSearchResults() {
  FView.ClearLog(TControl::DevicesMemo);
  FSearchStartMs = FClock.NowMs();
  FSearchFound = 0;
  if (FView.Checked(TControl::SearchIdentCheckBox)) FView.ClearLog(TControl::IdentMemo);
}

void TMainForm::AddSearchResult(const std::string& line) {
  FView.AppendLine(TControl::DevicesMemo, line);
  FIdentPage->DeviceFound(line);
  ++FDetectFound;
  ++FSearchFound;
}

void TMainForm::SetSearchProgress(const std::string& text) {
  FView.SetText(TControl::Label14, text);
  FView.SetText(TControl::SearchProgressLabel,
                SearchProgressText({FQue->SearchFrom(), FQue->SearchTo(), FQue->SearchCurrent(),
                                    FSearchFound, FClock.NowMs() - FSearchStartMs}));
}

void TMainForm::ReleaseSearchButton() {
  FView.SetChecked(TControl::SearchButton, false);
  DetectSearchEnded();
}

bool TMainForm::IsPingTicked() const {
  return FView.Checked(TControl::CheckBox1);
}

int TMainForm::PingFunctionIndex() const {
  return FView.ItemIndex(TControl::PingFncBox);
}

void TMainForm::AppendErrorLine(const std::string& line) {
  FView.AppendErrorLine(line);
}

void TMainForm::SaveCommands(const std::vector<std::string>& history) {
  vorbel::SaveCommands(FSettingsFileName, history);
}

}  // namespace vorbel
