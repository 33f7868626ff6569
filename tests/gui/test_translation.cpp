// The translation of the windows and of the message texts: the walk over the main window and the
// write dialog (what it looks up, what it leaves, the selections it keeps), the program's
// start-up with a translation file in its folder, and the English file shipped in lang/en.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <string>

#include "app/unit_translate.h"
#include "engine/unit_messages.h"
#include "files/unit_cp1251.h"
#include "gui/form_setRegVal.h"
#include "gui/gui_test.h"
#include "gui/link_status_bar.h"
#include "gui/main_window.h"
#include "gui/program_rig.h"
#include "gui/recording_events.h"
#include "gui/traffic_window.h"
#include "gui/translate_walk.h"
#include "gui/window_probe.h"

namespace vorbel::test {

namespace {

// The shipped English translation, in the source tree.
QString EnglishFile() {
  const std::filesystem::path tests = std::filesystem::path(__FILE__).parent_path().parent_path();
  return QString::fromStdString((tests.parent_path() / "lang" / "en" / "language.ini").string());
}

// A translation file as a translator writes it: Windows-1251 with CR LF.
QByteArray LanguageFile(const QStringList& lines) {
  return QByteArray::fromStdString(Utf8ToCp1251(lines.join("\r\n").toStdString() + "\r\n"));
}

const QStringList kWalkFile{
    "[intf]",
    "Vorbel v" + QString::fromStdString(VersionText()) + "=Vorbel, translated",
    "Адрес:=Address:",
    "Адрес=Addr. format",
    "Ping func.=Ping",
    "Modbus идентификатор устройства=Device identifier",
    "Регистры=Registers",
    "Запись конфигурации=Writing",
    "Записать в устройство=Write",
    "03h рег-ры хранения=03h holding",
    "00h=none",
    "Bin=Binary",
    "binary=Base 2",
    "...=Browse",
    "0=zero",
    "300=three hundred",
    "-=Separated",
    "Label1=Address label",
    "COM #=Port",
    "OK=Fine",
    "Fine=Translated twice",
    "05h флаг=05h coil",
    "Установка значения регистра=Set register",
};

}  // namespace

class TestTranslation : public QObject {
  Q_OBJECT

 private slots:
  void init() { TModalAnswers::Clear(); }
  void cleanup() { TModalAnswers::Clear(); }

  // Each text is looked up under its own wording, whatever the kind of widget, as long as the
  // kind is one the translation touches.
  void WalkTranslatesEachKindItTouches_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("expected");
    QTest::newRow("caption") << "MainForm"
                             << "caption"
                             << "Vorbel, translated";
    QTest::newRow("label, top bar") << "Label1"
                                    << "text"
                                    << "Address:";
    QTest::newRow("label, configurator") << "Label5"
                                         << "text"
                                         << "Address:";
    QTest::newRow("submenu") << "N7"
                             << "title"
                             << "Addr. format";
    QTest::newRow("check box without its blank") << "CheckBox1"
                                                 << "text"
                                                 << "Ping";
    QTest::newRow("hint") << "DeviceEdit"
                          << "hint"
                          << "Device identifier";
    QTest::newRow("hint of a tool button") << "SpeedButton7"
                                           << "hint"
                                           << "Base 2";
    QTest::newRow("tab page") << "RegistryPage"
                              << "tab"
                              << "Registers";
    QTest::newRow("group box") << "GroupBox1"
                               << "title"
                               << "Writing";
    QTest::newRow("push button") << "BitBtn1"
                                 << "text"
                                 << "Write";
    QTest::newRow("list item") << "FuncBox"
                               << "item 2"
                               << "03h holding";
    QTest::newRow("the same item of another list") << "ConfigFuncBox"
                                                   << "item 2"
                                                   << "03h holding";
    QTest::newRow("item of a drop-down list") << "PingFncBox"
                                              << "item 0"
                                              << "none";
    QTest::newRow("menu item") << "Bin1"
                               << "text"
                               << "Binary";
    QTest::newRow("tool button keeps its text") << "SpeedButton7"
                                                << "text"
                                                << "Bin";
    QTest::newRow("file button keeps its text") << "SpeedButton1"
                                                << "text"
                                                << "...";
    QTest::newRow("text field keeps its text") << "AddrEdit"
                                               << "text"
                                               << "0";
    QTest::newRow("period field keeps its text") << "Edit1"
                                                 << "text"
                                                 << "300";
    QTest::newRow("hint with a line break") << "AddrComboBox"
                                            << "hint"
                                            << "COM #\r\nhost/IP(:port)";
    QTest::newRow("dialog left to its own walk") << "SetRegForm"
                                                 << "caption"
                                                 << "Установка значения регистра";
    QTest::newRow("dialog's list left to its own walk") << "FuncList"
                                                        << "item 0"
                                                        << "05h флаг";
  }
  void WalkTranslatesEachKindItTouches() {
    QFETCH(QString, name);
    QFETCH(QString, part);
    QFETCH(QString, expected);
    TMainWindow window(QStringList{"vorbel"});
    TSetRegForm dialog(window);
    TRecordingEvents events;
    window.SetEvents(&events);
    TranslateComponent(window, Translation(kWalkFile));
    // The walk changes texts only: no change handler runs, no selection moves.
    QCOMPARE(events.Take(), std::vector<std::string>{});
    QCOMPARE(window.findChild<QComboBox*>("FuncBox")->currentIndex(), 2);
    QCOMPARE(window.findChild<QComboBox*>("PingFncBox")->currentIndex(), 0);
    QCOMPARE(Part(window, name, part), expected);
    window.SetEvents(nullptr);
  }

  // A separator is looked up under "-"; translated to another text it becomes an item, as a
  // caption decides it in the window's design.
  void SeparatorsAreLookedUpUnderTheirDash() {
    TMainWindow window(QStringList{"vorbel"});
    auto* separator = window.findChild<QAction*>("N6");
    QVERIFY(separator->isSeparator());
    TranslateComponent(window, Translation({"[intf]", "-=-"}));
    QVERIFY(separator->isSeparator());
    TranslateComponent(window, Translation(kWalkFile));
    QVERIFY(!separator->isSeparator());
    QCOMPARE(separator->text(), "Separated");
  }

  void WriteDialogIsWalkedOnItsOwn() {
    TMainWindow window(QStringList{"vorbel"});
    TSetRegForm dialog(window);
    TranslateComponent(dialog, Translation(kWalkFile));
    QCOMPARE(dialog.windowTitle(), "Set register");
    QCOMPARE(dialog.findChild<QPushButton*>("BitBtn1")->text(), "Fine");
    QCOMPARE(dialog.findChild<QLabel*>("AddrLabel")->text(), "Label1=");
    QCOMPARE(dialog.findChild<QComboBox*>("FuncList")->itemText(0), "05h coil");
    QCOMPARE(dialog.findChild<QComboBox*>("FuncList")->currentIndex(), 1);
    QCOMPARE(window.findChild<QLabel*>("Label1")->text(), "Адрес:");
  }

  // The program reads the file in its folder at the first showing: both windows, the counter
  // panels, and the caption, which the base caption does not follow.
  void ProgramStartsTranslated() {
    TProgramRig rig;
    QVERIFY(rig.WriteFile(rig.File("language.ini"), LanguageFile(kWalkFile)));
    QVERIFY(rig.Start());
    QCOMPARE(rig.Find<QLabel>("Label1")->text(), "Address:");
    QCOMPARE(rig.Find<QLabel>("Label5")->text(), "Address:");
    QCOMPARE(rig.Program().SetRegForm().windowTitle(), "Set register");
    // Each window is walked once: no text is translated twice.
    QCOMPARE(rig.Program().SetRegForm().findChild<QPushButton*>("BitBtn1")->text(), "Fine");
    QCOMPARE(rig.Window().windowTitle(), "Vorbel, translated");
    QCOMPARE(rig.Program().Form().BaseCaption(), "Vorbel v" + VersionText());
    // Showing the window again translates nothing twice.
    rig.Window().hide();
    rig.Window().show();
    QCOMPARE(rig.Find<QCheckBox>("CheckBox1")->text(), "Ping");
  }

  // Section "txt" replaces the messages from number 0 on, as many as it has lines; the rest
  // stay built in. Number 6 is the queue's counter panel, 0 the error box of a bad identifier.
  void MessageTextsFromSectionTxt_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("queued");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("badDevice");
    QTest::newRow("7 lines") << 7 << "Queued: 0"
                             << "Отправлено: 0"
                             << "Bad device";
    QTest::newRow("13 lines") << 13 << "Queued: 0"
                              << "Sent: 0"
                              << "Bad device";
    QTest::newRow("none") << 0 << "В очереди: 0"
                          << "Отправлено: 0"
                          << "Неверный идентификатор modbus устройства";
  }
  void MessageTextsFromSectionTxt() {
    QFETCH(int, lines);
    QFETCH(QString, queued);
    QFETCH(QString, sent);
    QFETCH(QString, badDevice);
    const QStringList texts{"Bad device", "File [",   "] exists", "Write error", "4",
                            "5",          "Queued:",  "Sent:",    "TimeOut:",    "Repeats:",
                            "UnDef:",     "Too many", "Created"};
    QStringList file{"[intf]", "[txt]"};
    file += texts.mid(0, lines);
    TProgramRig rig;
    QVERIFY(rig.WriteFile(rig.File("language.ini"), LanguageFile(file)));
    QVERIFY(rig.Start());
    auto* status = rig.Find<TLinkStatusBar>("StatusBar");
    QCOMPARE(status->PanelText(1), queued);
    QCOMPARE(status->PanelText(2), sent);
    // A device identifier that is not one byte, and Enter in its field; nobody listens at the
    // address.
    QTest::keyClicks(rig.Find<QComboBox>("AddrComboBox")->lineEdit(), "127.0.0.1:1");
    auto* device = rig.Find<QLineEdit>("DeviceEdit");
    QTest::keyClicks(device, "1FF");
    TModalAnswers::QueueAnswer(true);
    TModalAnswers::QueueAnswer(true);
    QTest::keyClick(device, Qt::Key_Return);
    const std::vector<TModalShown> shown = TModalAnswers::TakeShown();
    QVERIFY(!shown.empty());
    QCOMPARE(shown.front().Kind, TModalKind::mkError);
    QCOMPARE(QString::fromStdString(shown.front().Text), badDevice);
  }

  // The shipped file: Windows-1251 with CR LF, a line for every message, and every text the
  // windows show at start-up in English.
  void EnglishFileTranslatesEveryVisibleText() {
    QFile english(EnglishFile());
    QVERIFY2(english.open(QIODevice::ReadOnly), qPrintable(EnglishFile()));
    const QByteArray bytes = english.readAll();
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    QVERIFY(bytes.endsWith("\r\n"));
    QVERIFY(!bytes.contains('\x98'));
    const TTranslation translation(EnglishFile().toStdString());
    QCOMPARE(translation.MessageTexts().size(), static_cast<std::size_t>(kMessageCount));
    for (const std::string& text : translation.MessageTexts())
      QVERIFY2(CyrillicTexts({QString::fromStdString(text)}).isEmpty(), text.c_str());

    TProgramRig rig;
    QVERIFY(QFile::copy(EnglishFile(), QString::fromStdString(rig.File("language.ini"))));
    QVERIFY(rig.Start());
    const QStringList shown = ShownTexts(rig.Window());
    QVERIFY(shown.contains("Label1: Address:"));
    QVERIFY(shown.contains("StatusBar panel 1: Queued: 0"));
    QVERIFY(shown.contains("SetRegForm caption: Set register value"));
    QCOMPARE(CyrillicTexts(shown), QStringList{});
    // The traffic monitor is a window of its own, not held by the main one, with its counts.
    TTrafficWindow& traffic = rig.Program().TrafficWindow();
    traffic.Refresh();
    const QStringList trafficShown = ShownTexts(traffic);
    QVERIFY(trafficShown.contains("TrafficWindow caption: Traffic monitor"));
    QVERIFY(trafficShown.contains("TrafficView header 0: Time"));
    QCOMPARE(CyrillicTexts(trafficShown), QStringList{});

    const QDir pictures(QStringLiteral(VORBEL_GUI_PICTURES));
    const char* pages[] = {"registers", "commands", "configurator", "search", "errors"};
    for (int page = 0; page < 5; ++page) {
      rig.Window().SetActivePage(static_cast<TMainPage>(page));
      QCoreApplication::processEvents();
      QVERIFY(rig.Window().grab().save(pictures.filePath(
          QStringLiteral("program_english_%1_%2.png").arg(page).arg(QLatin1String(pages[page])))));
    }
  }

 private:
  TTranslation Translation(const QStringList& lines) {
    QTemporaryDir folder;
    const QString name = folder.filePath("language.ini");
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(LanguageFile(lines)) < 0) return {};
    file.close();
    return TTranslation(name.toStdString());
  }

  // One text of a widget of either window.
  static QString Part(QWidget& window, const QString& name, const QString& part) {
    QObject* object = window.objectName() == name ? &window : window.findChild<QObject*>(name);
    if (!object) return "no " + name;
    if (part == "caption") return qobject_cast<QWidget*>(object)->windowTitle();
    if (part == "hint") return qobject_cast<QWidget*>(object)->toolTip();
    if (part == "title") {
      if (auto* menu = qobject_cast<QMenu*>(object)) return menu->title();
      return qobject_cast<QGroupBox*>(object)->title();
    }
    if (part == "tab") {
      auto* tabs = window.findChild<QTabWidget*>("PageControl1");
      return tabs->tabText(tabs->indexOf(qobject_cast<QWidget*>(object)));
    }
    if (part.startsWith("item "))
      return qobject_cast<QComboBox*>(object)->itemText(part.mid(5).toInt());
    if (auto* item = qobject_cast<QAction*>(object)) return item->text();
    if (auto* label = qobject_cast<QLabel*>(object)) return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(object)) return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(object)) return button->text();
    return "no text of " + name;
  }
};

VORBEL_GUI_TEST(TestTranslation)

}  // namespace vorbel::test

#include "test_translation.moc"
