// The running program in a program folder of its own: the fresh start without files, the timers,
// the offline blink, the status bar's click zones, the window's size and "-top" switch, and the
// settings kept from one run to the next through a real close and a new start.
#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <vector>

#include "files/unit_ini.h"
#include "gui/gui_test.h"
#include "gui/link_indicator.h"
#include "gui/link_status_bar.h"
#include "gui/page_control.h"
#include "gui/program_rig.h"
#include "gui/window_probe.h"

namespace vorbel::test {

namespace {

// Each tick of the blink timer, after the program's own step: whether panel 0 was red.
class TBlinkRecorder {
 public:
  TBlinkRecorder(const QTimer& blinkTimer, TLinkStatusBar& status) {
    QObject::connect(&blinkTimer, &QTimer::timeout, &FContext,
                     [this, &status] { FRed.push_back(LinkPanelColours(status).Red > 0); });
  }
  const std::vector<bool>& Red() const { return FRed; }

 private:
  QObject FContext;
  std::vector<bool> FRed;
};

// Opens the number-base menu on a field as the right mouse button does, and picks an item.
void ChooseBase(TProgramRig& rig, const char* field, const char* item) {
  auto* edit = rig.Find<QLineEdit>(field);
  emit edit->customContextMenuRequested(QPoint(2, 2));
  rig.Find<QAction>(item)->trigger();
  rig.Find<QMenu>("DigSysMenu")->close();
}

void TypeInto(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

}  // namespace

class TestApplication : public QObject {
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

  void FreshStartWithoutFilesShowsTheBuiltInState() {
    TProgramRig& rig = *FRig;
    QVERIFY(rig.Start());
    TMainWindow& window = rig.Window();
    QCOMPARE(window.windowTitle(), QString::fromStdString("Vorbel v" + VersionText()));
    QCOMPARE(rig.Find<QLabel>("Label1")->text(), "Адрес:");
    QCOMPARE(window.ActivePage(), TMainPage::Registers);

    auto* status = rig.Find<TLinkStatusBar>("StatusBar");
    QCOMPARE(status->PanelText(0), "offline");
    const TLinkPanelColours colours = LinkPanelColours(*status);
    QVERIFY(colours.Maroon > 0);
    QCOMPARE(colours.Red, 0);
    QCOMPARE(colours.Green, 0);
    const QStringList counters{"В очереди: 0", "Отправлено: 0", "TimeOut: 0", "Перезапр.: 0",
                               "UnDef: 0"};
    for (int panel = 1; panel <= 5; ++panel)
      QCOMPARE(status->PanelText(panel), counters[panel - 1]);
    QCOMPARE(rig.Find<TLinkIndicator>("Shape1")->Colour(), QColor(Qt::white));

    QCOMPARE(rig.Find<QSpinBox>("AttemptsEdit")->text(), "5");
    QCOMPARE(rig.Find<QLineEdit>("TimeOutEdit")->text(), "300");
    const QString config = QString::fromStdString(rig.Folder()) + "dev_config.txt";
    QCOMPARE(rig.Find<QLineEdit>("ConfigFileEdit1")->text(), config);
    QCOMPARE(rig.Find<QLineEdit>("ConfigFileEdit2")->text(), config);
    QVERIFY(!rig.Find<QWidget>("Panel2")->isVisible());
    QVERIFY(!rig.Program().Form().Online());
    QVERIFY(TModalAnswers::TakeShown().empty());
    // Nothing is written before the close request.
    QVERIFY(!QFile::exists(QString::fromStdString(rig.SettingsFile())));
  }

  // Timer1 and RegistryTick ask for 1 ms and stand while their steps have no work, as at the
  // start, offline; the blink timer always runs.
  void TimersAtTheStart() {
    QVERIFY(FRig->Start());
    TApplication& program = FRig->Program();
    for (const QTimer* fast : {&program.Timer1(), &program.RegistryTick()}) {
      QCOMPARE(fast->interval(), 1);
      QCOMPARE(fast->timerType(), Qt::PreciseTimer);
      QVERIFY(!fast->isActive());
    }
    QCOMPARE(program.BlinkTimer().interval(), 300);
    QVERIFY(program.BlinkTimer().isActive());
  }

  // A send attempted while offline starts the blink: red at its second and fourth step, and
  // plain for good after the fifth.
  void OfflineBlinkFlashesRedTwice() {
    TProgramRig& rig = *FRig;
    QVERIFY(rig.Start());
    auto* status = rig.Find<TLinkStatusBar>("StatusBar");
    rig.Window().SetActivePage(TMainPage::Commands);
    TBlinkRecorder blink(rig.Program().BlinkTimer(), *status);
    QTest::mouseClick(rig.Find<QToolButton>("SpeedButton6"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(blink.Red().size() >= 7, 5000);
    QCOMPARE(std::vector<bool>(blink.Red().begin(), blink.Red().begin() + 7),
             (std::vector<bool>{false, true, false, true, false, false, false}));
    QCOMPARE(status->PanelText(0), "offline");
    QVERIFY(LinkPanelColours(*status).Maroon > 0);
  }

  // Only a click on the first 50 pixels asks for the link: the program then stores the address
  // it is about to open.
  void StatusBarClickZones() {
    TProgramRig& rig = *FRig;
    QVERIFY(rig.Start());
    TypeInto(rig.Find<QLineEdit>("DeviceEdit"), "1");
    auto* address = rig.Find<QComboBox>("AddrComboBox");
    QTest::keyClicks(address->lineEdit(), "127.0.0.1:1");
    auto* status = rig.Find<TLinkStatusBar>("StatusBar");
    const int middle = status->height() / 2;
    TModalAnswers::QueueAnswer(true);
    for (const int x : {51, 60, 200, 400}) {
      QTest::mouseClick(status, Qt::LeftButton, {}, QPoint(x, middle));
      QVERIFY2(!QFile::exists(QString::fromStdString(rig.SettingsFile())),
               qPrintable(QString::number(x)));
    }
    QTest::mouseClick(status, Qt::LeftButton, {}, QPoint(50, middle));
    TIniFile settings;
    QVERIFY(settings.Load(rig.SettingsFile()));
    QCOMPARE(settings.ReadString("main", "LastAddr", {}), "127.0.0.1:1");
    // Nobody listens there: the attempt ends offline, with the blink.
    QTRY_VERIFY(rig.Program().Form().BlinkCount() <= 5);
    QVERIFY(!rig.Program().Form().Online());
  }

  // The settings' size is the outer one and is bounded by the smallest window, 485 x 380.
  void SmallestWindowSize() {
    TProgramRig& rig = *FRig;
    QVERIFY(rig.WriteFile(rig.SettingsFile(), "[main]\r\nWidth=100\r\nHeight=-7\r\n"));
    QVERIFY(rig.Start());
    QCOMPARE(rig.Window().frameGeometry().size(), QSize(485, 380));
    rig.Window().resize(200, 150);
    QCOMPARE(rig.Window().frameGeometry().size(), QSize(485, 380));
  }

  // Minimising and restoring, or hiding and showing, reads neither the settings nor the
  // translation again, and leaves the operator's size.
  void ShowingAgainRunsNoStartUpAgain() {
    TProgramRig& rig = *FRig;
    QVERIFY(rig.WriteFile(rig.SettingsFile(), "[main]\r\nTimeOut=450\r\n"));
    QVERIFY(rig.Start());
    rig.Window().resize(640, 480);
    QVERIFY(rig.WriteFile(rig.SettingsFile(), "[main]\r\nTimeOut=999\r\nWidth=900\r\n"));
    rig.Window().showMinimized();
    rig.Window().showNormal();
    rig.Window().hide();
    rig.Window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.Window()));
    QCOMPARE(rig.Find<QLineEdit>("TimeOutEdit")->text(), "450");
    QCOMPARE(rig.Window().size(), QSize(640, 480));
  }

  void TopSwitch_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("onTop");
    QTest::newRow("none") << QStringList{} << false;
    QTest::newRow("-top") << QStringList{"-top"} << true;
    QTest::newRow("-TOP") << QStringList{"-TOP"} << true;
    QTest::newRow("-Top after another") << QStringList{"x", "-Top"} << true;
    QTest::newRow("/top") << QStringList{"/top"} << false;
  }
  void TopSwitch() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, onTop);
    QVERIFY(FRig->Start(arguments));
    QCOMPARE(FRig->Window().windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
  }

  // Every key the close request writes, and the time-out, the attempts and the last link, which
  // are written when they change, come back in the next run.
  void SettingsSurviveACloseAndANewStart() {
    TProgramRig& rig = *FRig;
    QVERIFY(rig.Start());
    rig.Window().resize(620, 470);
    const QSize outer = rig.Window().frameGeometry().size();

    ChooseBase(rig, "DeviceEdit", "Dec1");
    ChooseBase(rig, "AddrEdit", "Dec1");
    ChooseBase(rig, "CntEdit", "Hex1");
    TypeInto(rig.Find<QLineEdit>("DeviceEdit"), "17");
    rig.Find<QComboBox>("SpeedBox")->setCurrentIndex(4);
    rig.Find<QComboBox>("ParityBox")->setCurrentIndex(2);
    rig.Find<QComboBox>("PingFncBox")->setCurrentIndex(3);
    // The serial bar is hidden while the address names no serial port.
    rig.Find<QCheckBox>("CRCCheckBox")->click();
    rig.Find<QCheckBox>("asciiCheckBox")->click();
    TypeInto(rig.Find<QLineEdit>("TimeOutEdit"), "$1F4");
    rig.Find<QSpinBox>("AttemptsEdit")->setValue(7);

    rig.Find<QAction>("Dec2")->trigger();
    QTest::mouseClick(rig.Find<QToolButton>("SpeedButton8"), Qt::LeftButton);
    TypeInto(rig.Find<QLineEdit>("AddrEdit"), "26");
    TypeInto(rig.Find<QLineEdit>("CntEdit"), "1C");
    rig.Find<QComboBox>("FuncBox")->setCurrentIndex(3);
    TypeInto(rig.Find<QLineEdit>("Edit1"), "750");
    TypeInto(rig.Find<QLineEdit>("Reg1FileEdit"), "poll.txt");

    TypeInto(rig.Find<QLineEdit>("ConfigFileEdit1"), "/tmp/to-device.txt");
    TypeInto(rig.Find<QLineEdit>("ConfigFileEdit2"), "/tmp/from-device.txt");
    rig.Find<QComboBox>("ConfigFuncBox")->setCurrentIndex(1);
    TypeInto(rig.Find<QLineEdit>("ConfigAddrEdit"), "1F");
    TypeInto(rig.Find<QLineEdit>("ConfigCntEdit"), "40");

    // The address is stored when a link is about to be opened; nobody listens there.
    auto* address = rig.Find<QComboBox>("AddrComboBox");
    QTest::keyClicks(address->lineEdit(), "127.0.0.1:1");
    QTest::keyClick(address->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY(rig.Program().Form().BlinkCount() <= 5);
    rig.Close();

    TIniFile settings;
    QVERIFY(settings.Load(rig.SettingsFile()));
    QCOMPARE(settings.ReadInteger("main", "Width", 0), outer.width());
    QCOMPARE(settings.ReadInteger("main", "Height", 0), outer.height());
    QCOMPARE(settings.ReadString("main", "TimeOut", {}), "500");

    QVERIFY(rig.Start());
    QCOMPARE(rig.Window().frameGeometry().size(), outer);
    const TMainWindow& window = rig.Window();
    using C = TControl;
    const std::pair<C, const char*> texts[] = {{C::AddrComboBox, "127.0.0.1:1"},
                                               {C::DeviceEdit, "17"},
                                               {C::TimeOutEdit, "500"},
                                               {C::AttemptsEdit, "7"},
                                               {C::SpeedBox, " 38400"},
                                               {C::ParityBox, "EVEN"},
                                               {C::PingFncBox, "03h"},
                                               {C::AddrEdit, "26"},
                                               {C::CntEdit, "1C"},
                                               {C::FuncBox, "04h рег-ры ввода"},
                                               {C::Edit1, "750"},
                                               {C::Reg1FileEdit, "poll.txt"},
                                               {C::ConfigFileEdit1, "/tmp/to-device.txt"},
                                               {C::ConfigFileEdit2, "/tmp/from-device.txt"},
                                               {C::ConfigFuncBox, "02h дискр. входы"},
                                               {C::ConfigAddrEdit, "1F"},
                                               {C::ConfigCntEdit, "40"}};
    for (const auto& [control, text] : texts)
      QCOMPARE(QString::fromStdString(window.Text(control)), QString::fromUtf8(text));
    QVERIFY(!window.Checked(C::CRCCheckBox));
    QVERIFY(window.Checked(C::asciiCheckBox));
    QVERIFY(window.Checked(C::Dec2));
    QVERIFY(window.Checked(C::Dec3));
    QVERIFY(window.Checked(C::SpeedButton8));
    QCOMPARE(window.Base(C::DeviceEdit), TNumBase::nbDec);
    QCOMPARE(window.Base(C::AddrEdit), TNumBase::nbDec);
    QCOMPARE(window.Base(C::CntEdit), TNumBase::nbHex);
    // The serial bar follows the restored address, and the time-out and attempts are in force.
    QVERIFY(!window.Visible(C::Panel2));
    QCOMPARE(rig.Program().Form().Timing().TimeOut, 500);
    QCOMPARE(rig.Program().Form().Timing().MaxAttempts, 7);
  }

  // A settings file marked read-only is read, and then left as it was, without a message.
  void ReadOnlySettingsFileStaysAsItWas() {
    TProgramRig& rig = *FRig;
    const QByteArray stored = "[main]\r\nTimeOut=450\r\nWidth=600\r\nHeight=440\r\n";
    QVERIFY(rig.WriteFile(rig.SettingsFile(), stored));
    QCOMPARE(::chmod(rig.SettingsFile().c_str(), 0444), 0);
    TModalAnswers::QueueAnswer(true);  // taken by any box that would open
    QVERIFY(rig.Start());
    QCOMPARE(rig.Find<QLineEdit>("TimeOutEdit")->text(), "450");
    QCOMPARE(rig.Window().frameGeometry().size(), QSize(600, 440));
    TypeInto(rig.Find<QLineEdit>("TimeOutEdit"), "700");
    rig.Window().resize(700, 500);
    rig.Close();
    QCOMPARE(rig.ReadFile(rig.SettingsFile()), stored);
    QVERIFY(TModalAnswers::TakeShown().empty());
  }

 private:
  std::unique_ptr<TProgramRig> FRig;
};

VORBEL_GUI_TEST(TestApplication)

}  // namespace vorbel::test

#include "test_application.moc"
