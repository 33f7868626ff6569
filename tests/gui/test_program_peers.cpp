// The running program against Modbus slaves that nobody here wrote: pymodbus over TCP on the
// loopback and in RTU framing on a socat pty pair. The operator types the address and presses
// Enter, watches the polls of the Default tab come in, clicks the status bar's first panel to
// go offline, and reads the error page after a device that does not answer.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <memory>

#include "engine/unit_que.h"
#include "files/unit_ini.h"
#include "gui/gui_test.h"
#include "gui/link_indicator.h"
#include "gui/link_status_bar.h"
#include "gui/page_control.h"
#include "gui/program_rig.h"
#include "gui/window_probe.h"
#include "support/modbus_peers.h"
#include "support/modbus_tcp_peer.h"
#include "support/pty_pair.h"

namespace vorbel::test {

namespace {

// Python and its pymodbus take their time on a loaded machine; an exchange on the loopback
// takes milliseconds.
constexpr int kLinkLimitMs = 10000;

void TypeInto(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// Enter as a keyboard gives it: to the widget with the focus, which for an editable combo box
// is the box rather than its line edit.
void PressEnter(TProgramRig& rig, QWidget* field) {
  rig.Window().activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&rig.Window()));
  field->setFocus(Qt::OtherFocusReason);
  QTRY_VERIFY(field->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

// Types the address and presses Enter in the address field.
void EnterAddress(TProgramRig& rig, const QString& address) {
  auto* field = rig.Find<QComboBox>("AddrComboBox");
  TypeInto(field->lineEdit(), address);
  PressEnter(rig, field);
}

void ClickStatusBar(TProgramRig& rig, int x) {
  auto* status = rig.Find<TLinkStatusBar>("StatusBar");
  QTest::mouseClick(status, Qt::LeftButton, {}, QPoint(x, status->height() / 2));
}

// The value cell of the first register of the Default tab, as the grid shows it.
QString FirstValueCell(TProgramRig& rig) {
  const QAbstractItemModel* model = rig.Find<QTableView>("RegistryGrid")->model();
  return model->rowCount() > 0 ? model->data(model->index(0, 1)).toString() : QString();
}

}  // namespace

class TestProgramPeers : public QObject {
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

  void TcpLinkOnlineAndOffline() {
    TModbusTcpPeer peer;
    TProgramRig& rig = *FRig;
    QVERIFY(rig.Start());
    TApplication& program = rig.Program();
    auto* status = rig.Find<TLinkStatusBar>("StatusBar");
    TypeInto(rig.Find<QLineEdit>("DeviceEdit"), "1");
    EnterAddress(rig, QStringLiteral("127.0.0.1:%1").arg(peer.Port()));
    QTRY_COMPARE_WITH_TIMEOUT(status->PanelText(0), QString("online"), kLinkLimitMs);
    QVERIFY(LinkPanelColours(*status).Green > 0);
    QVERIFY(program.RegistryTick().isActive());
    // The Default tab polls holding registers 0 to 9, register n holding 1000h + n.
    QTRY_COMPARE_WITH_TIMEOUT(FirstValueCell(rig), QString("1000"), kLinkLimitMs);
    QCOMPARE(rig.Find<TLinkIndicator>("Shape1")->Colour(), QColor(0, 128, 0));
    QVERIFY(status->PanelText(2) != "Отправлено: 0");

    const QDir pictures(QStringLiteral(VORBEL_GUI_PICTURES));
    const char* pages[] = {"registers", "commands", "configurator", "search", "errors"};
    for (int page = 4; page >= 0; --page) {
      rig.Window().SetActivePage(static_cast<TMainPage>(page));
      QCoreApplication::processEvents();
      QVERIFY(rig.Window().grab().save(pictures.filePath(
          QStringLiteral("program_online_%1_%2.png").arg(page).arg(QLatin1String(pages[page])))));
    }

    // Right of the first panel a click opens nothing and closes nothing.
    ClickStatusBar(rig, 51);
    QCoreApplication::processEvents();
    QVERIFY(program.Form().Online());
    ClickStatusBar(rig, 10);
    QTRY_COMPARE_WITH_TIMEOUT(status->PanelText(0), QString("offline"), kLinkLimitMs);
    QVERIFY(!program.Timer1().isActive() && !program.RegistryTick().isActive());
    QTRY_VERIFY(LinkPanelColours(*status).Red > 0);
    QTRY_COMPARE(program.Form().BlinkCount(), 5);
    QCOMPARE(LinkPanelColours(*status).Red, 0);
    QVERIFY(LinkPanelColours(*status).Maroon > 0);
  }

  // Online, the 1 ms timers run only while they have work: RegistryTick while the "Регистры"
  // page is shown, Timer1 while a request waits. A request queued while Timer1 stands, here
  // with no poll running, starts it and goes out.
  void FastTimersRunOnlyWithWork() {
    TModbusTcpPeer peer;
    TProgramRig& rig = *FRig;
    QVERIFY(rig.Start());
    TApplication& program = rig.Program();
    TQue& que = program.Form().Que();
    TypeInto(rig.Find<QLineEdit>("DeviceEdit"), "1");
    EnterAddress(rig, QStringLiteral("127.0.0.1:%1").arg(peer.Port()));
    QTRY_VERIFY_WITH_TIMEOUT(program.Form().Online(), kLinkLimitMs);
    QTRY_COMPARE_WITH_TIMEOUT(FirstValueCell(rig), QString("1000"), kLinkLimitMs);

    rig.Window().SetActivePage(TMainPage::Commands);
    QVERIFY(!program.RegistryTick().isActive());
    QTRY_VERIFY_WITH_TIMEOUT(!program.Timer1().isActive(), kLinkLimitMs);
    QCOMPARE(que.QueuedCount(), std::size_t{0});

    const std::int64_t sent = que.Sent();
    que.EnqueueRead(0, 1, 3);
    QTRY_VERIFY_WITH_TIMEOUT(que.Sent() == sent + 1 && que.QueuedCount() == 0, kLinkLimitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!program.Timer1().isActive(), kLinkLimitMs);
    QCOMPARE(que.TimeOuts(), std::int64_t{0});

    rig.Window().SetActivePage(TMainPage::Registers);
    QVERIFY(program.RegistryTick().isActive());
  }

  // A request to a device that does not answer is given up after its time-out; its line on the
  // error page marks the "Ошибки" tab while the console is on view, until that page is opened.
  // The line sent stays in the history of the next run.
  void UnansweredRequestMarksTheErrorPage() {
    TPymodbusPeer peer(TPeerFraming::pfTcp);
    TProgramRig& rig = *FRig;
    QVERIFY(rig.Start());
    TApplication& program = rig.Program();
    TypeInto(rig.Find<QLineEdit>("DeviceEdit"), "1");
    TypeInto(rig.Find<QLineEdit>("TimeOutEdit"), "50");
    rig.Find<QSpinBox>("AttemptsEdit")->setValue(1);
    EnterAddress(rig, QStringLiteral("127.0.0.1:%1").arg(peer.Port()));
    QTRY_VERIFY_WITH_TIMEOUT(program.Form().Online(), kLinkLimitMs);

    rig.Window().SetActivePage(TMainPage::Commands);
    TPageTabBar* tabs = rig.Find<TPageControl>("PageControl1")->MarkTabBar();
    const int errors = static_cast<int>(TMainPage::Errors);
    QVERIFY(!tabs->IsMarked(errors));
    // Device 2 is not on the line; the slave answers device 1 only.
    QLineEdit* request = rig.Find<QComboBox>("DialogEdit")->lineEdit();
    QTest::keyClicks(request, "02 03 00 00 00 01");
    PressEnter(rig, rig.Find<QComboBox>("DialogEdit"));
    QTRY_VERIFY_WITH_TIMEOUT(tabs->IsMarked(errors), kLinkLimitMs);
    QVERIFY(rig.Window().Text(TControl::ErrorMemo).find("02 03 00 00") != std::string::npos);
    QCOMPARE(rig.Find<TLinkStatusBar>("StatusBar")->PanelText(3), "TimeOut: 1");
    QCOMPARE(rig.Find<TLinkIndicator>("Shape1")->Colour(), QColor(255, 0, 0));
    rig.Window().SetActivePage(TMainPage::Errors);
    QVERIFY(!tabs->IsMarked(errors));

    rig.Close();
    QVERIFY(rig.Start());
    QCOMPARE(rig.Window().Items(TControl::DialogEdit),
             std::vector<std::string>{"02 03 00 00 00 01"});
    QCOMPARE(rig.Program().Form().Timing().TimeOut, 50);
  }

  // RTU on a pseudo-terminal: the serial bar appears with the address, the link comes online
  // once the serial I/O thread has opened the port, polls are answered, panel 0 closes it; the
  // program closed while the link is open stops the thread and keeps the address.
  void SerialLinkOnlineAndOffline() {
    const auto pty = std::make_unique<TSocatPtyPair>();
    TPymodbusPeer peer(TPeerFraming::pfRtu, pty->Second());
    TProgramRig& rig = *FRig;
    QVERIFY(rig.Start());
    auto* status = rig.Find<TLinkStatusBar>("StatusBar");
    TypeInto(rig.Find<QLineEdit>("DeviceEdit"), "1");
    const QString port = QString::fromStdString(pty->First());
    QTest::keyClicks(rig.Find<QComboBox>("AddrComboBox")->lineEdit(), port);
    QVERIFY(rig.Find<QWidget>("Panel2")->isVisible());
    rig.Find<QComboBox>("SpeedBox")->setCurrentIndex(2);  // 115200, as the slave's line
    PressEnter(rig, rig.Find<QComboBox>("AddrComboBox"));
    QTRY_COMPARE_WITH_TIMEOUT(status->PanelText(0), QString("online"), kLinkLimitMs);
    QTRY_COMPARE_WITH_TIMEOUT(FirstValueCell(rig), QString("1000"), kLinkLimitMs);
    QCOMPARE(rig.Find<TLinkIndicator>("Shape1")->Colour(), QColor(0, 128, 0));

    ClickStatusBar(rig, 0);
    QTRY_COMPARE_WITH_TIMEOUT(status->PanelText(0), QString("offline"), kLinkLimitMs);
    QTRY_VERIFY(LinkPanelColours(*status).Red > 0);
    QTRY_COMPARE(rig.Program().Form().BlinkCount(), 5);

    ClickStatusBar(rig, 25);
    QTRY_VERIFY_WITH_TIMEOUT(rig.Program().Form().Online(), kLinkLimitMs);
    rig.Close();
    TIniFile settings;
    QVERIFY(settings.Load(rig.SettingsFile()));
    QCOMPARE(settings.ReadString("main", "LastAddr", {}), pty->First());
    QCOMPARE(settings.ReadInteger("main", "Speed", -1), 2);
  }

 private:
  std::unique_ptr<TProgramRig> FRig;
};

VORBEL_GUI_TEST(TestProgramPeers)

}  // namespace vorbel::test

#include "test_program_peers.moc"
