// The register tabs of the running program against a Modbus slave that nobody here wrote:
// pymodbus over TCP on the loopback (holding register n holding 1000h + n) and in RTU framing on
// a socat pty pair (the same for the first 100 registers, 0 above). A tab of 250 registers shows
// the slave's values, a write from the dialog changes a register on the slave and flashes its
// cells lime, a write the slave refuses flashes nothing and counts as undefined, and a log file
// gets one line per poll. Both links run the same checks.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/unit_que.h"
#include "gui/gui_test.h"
#include "gui/link_status_bar.h"
#include "gui/program_rig.h"
#include "gui/register_tab_page.h"
#include "gui/register_table_model.h"
#include "support/modbus_peers.h"
#include "support/modbus_tcp_peer.h"
#include "support/peer_process.h"
#include "support/pty_pair.h"

namespace vorbel::test {

namespace {

// Python and its pymodbus take their time on a loaded machine.
constexpr int kLimitMs = 10000;

void TypeInto(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

QString Hex(int value) {
  return QString::number(value, 16).toUpper().rightJustified(4, '0');
}

QString Text(const QTableView& grid, int column, int row) {
  const QAbstractItemModel& model = *grid.model();
  return model.data(model.index(row, column)).toString();
}

// The cell of register i of the tab (counted from its first), in the grid's present layout.
QModelIndex CellOf(const QTableView& grid, int i, int column = 0) {
  const int rows = grid.model()->rowCount();
  if (rows == 0) return {};
  return grid.model()->index(i % rows, 2 * (i / rows) + column);
}

QColor Background(QTableView& grid, const QModelIndex& cell) {
  const QRect rect = grid.visualRect(cell);
  return grid.viewport()->grab().toImage().pixelColor(rect.right() - 3, rect.top() + 8);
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

// The pymodbus slave of tests/peers/modbus_peer.py in RTU framing on one end of a fresh socat
// pty pair, holding more registers than its default 100.
class TRtuSlave {
 public:
  // Throws std::runtime_error when socat or the slave does not get ready.
  explicit TRtuSlave(int registers) : FProcess(Arguments(FPair.Second(), registers)) {
    // Python and its pymodbus take their time to start on a loaded machine.
    if (!FProcess.WaitForLine("READY ", std::chrono::seconds(20)))
      throw std::runtime_error("the pymodbus RTU slave did not get ready");
  }
  // The device the program opens.
  const std::string& Device() const { return FPair.First(); }

 private:
  static std::vector<std::string> Arguments(const std::string& device, int registers) {
    // The peers sit beside this folder in the source tree.
    const std::filesystem::path tests = std::filesystem::path(__FILE__).parent_path().parent_path();
    return {"/usr/bin/python3",
            (tests / "peers" / "modbus_peer.py").string(),
            "--registers",
            std::to_string(registers),
            "rtu",
            device};
  }

  // The pair outlives the slave that holds one of its devices.
  TSocatPtyPair FPair;
  TPeerProcess FProcess;
};

}  // namespace

// The checks, with the link and the slave's registers left to the link's class.
class TRegisterProgramChecks : public QObject {
  Q_OBJECT

 protected:
  // Starts the slave and types its address as the operator does, with the Enter that opens it.
  virtual void OpenLink(TProgramRig& rig) = 0;
  // Stops the slave; the program has ended before.
  virtual void StopSlave() = 0;
  // What holding register n of the slave holds.
  virtual std::uint16_t Held(int n) const = 0;
  // The first register the slave does not hold.
  virtual int End() const = 0;
  // The picture of the register page with a second tab, in the build folder.
  virtual QString PictureName() const = 0;

 private slots:
  void init() {
    FRig = std::make_unique<TProgramRig>();
    QVERIFY(FRig->Valid());
    QVERIFY(FRig->Start());
    TypeInto(FRig->Find<QLineEdit>("DeviceEdit"), "1");
    OpenLink(*FRig);
    QTRY_VERIFY_WITH_TIMEOUT(FRig->Program().Form().Online(), kLimitMs);
    FGrid = FRig->Find<QTableView>("RegistryGrid");
  }
  void cleanup() {
    FRig->BoxHandler = nullptr;
    QCOMPARE(FRig->UnexpectedBoxes(), QStringList{});
    FRig.reset();
    StopSlave();
  }

  // 250 holding registers, read in chunks of 112, 112 and 26, all shown pair by pair. A zero
  // can be a cell not filled yet, so the values are compared after a whole round of reads.
  void TabOf250RegistersShowsTheSlavesValues() {
    const TQue& que = FRig->Program().Form().Que();
    TypeInto(FRig->Find<QLineEdit>("CntEdit"), "250");
    const QTableView& grid = *FGrid;
    QTRY_VERIFY_WITH_TIMEOUT(
        Text(grid, CellOf(grid, 249, 1).column(), CellOf(grid, 249).row()) == Hex(Held(249)) &&
            Text(grid, CellOf(grid, 99, 1).column(), CellOf(grid, 99).row()) == Hex(Held(99)),
        kLimitMs);
    const std::int64_t sent = que.Sent();
    const std::int64_t timeOuts = que.TimeOuts();
    // The request on the line may be the last before the change; the three after it cover every
    // chunk, and a fourth is sent only when the third is done with.
    QTRY_VERIFY_WITH_TIMEOUT(que.Sent() >= sent + 4, kLimitMs);
    QCOMPARE(que.TimeOuts(), timeOuts);
    QCOMPARE(que.UnDef(), std::int64_t{0});
    for (int i = 0; i < 250; ++i) {
      QCOMPARE(grid.model()->data(CellOf(grid, i)).toString(), Hex(i));
      QCOMPARE(grid.model()->data(CellOf(grid, i, 1)).toString(), Hex(Held(i)));
    }
    QCOMPARE(grid.model()->data(CellOf(grid, 250)).toString(), QString());

    // A picture of the page with a tab added and the Default tab shown again, for people.
    FRig->Find<QAction>("N4")->trigger();
    FRig->Find<QTabWidget>("PageControl2")->tabBar()->setCurrentIndex(0);
    QCoreApplication::processEvents();
    QVERIFY(FRig->Window().grab().save(
        QDir(QStringLiteral(VORBEL_GUI_PICTURES)).filePath(PictureName())));
  }

  // The start moves from 0 to 10h after a poll: until the next poll the grid still shows the
  // registers from 0 while a double-click writes from the new start, so the dialog writes the
  // value 1005h shown for register 5 into register 15h, and the polls read it back. Written
  // again from its own cells, with the layout staying, the echo flashes those cells lime.
  void WriteFromTheDialogChangesTheSlaveAndFlashesLime() {
    TApplication& program = FRig->Program();
    QTableView& grid = *FGrid;
    QTRY_COMPARE_WITH_TIMEOUT(grid.model()->data(CellOf(grid, 5, 1)).toString(), Hex(Held(5)),
                              kLimitMs);
    FRig->Window().SetText(TControl::AddrEdit, "10");
    TModalAnswers::QueueAnswer(true);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                       grid.visualRect(CellOf(grid, 5, 1)).center());
    QCOMPARE(TModalAnswers::TakeShown().at(0).Text, "0015=");
    // Register 15h is the sixth of the tab from 10h on.
    QTRY_COMPARE_WITH_TIMEOUT(grid.model()->data(CellOf(grid, 5)).toString(), Hex(0x15), kLimitMs);
    QTRY_COMPARE_WITH_TIMEOUT(grid.model()->data(CellOf(grid, 5, 1)).toString(), Hex(Held(5)),
                              kLimitMs);
    QCOMPARE(grid.model()->data(CellOf(grid, 4, 1)).toString(), Hex(Held(0x14)));
    QTRY_VERIFY_WITH_TIMEOUT(!program.Form().Registers().Flash().FlashOn, kLimitMs);

    TModalAnswers::QueueAnswer(true);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                       grid.visualRect(CellOf(grid, 5)).center());
    QCOMPARE(TModalAnswers::TakeShown().at(0).Text, "0015=");
    QTRY_VERIFY_WITH_TIMEOUT(program.Form().Registers().Flash().FlashOn, kLimitMs);
    QCOMPARE(program.Form().Registers().Flash().FlashColor, colors::Lime);
    // The double-click selected the address cell: it flashes in the selected form of lime.
    QTRY_VERIFY_WITH_TIMEOUT(Background(grid, CellOf(grid, 5)) == QColor(240, 128, 240) &&
                                 Background(grid, CellOf(grid, 5, 1)) == QColor(0, 255, 0),
                             kLimitMs);
    QVERIFY(Background(grid, CellOf(grid, 4)) != QColor(0, 255, 0));
    QVERIFY(Background(grid, CellOf(grid, 6, 1)) != QColor(0, 255, 0));
    QTRY_VERIFY_WITH_TIMEOUT(!program.Form().Registers().Flash().FlashOn, kLimitMs);
    QVERIFY(Background(grid, CellOf(grid, 5, 1)) != QColor(0, 255, 0));
  }

  // A write to the sixth register past the slave's end is answered with an exception, which is
  // counted as undefined and logged, and no cell flashes. The polls are stopped by
  // showing another page, so the write is the only request to the missing registers.
  void RefusedWriteFlashesNothingAndCountsAsUndefined() {
    TApplication& program = FRig->Program();
    QTableView& grid = *FGrid;
    QTRY_COMPARE_WITH_TIMEOUT(grid.model()->data(CellOf(grid, 5, 1)).toString(), Hex(Held(5)),
                              kLimitMs);
    const std::int64_t undefined = program.Form().Que().UnDef();
    FRig->Window().SetText(TControl::AddrEdit, QString::number(End(), 16).toStdString());
    TModalAnswers::QueueAnswer(true);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                       grid.visualRect(CellOf(grid, 5, 1)).center());
    FRig->Window().SetActivePage(TMainPage::Commands);
    QCOMPARE(QString::fromStdString(TModalAnswers::TakeShown().at(0).Text), Hex(End() + 5) + '=');

    QTRY_COMPARE_WITH_TIMEOUT(program.Form().Que().UnDef(), undefined + 1, kLimitMs);
    QTRY_COMPARE_WITH_TIMEOUT(program.Form().Que().QueuedCount(), std::size_t{0}, kLimitMs);
    QCOMPARE(FRig->Find<TLinkStatusBar>("StatusBar")->PanelText(5),
             QStringLiteral("UnDef: %1").arg(undefined + 1));
    QVERIFY(FRig->Window().Text(TControl::ErrorMemo).find("86 02") != std::string::npos);
    FRig->Window().SetActivePage(TMainPage::Registers);
    QVERIFY(!program.Form().Registers().Flash().FlashOn);
    for (int i = 0; i < 10; ++i) {
      for (const int column : {0, 1}) {
        const QColor colour = Background(grid, CellOf(grid, i, column));
        QVERIFY(colour != QColor(0, 255, 0) && colour != QColor(255, 0, 0));
      }
    }
  }

  // With logging on, every poll of the tab, and only a poll, appends one line of its ten
  // values; switching on emptied the values, so lines hold zeros until an answer comes.
  void LogFileGetsOneLinePerPoll() {
    QTableView& grid = *FGrid;
    QTRY_COMPARE_WITH_TIMEOUT(grid.model()->data(CellOf(grid, 9, 1)).toString(), Hex(Held(9)),
                              kLimitMs);
    const std::string log = FRig->File("regs.txt");
    FRig->Find<QLineEdit>("Reg1FileEdit")->setText(QString::fromStdString(log));
    const auto* model = qobject_cast<TRegisterTableModel*>(grid.model());
    const std::int64_t fillings = model->Fillings();
    FRig->Find<QCheckBox>("Reg1SaveBox")->click();
    QTRY_VERIFY_WITH_TIMEOUT(FRig->ReadFile(log).count("\r\n") >= 4, kLimitMs);
    FRig->Window().SetActivePage(TMainPage::Commands);

    const QList<QByteArray> lines = FRig->ReadFile(log).split('\n');
    QCOMPARE(static_cast<std::int64_t>(lines.size() - 1), model->Fillings() - fillings);
    QByteArray values;
    for (int i = 0; i < 10; ++i)
      values += Hex(Held(i)).toLatin1() + '\t';
    // Zeros until the first answer since the switch has come, the slave's values from then on.
    const QByteArray zeros = QByteArray("0000\t").repeated(10) + '\r';
    qsizetype first = 0;
    while (first + 1 < lines.size() && lines[first] == zeros)
      ++first;
    QVERIFY(first + 1 < lines.size());
    for (qsizetype i = first; i + 1 < lines.size(); ++i)
      QCOMPARE(lines[i], values + '\r');
    QCOMPARE(lines.back(), QByteArray());
  }

  // A log file that cannot be written any more at a poll is reported by one box, which opens
  // after the poll step: while it is open the other tab goes on polling and logging. Once it is
  // closed the tab's logging is off, so the box does not come back.
  void UnwritableLogIsReportedOnceWhileTheOtherTabGoesOn() {
    QTRY_COMPARE_WITH_TIMEOUT(FGrid->model()->data(CellOf(*FGrid, 9, 1)).toString(), Hex(Held(9)),
                              kLimitMs);
    const std::string folder = FRig->File("logs");
    QVERIFY(std::filesystem::create_directory(folder));
    const std::string broken = folder + "/default.txt";
    const std::string other = FRig->File("other.txt");
    auto* defaultFile = FRig->Find<QLineEdit>("Reg1FileEdit");
    auto* defaultBox = FRig->Find<QCheckBox>("Reg1SaveBox");
    defaultFile->setText(QString::fromStdString(broken));
    defaultBox->click();
    FRig->Find<QAction>("N4")->trigger();
    auto* added =
        qobject_cast<TRegisterTabPage*>(FRig->Find<QTabWidget>("PageControl2")->widget(1));
    QVERIFY(added);
    added->FileEdit()->setText(QString::fromStdString(other));
    added->SaveBox()->click();
    const auto lines = [this](const std::string& name) { return FRig->ReadFile(name).count('\n'); };
    QTRY_VERIFY_WITH_TIMEOUT(lines(broken) >= 1 && lines(other) >= 1, kLimitMs);

    int boxes = 0;
    QStringList texts;
    qsizetype linesWhileOpen = 0;
    QPointer<QMessageBox> open;
    qsizetype linesAtOpen = 0;
    QElapsedTimer openFor;
    FRig->BoxHandler = [&](QMessageBox& box) {
      if (open != &box) {
        open = &box;
        ++boxes;
        texts.append(box.text());
        linesAtOpen = lines(other);
        openFor.start();
      }
      linesWhileOpen = lines(other) - linesAtOpen;
      if (linesWhileOpen >= 3 || openFor.elapsed() > kLimitMs) box.accept();
      return true;
    };
    QVERIFY(std::filesystem::remove_all(folder) > 0);
    QTRY_VERIFY_WITH_TIMEOUT(boxes == 1 && !open, 2 * kLimitMs);
    QCOMPARE(texts, QStringList{QStringLiteral("Ошибка записи файла!")});
    QVERIFY2(linesWhileOpen >= 3, "the other tab stopped while the box was open");
    QTRY_VERIFY(!defaultBox->isChecked());
    QVERIFY(defaultFile->isEnabled());
    QVERIFY(added->SaveBox()->isChecked());
    const qsizetype after = lines(other);
    QTRY_VERIFY_WITH_TIMEOUT(lines(other) >= after + 3, kLimitMs);
    QCOMPARE(boxes, 1);
    FRig->BoxHandler = nullptr;
  }

 private:
  std::unique_ptr<TProgramRig> FRig;
  QTableView* FGrid = nullptr;
};

// pymodbus over TCP on the loopback, holding 10000 registers.
class TestRegisterProgram : public TRegisterProgramChecks {
  Q_OBJECT

 protected:
  void OpenLink(TProgramRig& rig) override {
    FPeer = std::make_unique<TModbusTcpPeer>();
    EnterAddress(rig, QStringLiteral("127.0.0.1:%1").arg(FPeer->Port()));
  }
  void StopSlave() override { FPeer.reset(); }
  std::uint16_t Held(int n) const override {
    return static_cast<std::uint16_t>(TModbusTcpPeer::kRegisterBase + n);
  }
  int End() const override { return 10000; }
  QString PictureName() const override { return QStringLiteral("program_register_tabs.png"); }

 private:
  std::unique_ptr<TModbusTcpPeer> FPeer;
};

// pymodbus in RTU framing on a socat pty pair at 115200 Bd, holding 256 registers: the 250 of
// the tab read, a register from 100h on is refused.
class TestRegisterProgramRtu : public TRegisterProgramChecks {
  Q_OBJECT

 protected:
  void OpenLink(TProgramRig& rig) override {
    FSlave = std::make_unique<TRtuSlave>(End());
    QTest::keyClicks(rig.Find<QComboBox>("AddrComboBox")->lineEdit(),
                     QString::fromStdString(FSlave->Device()));
    rig.Find<QComboBox>("SpeedBox")->setCurrentIndex(2);  // 115200, as the slave's line
    PressEnter(rig, rig.Find<QComboBox>("AddrComboBox"));
  }
  void StopSlave() override { FSlave.reset(); }
  std::uint16_t Held(int n) const override {
    return n < TSlaveLayout::kRegisterCount ? TSlaveLayout::Register(static_cast<std::uint16_t>(n))
                                            : std::uint16_t{0};
  }
  int End() const override { return 0x100; }
  QString PictureName() const override { return QStringLiteral("program_register_tabs_rtu.png"); }

 private:
  std::unique_ptr<TRtuSlave> FSlave;
};

VORBEL_GUI_TEST(TestRegisterProgram)
VORBEL_GUI_TEST(TestRegisterProgramRtu)

}  // namespace vorbel::test

#include "test_register_program.moc"
