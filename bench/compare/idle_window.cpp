// The window's idle cost, offline and then online with nothing to poll: the whole program in the
// Qt Test rig, connected over Modbus TCP to the libmodbus test slave, with the "Регистры" page
// out of view so that no tab is polled. The process's own CPU time over a stretch of its event
// loop, as a percentage of one core; the slave's count of exchanges meanwhile shows the stretch
// was idle.
//
// Usage: vorbel_compare_idle_window SECONDS   (run with QT_QPA_PLATFORM=offscreen)
// Prints "RESULT <offline %> <online %> <exchanges while online>".
#include <sys/resource.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "gui/program_rig.h"
#include "support/modbus_peers.h"
#include "view/main_view.h"

namespace {

using TClock = std::chrono::steady_clock;
using vorbel::test::TProgramRig;

constexpr int kLinkLimitMs = 10000;
// Going online or offline settles in well under this.
constexpr int kSettleMs = 1000;

double CpuSeconds() {
  rusage used{};
  getrusage(RUSAGE_SELF, &used);
  return static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
         static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
}

// The percentage of one core the whole process takes while its event loop runs for the time.
double IdlePercent(int seconds) {
  const double cpuBefore = CpuSeconds();
  const TClock::time_point start = TClock::now();
  QTest::qWait(seconds * 1000);
  const double wall = std::chrono::duration<double>(TClock::now() - start).count();
  return 100.0 * (CpuSeconds() - cpuBefore) / wall;
}

void TypeInto(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

int Run(int seconds) {
  vorbel::test::TLibmodbusSlave slave(VORBEL_MODBUS_SLAVE, vorbel::test::TPeerFraming::pfTcp);
  TProgramRig rig;
  if (!rig.Valid() || !rig.Start()) {
    std::fprintf(stderr, "the window did not start\n");
    return EXIT_FAILURE;
  }
  QTest::qWait(kSettleMs);
  const double offline = IdlePercent(seconds);

  TypeInto(rig.Find<QLineEdit>("DeviceEdit"), "1");
  QLineEdit* address = rig.Find<QComboBox>("AddrComboBox")->lineEdit();
  TypeInto(address, QStringLiteral("127.0.0.1:%1").arg(slave.Port()));
  QTest::keyClick(address, Qt::Key_Return);
  if (!QTest::qWaitFor([&] { return rig.Program().Form().Online(); }, kLinkLimitMs)) {
    std::fprintf(stderr, "the window did not go online\n");
    return EXIT_FAILURE;
  }
  rig.Window().SetActivePage(vorbel::TMainPage::Commands);
  QTest::qWait(kSettleMs);
  slave.TakeStats();
  const double online = IdlePercent(seconds);
  const vorbel::test::TSlaveStats polled = slave.TakeStats();
  if (!rig.Program().Form().Online()) {
    std::fprintf(stderr, "the window went offline while idle\n");
    return EXIT_FAILURE;
  }
  rig.Close();
  const long long exchanges = polled.MedianServiceNs > 0 ? polled.Gaps + 1 : 0;
  std::printf("RESULT %.3f %.3f %lld\n", offline, online, exchanges);
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc == 2 ? std::atoi(argv[1]) : 0;
  if (seconds < 1) {
    std::fprintf(stderr, "usage: %s SECONDS\n", argv[0]);
    return EXIT_FAILURE;
  }
  QApplication application(argc, argv);
  try {
    return Run(seconds);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return EXIT_FAILURE;
  }
}
