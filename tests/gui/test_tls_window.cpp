// Modbus/TCP Security from the window: the TLS box and the dialog of its files on the host bar,
// kept over a restart and used for the link, against the pymodbus peer of modbus_tls_peer.py with
// certificates made for the run.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSslError>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <string>

#include "gui/gui_test.h"
#include "gui/link_status_bar.h"
#include "gui/main_window.h"
#include "gui/modal_answers.h"
#include "gui/program_rig.h"
#include "links/link_framing.h"
#include "support/test_certificates.h"
#include "support/tls_peer.h"

namespace vorbel::test {

namespace {

// Python and its pymodbus take their time on a loaded machine.
constexpr int kLinkLimitMs = 15000;

void TypeInto(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Types the device and the address and presses Enter in the address field, as the keyboard
// gives it: to the box, which has the focus.
void Connect(TProgramRig& rig, const std::string& port) {
  TypeInto(rig.Find<QLineEdit>("DeviceEdit"), "1");
  auto* address = rig.Find<QComboBox>("AddrComboBox");
  TypeInto(address->lineEdit(), QStringLiteral("127.0.0.1:%1").arg(Q(port)));
  rig.Window().activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&rig.Window()));
  address->setFocus(Qt::OtherFocusReason);
  QTRY_VERIFY(address->hasFocus());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

QString FirstValueCell(TProgramRig& rig) {
  const QAbstractItemModel* model = rig.Find<QTableView>("RegistryGrid")->model();
  return model->rowCount() > 0 ? model->data(model->index(0, 1)).toString() : QString();
}

}  // namespace

class TestTlsWindow : public QObject {
  Q_OBJECT

 private slots:
  // The files go into the dialog, one of them through the file dialog; after a restart the box
  // and the files are back and make the session, with the client's certificate that the server
  // asks for, and the Default tab's values come in.
  void TheTlsFilesAreKeptAndSecureTheLink() {
    const TTestCertificates& files = TestCertificates();
    TTlsPeer peer({.ClientCertificates = true, .Tls12 = true});
    TProgramRig rig;
    QVERIFY(rig.Start());
    auto* box = rig.Find<QCheckBox>("TlsCheckBox");
    // On the box's mark: the box is as wide as the button below it, its caption is not.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
    QVERIFY(box->isChecked());
    QTest::mouseClick(rig.Find<QPushButton>("TlsFilesButton"), Qt::LeftButton);
    QDialog& dialog = rig.Window().TlsFilesDialog();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    TModalAnswers::QueueFileName(files.Ca());
    QTest::mouseClick(rig.Find<QToolButton>("TlsCaButton"), Qt::LeftButton);
    QCOMPARE(rig.Find<QLineEdit>("TlsCaEdit")->text(), Q(files.Ca()));
    TypeInto(rig.Find<QLineEdit>("TlsCertEdit"), Q(files.ClientCert()));
    TypeInto(rig.Find<QLineEdit>("TlsKeyEdit"), Q(files.ClientKey()));
    QVERIFY(dialog.grab().save(QDir(QStringLiteral(VORBEL_GUI_PICTURES))
                                   .filePath(QStringLiteral("tls_files_dialog.png"))));
    QTest::mouseClick(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close),
                      Qt::LeftButton);
    QVERIFY(dialog.isHidden());
    rig.Close();

    QVERIFY(rig.Start());
    QVERIFY(rig.Find<QCheckBox>("TlsCheckBox")->isChecked());
    QCOMPARE(rig.Find<QLineEdit>("TlsCaEdit")->text(), Q(files.Ca()));
    QCOMPARE(rig.Find<QLineEdit>("TlsCertEdit")->text(), Q(files.ClientCert()));
    QCOMPARE(rig.Find<QLineEdit>("TlsKeyEdit")->text(), Q(files.ClientKey()));
    Connect(rig, peer.Port());
    auto* status = rig.Find<TLinkStatusBar>("StatusBar");
    QTRY_COMPARE_WITH_TIMEOUT(status->PanelText(0), QString("online"), kLinkLimitMs);
    // Holding register n holds 1000h + n.
    QTRY_COMPARE_WITH_TIMEOUT(FirstValueCell(rig), QString("1000"), kLinkLimitMs);
    QCOMPARE(rig.UnexpectedBoxes(), QStringList{});
  }

  // A server that the CA file does not vouch for: the link stays offline and the error page
  // says why.
  void ARefusedServerIsOnTheErrorPage() {
    const TTestCertificates& files = TestCertificates();
    TTlsPeer peer;
    TProgramRig rig;
    QVERIFY(rig.Start());
    rig.Find<QCheckBox>("TlsCheckBox")->setChecked(true);
    rig.Find<QLineEdit>("TlsCaEdit")->setText(Q(files.OtherCa()));
    Connect(rig, peer.Port());
    const TMainWindow& window = rig.Window();
    QTRY_VERIFY_WITH_TIMEOUT(!window.Items(TControl::ErrorMemo).empty(), kLinkLimitMs);
    // Qt's words are in the interface's language where Qt's translations are installed.
    const QString reason = QSslError(QSslError::UnableToGetLocalIssuerCertificate).errorString();
    QCOMPARE(Q(window.Items(TControl::ErrorMemo).back()),
             QStringLiteral("Не удаётся подключиться: сертификат узла отклонён (%1)").arg(reason));
    QCOMPARE(rig.Find<TLinkStatusBar>("StatusBar")->PanelText(0), QString("offline"));
  }

  // UDP is never secured: the box and the files' button wait for a stream framing.
  void UdpLeavesTlsOut() {
    TProgramRig rig;
    QVERIFY(rig.Start());
    auto* framing = rig.Find<QComboBox>("FramingBox");
    auto* box = rig.Find<QCheckBox>("TlsCheckBox");
    auto* button = rig.Find<QPushButton>("TlsFilesButton");
    for (int index = 0; index < framing->count(); ++index) {
      framing->setCurrentIndex(index);
      const bool stream = LinkFramingOf(index) != TLinkFraming::lfUdp;
      QCOMPARE(box->isEnabled(), stream);
      QCOMPARE(button->isEnabled(), stream);
    }
  }
};

VORBEL_GUI_TEST(TestTlsWindow)

}  // namespace vorbel::test

#include "test_tls_window.moc"
