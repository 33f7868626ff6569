// The window's cost under load, the whole program in the Qt Test rig against the wide test slave
// (wide_slave.cpp, all 65536 holding registers) over Modbus TCP on the loopback:
//
//  - idle: the process's CPU time while its event loop runs offline, then online with the
//    "Команды" page shown, so that no tab is polled;
//  - the designed tab, 10 registers every 300 ms, while "Регистры" is on view: CPU time;
//  - a tab of 1,000 registers polled every 10 ms while "Регистры" is on view: CPU time;
//  - a tab of 65535 registers polled every 10 ms: the poll steps, the longest busy stretch of the
//    window's thread, the lateness of a 1 ms timer and the resident memory as the polls go on;
//  - the console log (Memo1) taking 1,000,000 lines: the time, the longest busy stretch, memory.
//
// Every stretch runs a real event loop (QEventLoop), as the program does; QTest::qWait sleeps
// between its turns and would hide the cost of the 1 ms timers.
//
// Busy stretch: the time from the start to the end of the handling of one event delivered by the
// window's event loop (QApplication::notify at the outermost level: timers, socket
// notifications, posted events, the paint of the window with its grid inside it). Poll step:
// the outermost handling of a RegistryTick timer event that filled the tab's grid anew (layout,
// snapshot of the values, the table model's one notification, the tab's reads offered to the
// queue and the first of them sent); the grid's repaint follows as an event of its own and is
// given as "grid paint" (the paint of the grid's viewport, nested in the window's paint).
//
// Usage: vorbel_compare_window_load SECONDS [PHASES [FORMAT]]   (QT_QPA_PLATFORM=offscreen)
// PHASES names the parts to run, by default "idle,slow,small,large,log" (a profile takes one);
// "tabs1", "tabs10" and "tabs100" run the cost of 1, 10 and 100 tabs, one to a run; "trend"
// among them first opens the trend window with 10 series of 100,000 points, all in its view and
// fed by the polls of registers 0 to 9, so that every stretch after it has the trend open. FORMAT,
// an item of WideFormatBox such as "f64-abcd", shows the large tab in that format once its first
// round of reads has come. Prints "RESULT <name> <value>" lines; bench/compare_window.sh makes
// the table of them.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/unit_que.h"
#include "gui/program_rig.h"
#include "gui/trend_window.h"
#include "registers/unit_RegsClass.h"
#include "support/peer_process.h"
#include "view/main_view.h"

namespace {

using TClock = std::chrono::steady_clock;
using vorbel::test::TProgramRig;

constexpr int kLinkLimitMs = 10000;
constexpr int kSettleMs = 1000;
constexpr int kPeriodMs = 10;
constexpr int kSmallTab = 1000;
constexpr int kSlowTab = 10;
constexpr int kSlowPeriodMs = 300;
constexpr int kTabsPeriodMs = 100;
constexpr int kLargeTab = 65535;
constexpr int kLogLines = 1'000'000;
// Lines added to the console log per turn of the event loop, as from a console that logs a
// thousand exchanges between two turns.
constexpr int kLogChunk = 1000;
constexpr unsigned kSlavePattern = 0x5A5A;  // register n of the wide slave holds n ^ this

std::int64_t Ns(TClock::duration d) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
}

double Ms(std::int64_t ns) {
  return static_cast<double>(ns) / 1e6;
}

double CpuSeconds() {
  rusage used{};
  getrusage(RUSAGE_SELF, &used);
  return static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
         static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
}

// The times the process's threads gave up the processor to wait: its wake-ups.
double Waits() {
  rusage used{};
  getrusage(RUSAGE_SELF, &used);
  return static_cast<double>(used.ru_nvcsw);
}

double RssMb() {
  std::ifstream statm("/proc/self/statm");
  long long size = 0;
  long long resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// The longest of a series of durations and what it was.
struct TLongest {
  std::int64_t Ns = 0;
  std::string What;
};

// The handling times of the events, taken at the outermost level of QApplication::notify, and
// the paints of one widget at any level.
class TTimedApplication final : public QApplication {
 public:
  using QApplication::QApplication;

  // Called after each outermost event with its receiver, the receiver's class and the handling
  // time. The receiver is only compared with others: the event may have deleted it.
  std::function<void(const QObject*, const char*, QEvent::Type, std::int64_t)> Observer;
  // The widget whose paints are timed into Paints.
  const QObject* PaintWatched = nullptr;
  std::vector<std::int64_t> Paints;

  bool notify(QObject* receiver, QEvent* event) override {
    const QEvent::Type type = event->type();
    const char* className = receiver->metaObject()->className();
    const TClock::time_point start = TClock::now();
    ++FDepth;
    const bool done = QApplication::notify(receiver, event);
    --FDepth;
    const std::int64_t ns = Ns(TClock::now() - start);
    if (receiver == PaintWatched && type == QEvent::Paint) Paints.push_back(ns);
    if (FDepth == 0 && Observer) Observer(receiver, className, type, ns);
    return done;
  }

 private:
  int FDepth = 0;
};

TTimedApplication& App() {
  return *static_cast<TTimedApplication*>(QCoreApplication::instance());
}

std::string Describe(const char* className, QEvent::Type type) {
  return std::string(className) + "/event" + std::to_string(static_cast<int>(type));
}

// The busy stretches of a phase, and the gaps of a 1 ms timer that runs meanwhile.
class TBusyMeter {
 public:
  TBusyMeter() {
    FProbe.setTimerType(Qt::PreciseTimer);
    FProbe.setInterval(1);
    QObject::connect(&FProbe, &QTimer::timeout, &FProbe, [this] {
      const TClock::time_point now = TClock::now();
      if (FLastProbe != TClock::time_point{})
        FLongestGapNs = std::max(FLongestGapNs, Ns(now - FLastProbe));
      FLastProbe = now;
    });
  }

  // The probe timer, which wakes the thread every millisecond, stays off where CPU time is
  // measured.
  void Start(bool probe) {
    FLongest = {};
    FEvents = 0;
    FLongestGapNs = 0;
    FLastProbe = {};
    App().Observer = [this](const QObject* receiver, const char* className, QEvent::Type type,
                            std::int64_t ns) {
      ++FEvents;
      if (ns > FLongest.Ns) FLongest = {ns, Describe(className, type)};
      if (Extra) Extra(receiver, type, ns);
    };
    if (probe) FProbe.start();
  }
  void Stop() {
    FProbe.stop();
    App().Observer = nullptr;
  }

  std::function<void(const QObject*, QEvent::Type, std::int64_t)> Extra;
  const TLongest& Longest() const { return FLongest; }
  std::int64_t LongestGapNs() const { return FLongestGapNs; }
  std::int64_t Events() const { return FEvents; }

 private:
  QTimer FProbe;
  TLongest FLongest;
  std::int64_t FEvents = 0;
  std::int64_t FLongestGapNs = 0;
  TClock::time_point FLastProbe;
};

void RunFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

// Runs the event loop until the condition holds, looked at every few milliseconds; false when
// the time runs out first.
bool RunUntil(const std::function<bool()>& condition, int limitMs) {
  if (condition()) return true;
  QEventLoop loop;
  QTimer check;
  check.setInterval(5);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (condition()) loop.quit();
  });
  QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
  check.start();
  loop.exec();
  return condition();
}

// The percentage of one core the process takes while its event loop runs for the time.
double CpuPercent(int ms) {
  const double cpuBefore = CpuSeconds();
  const TClock::time_point start = TClock::now();
  RunFor(ms);
  const double wall = std::chrono::duration<double>(TClock::now() - start).count();
  return 100.0 * (CpuSeconds() - cpuBefore) / wall;
}

double Median(std::vector<std::int64_t> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return Ms(values[(values.size() - 1) / 2]);
}

double Largest(const std::vector<std::int64_t>& values) {
  return values.empty() ? 0 : Ms(*std::max_element(values.begin(), values.end()));
}

void Result(const char* name, double value) {
  std::printf("RESULT %s %.3f\n", name, value);
}

void Result(const char* name, const std::string& value) {
  std::printf("RESULT %s %s\n", name, value.c_str());
}

void TypeInto(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

class TLoadRun {
 public:
  TLoadRun(TProgramRig& rig, pid_t slave, int seconds, QString wideFormat)
      : FRig(rig), FSlave(slave), FMs(seconds * 1000), FWideFormat(std::move(wideFormat)) {
    FGrid = rig.Find<QTableView>("RegistryGrid");
    if (FGrid == nullptr) throw std::runtime_error("no register grid");
  }

  void Offline() {
    RunFor(kSettleMs);
    Result("offline_cpu_pct", CpuPercent(FMs));
  }

  void GoOnline(std::uint16_t port) {
    TypeInto(FRig.Find<QLineEdit>("DeviceEdit"), "1");
    QLineEdit* address = FRig.Find<QComboBox>("AddrComboBox")->lineEdit();
    TypeInto(address, QStringLiteral("127.0.0.1:%1").arg(port));
    QTest::keyClick(address, Qt::Key_Return);
    if (!RunUntil([&] { return Form().Online(); }, kLinkLimitMs))
      throw std::runtime_error("the window did not go online");
  }

  // 10 series of 100,000 points over the last 1,000 s, the view showing them all: each repaint
  // of the trend draws a million points. The series are those of the tabs' first registers.
  void OpenTrend() {
    constexpr int kSeries = 10;
    constexpr int kPoints = 100'000;
    constexpr std::int64_t kStepMs = 10;
    vorbel::TTrendWindow& trend = FRig.Program().Trend();
    const std::int64_t now = Form().Registers().UnixClockMs();
    for (int s = 0; s < kSeries; ++s) {
      trend.Set().Add({3, static_cast<std::uint16_t>(s), vorbel::TValFormat::vfHex, {}, false, 1});
      vorbel::TTrendSeries& series = *trend.Set().Series().back();
      for (int i = 0; i < kPoints; ++i)
        series.Add(now - (kPoints - i) * kStepMs, 1000 * std::sin(i / (200.0 + 50 * s)) + i % 13);
    }
    trend.View().SetSpanMs(kPoints * kStepMs);
    trend.resize(1200, 600);
    trend.show();
    if (!QTest::qWaitForWindowExposed(&trend)) throw std::runtime_error("no trend window");
    Result("trend_points", static_cast<double>(kSeries) * kPoints);
  }

  void OnlineIdle() {
    FRig.Window().SetActivePage(vorbel::TMainPage::Commands);
    RunFor(kSettleMs);
    const std::int64_t sent = Que().Sent();
    const double waits = Waits();
    Result("online_idle_cpu_pct", CpuPercent(FMs));
    Result("online_idle_wakeups_per_s", (Waits() - waits) * 1000.0 / FMs);
    Result("online_idle_reads", static_cast<double>(Que().Sent() - sent));
  }

  // The Default tab as designed, 10 registers every 300 ms, with "Регистры" on view: the window
  // wakes for each poll and its answer, and waits otherwise.
  void SlowTab() {
    FRig.Window().SetActivePage(vorbel::TMainPage::Registers);
    TypeInto(FRig.Find<QLineEdit>("Edit1"), QString::number(kSlowPeriodMs));
    ShowTab(kSlowTab);
    RunFor(kSettleMs);
    const Counts before = Take();
    const double waits = Waits();
    Result("poll10_cpu_pct", CpuPercent(FMs));
    Result("poll10_wakeups_per_s", (Waits() - waits) * 1000.0 / FMs);
    Result("poll10_reads_per_s", static_cast<double>(Take().Sent - before.Sent) * 1000.0 / FMs);
  }

  // The cost as tabs are added: the Default tab and count - 1 more, each of 10 registers of
  // its own (tab i from register 10 i) every kTabsPeriodMs, the last one on view. CPU time per
  // exchange, and the process's peak memory (the run holds this phase only).
  void ManyTabs(int count) {
    FRig.Window().SetActivePage(vorbel::TMainPage::Registers);
    for (int i = 0; i < count; ++i) {
      if (i > 0) Form().RegisterPage().N4Click();
      TypeInto(FRig.Find<QLineEdit>("AddrEdit"), QString::number(10 * i, 16));
      TypeInto(FRig.Find<QLineEdit>("CntEdit"), QString::number(kSlowTab));
      TypeInto(FRig.Find<QLineEdit>("Edit1"), QString::number(kTabsPeriodMs));
    }
    RunFor(kSettleMs);
    const Counts before = Take();
    const double cpuBefore = CpuSeconds();
    RunFor(FMs);
    const double cpu = CpuSeconds() - cpuBefore;
    const auto exchanges = static_cast<double>(Take().Sent - before.Sent);
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    const std::string name = "tabs" + std::to_string(count);
    Result((name + "_reads_per_s").c_str(), exchanges * 1000.0 / FMs);
    Result((name + "_cpu_us_per_exchange").c_str(), exchanges > 0 ? 1e6 * cpu / exchanges : 0);
    Result((name + "_peak_rss_mb").c_str(), static_cast<double>(used.ru_maxrss) / 1024.0);
  }

  // The tab of 1,000 registers, first with the slave's values standing still, then with every
  // value read changing at each poll, so that every poll repaints the cells on view.
  void SmallTab() {
    FRig.Window().SetActivePage(vorbel::TMainPage::Registers);
    TypeInto(FRig.Find<QLineEdit>("Edit1"), QString::number(kPeriodMs));
    ShowTab(kSmallTab);
    RunFor(kSettleMs);
    PollSmallTab("poll1000");
    SetChanging(true);
    RunFor(kSettleMs);
    PollSmallTab("poll1000_changing");
    SetChanging(false);
  }

  void PollSmallTab(const std::string& name) {
    App().PaintWatched = FGrid->viewport();
    App().Paints.clear();
    TBusyMeter busy;
    std::vector<std::int64_t> steps;
    WatchSteps(busy, steps);
    const Counts before = Take();
    busy.Start(false);
    const double cpu = CpuPercent(FMs);
    busy.Stop();
    App().PaintWatched = nullptr;
    const Counts after = Take();
    const auto result = [&name](const char* figure, double value) {
      Result((name + "_" + figure).c_str(), value);
    };
    result("cpu_pct", cpu);
    result("polls_per_s", static_cast<double>(steps.size()) * 1000.0 / FMs);
    result("grid_paints_per_s", static_cast<double>(App().Paints.size()) * 1000.0 / FMs);
    result("reads_per_s", static_cast<double>(after.Sent - before.Sent) * 1000.0 / FMs);
    result("timeouts", static_cast<double>(after.TimeOuts - before.TimeOuts));
    result("step_median_ms", Median(steps));
    result("busy_max_ms", Ms(busy.Longest().Ns));
  }

  // The large tab is polled with changing values: every poll repaints the cells on view.
  void LargeTab() {
    SetChanging(true);
    FRig.Window().SetActivePage(vorbel::TMainPage::Registers);
    TypeInto(FRig.Find<QLineEdit>("Edit1"), QString::number(kPeriodMs));
    Result("large_rss_start_mb", RssMb());
    TBusyMeter making;
    std::vector<std::int64_t> firstSteps;
    WatchSteps(making, firstSteps);
    const TClock::time_point start = TClock::now();
    making.Start(true);
    ShowTab(kLargeTab);
    making.Stop();
    if (!FWideFormat.isEmpty()) ShowWideFormat();
    Result("large_first_round_ms", Ms(Ns(TClock::now() - start)));
    RunFor(kSettleMs);
    Result("large_make_step_ms", firstSteps.empty() ? 0 : Ms(firstSteps.front()));
    Result("large_make_busy_max_ms", Ms(making.Longest().Ns));
    Result("large_make_busy_what", making.Longest().What);
    Result("large_rss_made_mb", RssMb());

    App().PaintWatched = FGrid->viewport();
    App().Paints.clear();
    TBusyMeter busy;
    std::vector<std::int64_t> steps;
    WatchSteps(busy, steps);
    const Counts before = Take();
    const double rssBefore = RssMb();
    // The resident memory at the end of each second of the polls.
    std::vector<double> rss;
    busy.Start(true);
    const double cpuBefore = CpuSeconds();
    const TClock::time_point wallStart = TClock::now();
    for (int second = 0; second < FMs / 1000; ++second) {
      RunFor(1000);
      rss.push_back(RssMb());
    }
    const double wall = std::chrono::duration<double>(TClock::now() - wallStart).count();
    const double cpu = 100.0 * (CpuSeconds() - cpuBefore) / wall;
    busy.Stop();
    App().PaintWatched = nullptr;
    const Counts after = Take();
    const double rssEnd = RssMb();
    Result("large_polls", static_cast<double>(steps.size()));
    Result("large_step_median_ms", Median(steps));
    Result("large_step_max_ms", Largest(steps));
    Result("large_paint_median_ms", Median(App().Paints));
    Result("large_paint_max_ms", Largest(App().Paints));
    Result("large_busy_max_ms", Ms(busy.Longest().Ns));
    Result("large_busy_what", busy.Longest().What);
    Result("large_timer_gap_max_ms", Ms(busy.LongestGapNs()));
    Result("large_cpu_pct", cpu);
    Result("large_reads_per_s", static_cast<double>(after.Sent - before.Sent) / wall);
    Result("large_timeouts", static_cast<double>(after.TimeOuts - before.TimeOuts));
    Result("large_rss_polled_mb", rssBefore);
    Result("large_rss_end_mb", rssEnd);
    // Caches that fill up to their bounds (the grid's laid-out texts, the heap's own) make the
    // memory rise at first; growth with the polls shows in the second half as much as in the
    // first.
    const auto half = rss.begin() + static_cast<std::ptrdiff_t>(rss.size() / 2);
    const double firstHalf = std::max(rssBefore, *std::max_element(rss.begin(), half));
    Result("large_rss_growth_mb", *std::max_element(rss.begin(), rss.end()) - rssBefore);
    Result("large_rss_late_growth_mb", *std::max_element(half, rss.end()) - firstHalf);
    SetChanging(false);
  }

  void ConsoleLog() {
    FRig.Window().SetActivePage(vorbel::TMainPage::Commands);
    RunFor(kSettleMs);
    const std::string sent = "-> 00 2A 00 00  00 06 01 03  00 00 00 0A  ";
    const std::string answer =
        "<- 00 2A 00 00  00 17 01 03  14 10 00 10  01 10 02 10  03 10 04 10  05 10 06 10  07 10 "
        "08 10 09 ";
    const double rssBefore = RssMb();
    TBusyMeter busy;
    int added = 0;
    QTimer feeder;
    feeder.setInterval(0);
    QObject::connect(&feeder, &QTimer::timeout, &feeder, [&] {
      for (int i = 0; i < kLogChunk && added < kLogLines; ++i, ++added) {
        if (added % 2 == 0)
          Form().Console().AddLogLine(sent, vorbel::colors::Blue);
        else
          Form().Console().AddLogLine(answer, vorbel::colors::Green);
      }
      if (added == kLogLines) feeder.stop();
    });
    busy.Start(true);
    const TClock::time_point start = TClock::now();
    feeder.start();
    if (!RunUntil([&] { return added == kLogLines; }, 600000))
      throw std::runtime_error("the console log did not take its lines");
    // The view scrolls to the end and repaints in the turns after the last line.
    RunFor(100);
    const double seconds = std::chrono::duration<double>(TClock::now() - start).count() - 0.1;
    busy.Stop();
    const double rssAfter = RssMb();
    Result("log_lines", static_cast<double>(kLogLines));
    Result("log_add_s", seconds);
    Result("log_busy_max_ms", Ms(busy.Longest().Ns));
    Result("log_busy_what", busy.Longest().What);
    Result("log_rss_before_mb", rssBefore);
    Result("log_rss_after_mb", rssAfter);
    Result("log_bytes_per_line", (rssAfter - rssBefore) * 1048576.0 / kLogLines);
  }

 private:
  struct Counts {
    std::int64_t Sent = 0;
    std::int64_t TimeOuts = 0;
  };

  vorbel::TMainForm& Form() { return FRig.Program().Form(); }
  vorbel::TQue& Que() { return Form().Que(); }
  Counts Take() { return {Que().Sent(), Que().TimeOuts()}; }
  const vorbel::TQRegInfo& DefaultTab() { return *Form().Registers().Tabs().front(); }

  // Sets the Default tab's count as the operator types it and waits for a whole round of its
  // reads: the value of its last register on view.
  void ShowTab(int count) {
    TypeInto(FRig.Find<QLineEdit>("CntEdit"), QString::number(count));
    const auto last = static_cast<std::uint16_t>(count - 1);
    const QString expected =
        QString::number(last ^ kSlavePattern, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    const auto shown = [&] {
      const QAbstractItemModel& model = *FGrid->model();
      const int rows = model.rowCount();
      if (rows == 0 || model.columnCount() < 2 * ((count + rows - 1) / rows)) return false;
      return model.data(model.index(last % rows, 2 * (last / rows) + 1)).toString() == expected;
    };
    if (!RunUntil(shown, 120000))
      throw std::runtime_error("the tab of " + std::to_string(count) + " did not fill");
  }

  // Chooses the format in WideFormatBox as the operator does and waits for a filling in it.
  void ShowWideFormat() {
    auto* box = FRig.Find<QComboBox>("WideFormatBox");
    const int item = box == nullptr ? -1 : box->findText(FWideFormat);
    if (item <= 0) throw std::runtime_error("no format " + FWideFormat.toStdString());
    box->setCurrentIndex(item);
    if (!RunUntil([&] { return DefaultTab().Shown->Wide == vorbel::WideFormatOfIndex(item); },
                  kLinkLimitMs))
      throw std::runtime_error("the tab did not show " + FWideFormat.toStdString());
  }

  // The meter also collects the poll steps: RegistryTick events after which the Default tab's
  // grid holds a new filling.
  void WatchSteps(TBusyMeter& busy, std::vector<std::int64_t>& steps) {
    const QObject* tick = &FRig.Program().RegistryTick();
    busy.Extra = [this, tick, &steps, last = DefaultTab().Shown](
                     const QObject* receiver, QEvent::Type type, std::int64_t ns) mutable {
      if (receiver != tick || type != QEvent::Timer || DefaultTab().Shown == last) return;
      last = DefaultTab().Shown;
      steps.push_back(ns);
    };
  }

  // The wide slave's changing mode, switched by its signals.
  void SetChanging(bool on) { ::kill(FSlave, on ? SIGUSR1 : SIGUSR2); }

  TProgramRig& FRig;
  pid_t FSlave;
  int FMs;
  QString FWideFormat;
  QTableView* FGrid = nullptr;
};

int Run(int seconds, const std::string& phases, const QString& wideFormat) {
  vorbel::test::TPeerProcess slave({VORBEL_WIDE_SLAVE});
  const auto ready = slave.WaitForLine("READY ", std::chrono::seconds(10));
  if (!ready) throw std::runtime_error("the wide slave did not get ready");
  const auto port = static_cast<std::uint16_t>(std::stoi(*ready));

  TProgramRig rig;
  if (!rig.Valid() || !rig.Start()) throw std::runtime_error("the window did not start");
  Result("start_rss_mb", RssMb());
  TLoadRun run(rig, slave.Pid(), seconds, wideFormat);
  if (phases.find("idle") != std::string::npos) run.Offline();
  run.GoOnline(port);
  if (phases.find("trend") != std::string::npos) run.OpenTrend();
  if (phases.find("idle") != std::string::npos) run.OnlineIdle();
  if (phases.find("slow") != std::string::npos) run.SlowTab();
  for (const int tabs : {1, 10, 100}) {
    if (("," + phases + ",").find(",tabs" + std::to_string(tabs) + ",") != std::string::npos)
      run.ManyTabs(tabs);
  }
  if (phases.find("small") != std::string::npos) run.SmallTab();
  if (phases.find("large") != std::string::npos) run.LargeTab();
  if (phases.find("log") != std::string::npos) run.ConsoleLog();
  if (!rig.UnexpectedBoxes().isEmpty())
    throw std::runtime_error("a message box opened: " +
                             rig.UnexpectedBoxes().front().toStdString());
  rig.Close();
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc >= 2 && argc <= 4 ? std::atoi(argv[1]) : 0;
  if (seconds < 1) {
    std::fprintf(stderr, "usage: %s SECONDS [PHASES [FORMAT]]\n", argv[0]);
    return EXIT_FAILURE;
  }
  // The offscreen platform says so at every showing of a window; the figures stay readable.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
    if (!message.contains(QLatin1String("propagateSizeHints")))
      std::fprintf(stderr, "%s\n", qPrintable(message));
  });
  TTimedApplication application(argc, argv);
  try {
    return Run(seconds, argc >= 3 ? argv[2] : "idle,slow,small,large,log",
               argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return EXIT_FAILURE;
  }
}
