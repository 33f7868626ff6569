// The "Поиск" page's detection choices and register-range scan as the operator uses them, with
// the keyboard: the check lists toggled by Space, kept in the settings with the identification's
// choices; the range scan of a pymodbus device with holes, started and shown in the window.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/unit_ini.h"
#include "gui/check_strip.h"
#include "gui/gui_test.h"
#include "gui/main_window.h"
#include "gui/program_rig.h"
#include "support/peer_process.h"

namespace vorbel::test {

namespace {

using namespace std::chrono_literals;

// Python and its pymodbus take their time on a loaded machine.
constexpr int kPeerLimitMs = 20000;

// Keys as a keyboard gives them: to the widget with the focus.
void Focus(TProgramRig& rig, QWidget* widget) {
  rig.Window().activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&rig.Window()));
  widget->setFocus(Qt::TabFocusReason);
  QTRY_VERIFY(widget->hasFocus());
}

void Keys(const std::vector<Qt::Key>& keys) {
  for (const Qt::Key key : keys)
    QTest::keyClick(QApplication::focusWidget(), key);
}

void TypeInto(TProgramRig& rig, QWidget* field, const QString& text) {
  Focus(rig, field);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(QApplication::focusWidget(), text);
}

// functions_peer.py over TCP: device 1, holding registers 0-99, 110-199 and 201-299.
class TFunctionsPeer {
 public:
  TFunctionsPeer() : FProcess({"/usr/bin/python3", VORBEL_FUNCTIONS_PEER, "tcp", "0"}) {
    const auto port = FProcess.WaitForLine("READY ", 20s);
    if (!port) throw std::runtime_error("the pymodbus device did not get ready");
    FPort = QString::fromStdString(*port);
  }
  const QString& Port() const { return FPort; }

 private:
  TPeerProcess FProcess;
  QString FPort;
};

}  // namespace

class TestSearchScans : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    FRig = std::make_unique<TProgramRig>();
    QVERIFY(FRig->Valid());
  }
  void cleanup() {
    QCOMPARE(FRig->UnexpectedBoxes(), QStringList{});
    FRig.reset();
  }

  // Space toggles the item the arrows reach; the choices of the page come back at the next
  // start.
  void ChoicesFollowTheKeysAndAreKept() {
    TProgramRig& rig = *FRig;
    QVERIFY(rig.Start());
    TMainWindow& window = rig.Window();
    window.SetActivePage(TMainPage::Search);
    QCOMPARE(window.Items(TControl::DetectParityList),
             (std::vector<std::string>{"NONE", "EVEN", "ODD", "MARK", "SPACE"}));

    Focus(rig, rig.Find<TCheckStrip>("DetectParityList"));
    Keys({Qt::Key_Home, Qt::Key_Space, Qt::Key_End, Qt::Key_Space});
    QCOMPARE(window.ItemChecks(TControl::DetectParityList),
             (std::vector<bool>{false, true, true, false, true}));
    Focus(rig, rig.Find<TCheckStrip>("DetectSpeedList"));
    Keys({Qt::Key_Home, Qt::Key_Right, Qt::Key_Space});
    std::vector<bool> speeds(window.Items(TControl::DetectSpeedList).size(), true);
    speeds[1] = false;  // 2400
    QCOMPARE(window.ItemChecks(TControl::DetectSpeedList), speeds);

    Focus(rig, rig.Find<QComboBox>("IdentLevelBox"));
    Keys({Qt::Key_Down});
    Focus(rig, rig.Find<QCheckBox>("SearchIdentCheckBox"));
    Keys({Qt::Key_Space});
    Focus(rig, rig.Find<QComboBox>("ScanFuncBox"));
    Keys({Qt::Key_Up});
    TypeInto(rig, rig.Find<QSpinBox>("ScanFromEdit"), "1A0");
    rig.Close();

    TIniFile settings;
    QVERIFY(settings.Load(rig.SettingsFile()));
    QCOMPARE(settings.ReadString("search", "DetectParities", {}), "EVEN,ODD,SPACE");
    QVERIFY(settings.ReadString("search", "DetectSpeeds", {}).starts_with("1200,4800,9600,"));
    QCOMPARE(settings.ReadInteger("search", "IdentLevel", -1), 1);
    QCOMPARE(settings.ReadInteger("search", "IdentFound", -1), 1);
    QCOMPARE(settings.ReadInteger("search", "ScanFunc", -1), 1);
    QCOMPARE(settings.ReadString("search", "ScanFrom", {}), "1A0");

    QVERIFY(rig.Start());
    TMainWindow& again = rig.Window();
    QCOMPARE(again.ItemChecks(TControl::DetectParityList),
             (std::vector<bool>{false, true, true, false, true}));
    QCOMPARE(again.ItemChecks(TControl::DetectSpeedList), speeds);
    QCOMPARE(again.ItemIndex(TControl::IdentLevelBox), 1);
    QVERIFY(again.Checked(TControl::SearchIdentCheckBox));
    QCOMPARE(again.Text(TControl::ScanFuncBox), "02h");
    QCOMPARE(again.Text(TControl::ScanFromEdit), "1A0");
  }

  // The ranges the device has, as the command-line tool prints them; the button pops up at the
  // end and the label tells how many.
  void RangeScanListsTheRangesOfTheDevice() {
    TFunctionsPeer peer;
    TProgramRig& rig = *FRig;
    QVERIFY(rig.Start());
    TMainWindow& window = rig.Window();
    TypeInto(rig, rig.Find<QLineEdit>("DeviceEdit"), "1");
    auto* address = rig.Find<QComboBox>("AddrComboBox");
    TypeInto(rig, address, "127.0.0.1:" + peer.Port());
    Keys({Qt::Key_Return});
    QTRY_VERIFY_WITH_TIMEOUT(rig.Program().Form().Online(), kPeerLimitMs);

    window.SetActivePage(TMainPage::Search);
    TypeInto(rig, rig.Find<QSpinBox>("ScanToEdit"), "190");
    auto* button = rig.Find<QPushButton>("ScanButton");
    Focus(rig, button);
    Keys({Qt::Key_Space});
    QVERIFY(button->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(!button->isChecked(), kPeerLimitMs);
    QCOMPARE(window.Items(TControl::ScanRangesMemo),
             (std::vector<std::string>{"0000-0063", "006E-00C7", "00C9-012B"}));
    QCOMPARE(rig.Find<QLabel>("ScanProgressLabel")->text(), QString::fromUtf8("найдено 3"));
  }

 private:
  std::unique_ptr<TProgramRig> FRig;
};

VORBEL_GUI_TEST(TestSearchScans)

}  // namespace vorbel::test

#include "test_search_scans.moc"
