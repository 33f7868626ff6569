#include "gui/application.h"

#include <QAbstractEventDispatcher>
#include <QShortcut>
#include <QTabWidget>
#include <algorithm>

#include "app/unit_config.h"
#include "app/unit_translate.h"
#include "project/register_note.h"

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
      FController(FWindow, FSetRegForm, FForm),
      FProject(FForm, FWindow, FClock, FFiles.SettingsFileName),
      FProjectMenu(FWindow, FProject),
      FTrend(FForm.Registers(), FRegisterTabs, FWindow, FFiles.SettingsFileName),
      FCsvLogMenu(FForm.Registers(), FWindow),
      FTrafficWindow(FForm.Traffic()) {
  ConnectRegisterPage(FRegisterTabs, FForm.RegisterPage(), FForm.Registers());
  FRegisterTabs.Notes = [this](std::uint8_t function, const TRegArray& values, std::size_t at) {
    return RegisterNote(FProject.Map(), function, values, at);
  };
  FController.AddOwnWindow(FTrafficWindow);
  auto* traffic = new QShortcut(QKeySequence("Ctrl+T"), &FWindow);
  QObject::connect(traffic, &QShortcut::activated, &FTrafficWindow,
                   [this] { FTrafficWindow.setVisible(!FTrafficWindow.isVisible()); });
  SetUpTimers();
}

// The send and poll steps are single shots armed for their next work (TMainForm::SendStepDueInMs
// and PollStepDueInMs), precise to the millisecond: a tab polled every 5 s wakes the window once
// in 5 s, not a thousand times a second.
void TApplication::SetUpTimers() {
  for (QTimer* fast : {&FTimer1, &FRegistryTick}) {
    fast->setTimerType(Qt::PreciseTimer);
    fast->setSingleShot(true);
    fast->setInterval(kFastIntervalMs);
  }
  QObject::connect(&FTimer1, &QTimer::timeout, &FTimer1, [this] {
    FForm.Timer1Timer();
    RunFastTimers();
  });
  QObject::connect(&FRegistryTick, &QTimer::timeout, &FRegistryTick, [this] {
    FForm.RegistryTickTimer();
    RunFastTimers();
  });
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

// Looked at on every turn of the event loop, so a timer is started again only when its work has
// come nearer than it is armed for; one that fires early for work that went later finds nothing
// to do and is armed again.
void TApplication::RunFastTimers() {
  const auto arm = [](QTimer& timer, std::optional<std::int64_t> dueInMs) {
    if (!dueInMs) {
      if (timer.isActive()) timer.stop();
      return;
    }
    // A time-out of hours still fits the timer's int milliseconds.
    const auto ms = static_cast<int>(std::min<std::int64_t>(*dueInMs, kLongestArmMs));
    if (!timer.isActive() || timer.remainingTime() > ms) timer.start(ms);
  };
  arm(FTimer1, FForm.SendStepDueInMs());
  arm(FRegistryTick, FForm.PollStepDueInMs());
}

}  // namespace vorbel
