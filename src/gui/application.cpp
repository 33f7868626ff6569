#include "gui/application.h"

#include <QAbstractEventDispatcher>
#include <QTabWidget>

#include "app/unit_config.h"
#include "app/unit_translate.h"

namespace vorbel {

namespace {

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TProgramFiles TProgramFiles::Find(const std::string& programPath,
                                  const std::optional<std::string>& programFolder) {
  TProgramFiles files;
  if (programFolder) {
    files.Folder = programFolder->ends_with('/') ? *programFolder : *programFolder + "/";
    files.SettingsFileName = vorbel::SettingsFileName(files.Folder + FileNameOf(programPath), {});
    files.LanguageFileName = vorbel::LanguageFileName(files.Folder, {});
    return files;
  }
  const std::string userFolder = UserSettingsFolder();
  files.Folder = ProgramFolder(programPath);
  files.SettingsFileName = vorbel::SettingsFileName(programPath, userFolder);
  files.LanguageFileName = vorbel::LanguageFileName(files.Folder, userFolder);
  return files;
}

TApplication::TApplication(const QStringList& arguments, const std::string& programPath,
                           const std::optional<std::string>& programFolder)
    : FFiles(TProgramFiles::Find(programPath, programFolder)),
      FQtTexts(FFiles.LanguageFileName),
      FWindow(arguments),
      FSetRegForm(FWindow),
      FRegisterTabs(FWindow),
      FForm(TMainFormSetup{FWindow, FRegisterTabs, FSetRegForm, FDispatcher, FClock, FSocket,
                           FFiles.Folder, FFiles.SettingsFileName, FFiles.LanguageFileName}),
      FController(FWindow, FSetRegForm, FForm) {
  ConnectRegisterPage(FRegisterTabs, FForm.RegisterPage(), FForm.Registers());
  SetUpTimers();
}

// The send and poll steps ask for 1 ms, so they run as often as the system's timers allow, but
// only while the logic says they have work (TMainForm::SendStepWanted and PollStepWanted).
void TApplication::SetUpTimers() {
  for (QTimer* fast : {&FTimer1, &FRegistryTick}) {
    fast->setTimerType(Qt::PreciseTimer);
    fast->setInterval(kFastIntervalMs);
  }
  QObject::connect(&FTimer1, &QTimer::timeout, &FTimer1, [this] {
    FForm.Timer1Timer();
    RunFastTimers();
  });
  QObject::connect(&FRegistryTick, &QTimer::timeout, &FRegistryTick,
                   [this] { FForm.RegistryTickTimer(); });
  QObject::connect(&FWindow, &TMainWindow::FastTimersRequested, &FTimer1,
                   [this] { RunFastTimers(); });
  auto* pages = qobject_cast<QTabWidget*>(FWindow.Control(TControl::PageControl1));
  QObject::connect(pages, &QTabWidget::currentChanged, &FRegistryTick, [this] { RunFastTimers(); });
  // Requests are queued by handlers of every kind of event (the operator's, the answers', the
  // ticks'), so the queue is looked at each time the event loop wakes up or is about to wait.
  const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &FTimer1,
                   [this] { RunFastTimers(); });
  QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &FTimer1,
                   [this] { RunFastTimers(); });
  RunFastTimers();

  FBlinkTimer.setInterval(kBlinkIntervalMs);
  QObject::connect(&FBlinkTimer, &QTimer::timeout, &FBlinkTimer,
                   [this] { FForm.BlinkTimerTimer(); });
  FBlinkTimer.start();
}

void TApplication::RunFastTimers() {
  const auto run = [](QTimer& timer, bool running) {
    if (running && !timer.isActive())
      timer.start();
    else if (!running && timer.isActive())
      timer.stop();
  };
  run(FTimer1, FForm.SendStepWanted());
  run(FRegistryTick, FForm.PollStepWanted());
}

}  // namespace vorbel
