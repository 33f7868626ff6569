// The CSV log of a register tab in the whole program, online to the pymodbus slave over TCP:
// started from the grid's menu, a row for each poll with the slave's values, stopped from the
// same item; an unusable file reported once.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <memory>

#include "gui/gui_test.h"
#include "gui/program_rig.h"
#include "support/modbus_tcp_peer.h"

namespace vorbel::test {
namespace {

constexpr int kLimitMs = 10000;  // pymodbus takes its time on a loaded machine

void TypeInto(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

int RowsIn(const QByteArray& text) {
  return static_cast<int>(text.count("\r\n"));
}

class TestCsvLogMenu : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    FPeer = std::make_unique<TModbusTcpPeer>();
    FRig = std::make_unique<TProgramRig>();
    QVERIFY(FRig->Valid());
    QVERIFY(FRig->Start());
    TypeInto(FRig->Find<QLineEdit>("DeviceEdit"), QStringLiteral("1"));
    auto* address = FRig->Find<QComboBox>("AddrComboBox");
    TypeInto(address->lineEdit(), QStringLiteral("127.0.0.1:%1").arg(FPeer->Port()));
    FRig->Window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&FRig->Window()));
    address->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(address->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(FRig->Program().Form().Online(), kLimitMs);
  }
  void cleanup() {
    FRig.reset();
    FPeer.reset();
  }

  void RowsFromTheMenuUntilStopped() {
    const std::string name = FRig->File("tab.csv");
    TCsvLogMenu& menu = FRig->Program().CsvLogMenu();
    menu.AskSettings = [&name] {
      return std::optional<TCsvLogSettings>({name, TCsvRotation::crNone, 1});
    };
    auto* popup = FRig->Find<QMenu>("PopupMenu3");
    QVERIFY(popup);
    emit popup->aboutToShow();
    QVERIFY(!menu.Action()->isChecked());
    menu.Action()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(RowsIn(FRig->ReadFile(name)) >= 4, kLimitMs);
    const QList<QByteArray> rows = FRig->ReadFile(name).split('\n');
    QCOMPARE(rows[0],
             QByteArray("time,device,function,outcome,response_ms,0000,0001,0002,0003,0004,0005,"
                        "0006,0007,0008,0009\r"));
    // The Default tab shows hex values: the slave holds 1000h + n in register n.
    const QRegularExpression row(QStringLiteral(
        R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z,1,3,ok,\d+,1000,1001,1002,1003,1004,1005,)"
        R"(1006,1007,1008,1009\r$)"));
    QVERIFY2(row.match(QString::fromLatin1(rows[2])).hasMatch(), rows[2].constData());
    emit popup->aboutToShow();
    QVERIFY(menu.Action()->isChecked());
    menu.Action()->trigger();
    const int stopped = RowsIn(FRig->ReadFile(name));
    WaitForReads(3);  // no row comes after the stop
    QCOMPARE(RowsIn(FRig->ReadFile(name)), stopped);
  }

  void AFileThatCannotBeWrittenIsReportedOnce() {
    QStringList boxes;
    FRig->BoxHandler = [&boxes](QMessageBox& box) {
      boxes << box.text();
      box.accept();
      return true;
    };
    TCsvLogMenu& menu = FRig->Program().CsvLogMenu();
    const std::string name = FRig->File("none/tab.csv");
    menu.AskSettings = [&name] {
      return std::optional<TCsvLogSettings>({name, TCsvRotation::crNone, 1});
    };
    menu.Action()->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.isEmpty(), kLimitMs);
    WaitForReads(3);
    QCOMPARE(boxes, QStringList{QStringLiteral("Ошибка записи файла!")});
    FRig->BoxHandler = nullptr;
  }

 private:
  // The tab's polls go on: count more reads sent.
  void WaitForReads(std::int64_t count) {
    const TQue& que = FRig->Program().Form().Que();
    const std::int64_t before = que.Sent();
    QTRY_VERIFY_WITH_TIMEOUT(que.Sent() >= before + count, kLimitMs);
  }

  std::unique_ptr<TModbusTcpPeer> FPeer;
  std::unique_ptr<TProgramRig> FRig;
};

}  // namespace

VORBEL_GUI_TEST(TestCsvLogMenu)

}  // namespace vorbel::test

#include "test_csv_log_menu.moc"
