// The main window's view operations as the logic uses them: texts, selections, lists, check
// marks, bases and visibility per kind of control, the pages and the mark of the "Ошибки" tab,
// the status bar and indicator, the logs, and the scripted boxes and file dialog.
#include <QComboBox>
#include <QImage>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "gui/gui_test.h"
#include "gui/link_indicator.h"
#include "gui/link_status_bar.h"
#include "gui/log_view.h"
#include "gui/main_window.h"
#include "gui/modal_answers.h"
#include "gui/page_control.h"
#include "traffic/exception_text.h"

namespace vorbel::test {

namespace {

// Each test slot drives a fresh TMainWindow through calls keyed by TControl, then checks the
// outcome through the matching getter, on the child widget found by object name, or both. The
// window is rebuilt around every slot and every data row, so the defaults some checks rely on do
// not depend on what ran before. Scripted box answers are static state outside the window: a slot
// queues them first, makes the window calls that use them up in order, and then takes the record
// of what was shown. Texts turns string lists into QStringList, which QCOMPARE can print when two
// lists differ.
QStringList Texts(const std::vector<std::string>& items) {
  QStringList texts;
  for (const std::string& item : items)
    texts.append(QString::fromStdString(item));
  return texts;
}

}  // namespace

// Qt Test finds the tests through the meta-object, so each must be a private slot; init, cleanup
// and the _data suffix are names it treats specially. A class declared in a .cpp also needs the
// .moc include at the end of the file.
class TestMainWindowView : public QObject {
  Q_OBJECT

 private slots:
  // Runs before every test function and every data row. The answers are cleared before the window
  // is built, so a queue left by another test cannot reach it.
  void init() {
    TModalAnswers::Clear();
    FWindow = std::make_unique<TMainWindow>(QStringList{"vorbel"});
  }
  // Runs after a failed check as well, so answers a broken test did not use up do not leak into
  // the next one. The window goes first, so anything recorded during its destruction is cleared
  // too.
  void cleanup() {
    FWindow.reset();
    TModalAnswers::Clear();
  }

  // What SetText writes, and what Text then reads, for each kind of control.
  void TextRoundTrip_data() {
    // The control travels as an int, which Qt's meta-type system already knows; TextRoundTrip
    // casts it back.
    QTest::addColumn<int>("control");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");
    // The values streamed into a row must match the column types and their order exactly, hence
    // the cast and the two QString conversions. The literals are read as UTF-8 because some are
    // Cyrillic.
    const auto row = [](const char* name, TControl control, const char* written, const char* read) {
      QTest::newRow(name) << static_cast<int>(control) << QString::fromUtf8(written)
                          << QString::fromUtf8(read);
    };
    row("label", TControl::Label14, "01", "01");
    // G is no digit in any base used here: SetText does not validate an entry field, it writes the
    // text as given.
    row("entry field", TControl::AddrEdit, "1G", "1G");
    row("editable list", TControl::AddrComboBox, "COM3", "COM3");
    row("drop-down list, an item", TControl::ParityBox, "EVEN", "EVEN");
    // The match is case-sensitive: "even" is not the item "EVEN", so nothing is selected and the
    // text reads as empty.
    row("drop-down list, no item", TControl::ParityBox, "even", "");
    row("spin field", TControl::AttemptsEdit, "7", "7");
    // The value is clamped to the field's maximum, so 11 becomes 10 rather than being refused.
    row("spin field above its range", TControl::AttemptsEdit, "11", "10");
    // Text without a number neither empties the field nor sets it to 0. The 5 does not come from
    // the rows above, since each row has its own window.
    row("spin field, not a number", TControl::AttemptsEdit, "abc", "5");
    // The text is parsed in base 16 and shown in capitals: 1f is 31, which reads back as 1F.
    row("hexadecimal spin field", TControl::SToEdit, "1f", "1F");
    row("check box", TControl::CheckBox2, "Одним запросом", "Одним запросом");
    row("group box", TControl::GroupBox1, "Запись", "Запись");
    row("register tab", TControl::ts1, "Default 0000#10", "Default 0000#10");
    row("page", TControl::TabSheet4, "Errors", "Errors");
    row("menu item", TControl::N1, "Clear", "Clear");
    row("submenu", TControl::N7, "Address", "Address");
    // The line break separates two log lines; the trailing blank of each is kept, and no break is
    // added after the last.
    row("log", TControl::DevicesMemo, "11 \n12 ", "11 \n12 ");
  }
  void TextRoundTrip() {
    QFETCH(int, control);
    QFETCH(QString, written);
    QFETCH(QString, read);
    const auto named = static_cast<TControl>(control);
    FWindow->SetText(named, written.toStdString());
    QCOMPARE(QString::fromStdString(FWindow->Text(named)), read);
  }

  // Selection by index and the text read back must agree, also when the index names no item.
  void SelectingAnItemShowsItsText() {
    FWindow->SetItemIndex(TControl::FuncBox, 0);
    QCOMPARE(FWindow->ItemIndex(TControl::FuncBox), 0);
    QCOMPARE(FWindow->Text(TControl::FuncBox), "01h рег-ры флагов");
    // An index without an item clears the selection instead of stopping at the last item: the
    // index reads -1 and the text is empty.
    FWindow->SetItemIndex(TControl::FuncBox, 4);
    QCOMPARE(FWindow->ItemIndex(TControl::FuncBox), -1);
    QCOMPARE(FWindow->Text(TControl::FuncBox), "");
    FWindow->SetItemIndex(TControl::SpeedBox, 3);
    // The leading blank belongs to the item's text and is not trimmed.
    QCOMPARE(FWindow->Text(TControl::SpeedBox), " 57600");
    // A control that has no list answers -1, the same as a list with nothing selected.
    QCOMPARE(FWindow->ItemIndex(TControl::Label1), -1);
  }

  // An editable list keeps its typed text even if no new item equals it; a drop-down list keeps
  // its index as long as the new list reaches that far.
  void ReplacingTheListKeepsWhatTheFieldShows() {
    FWindow->SetText(TControl::AddrComboBox, "192.168.0.5:1502");
    FWindow->SetItems(TControl::AddrComboBox, {"COM1", "COM3"});
    QCOMPARE(Texts(FWindow->Items(TControl::AddrComboBox)), (QStringList{"COM1", "COM3"}));
    QCOMPARE(FWindow->Text(TControl::AddrComboBox), "192.168.0.5:1502");

    FWindow->SetItemIndex(TControl::ParityBox, 2);
    // Index 2 exists among four items and stays; in the one-item list that follows only index 0
    // exists, so the selection falls to -1.
    FWindow->SetItems(TControl::ParityBox, {"a", "b", "c", "d"});
    QCOMPARE(FWindow->ItemIndex(TControl::ParityBox), 2);
    FWindow->SetItems(TControl::ParityBox, {"a"});
    QCOMPARE(FWindow->ItemIndex(TControl::ParityBox), -1);

    // A log takes a list too, one line for each item, with trailing blanks kept.
    FWindow->SetItems(TControl::DevicesMemo, {"01 ", "02 "});
    QCOMPARE(Texts(FWindow->Items(TControl::DevicesMemo)), (QStringList{"01 ", "02 "}));
  }

  void CheckMarksOfEachKind() {
    TMainWindow& window = *FWindow;
    window.SetChecked(TControl::asciiCheckBox, true);
    QVERIFY(window.Checked(TControl::asciiCheckBox));
    // The value-format buttons and the radio items are groups with one item down.
    window.SetChecked(TControl::SpeedButton8, true);
    QVERIFY(window.Checked(TControl::SpeedButton8));
    QVERIFY(!window.Checked(TControl::SpeedButton10));
    // Releasing the button that is down changes nothing, because the group must keep one item
    // down; only pressing another one raises it.
    window.SetChecked(TControl::SpeedButton8, false);
    QVERIFY(window.Checked(TControl::SpeedButton8));
    window.SetChecked(TControl::Hex2, true);
    QVERIFY(window.Checked(TControl::Hex2));
    QVERIFY(!window.Checked(TControl::Bin2));
    window.SetChecked(TControl::Hex4, true);
    QVERIFY(!window.Checked(TControl::Bin3));
    // The search button stays down until it is released.
    window.SetChecked(TControl::SearchButton, true);
    QVERIFY(window.Checked(TControl::SearchButton));
    window.SetChecked(TControl::SearchButton, false);
    QVERIFY(!window.Checked(TControl::SearchButton));
    // A control without a check state reads as unchecked.
    QVERIFY(!window.Checked(TControl::Label1));
  }

  void BasesAreKeptInTheTag() {
    // Binary is stored as tag 0, which the property read below confirms on the widget itself.
    FWindow->SetBase(TControl::DeviceEdit, TNumBase::nbBin);
    QCOMPARE(FWindow->Base(TControl::DeviceEdit), TNumBase::nbBin);
    QCOMPARE(FWindow->Control(TControl::DeviceEdit)->property("tag").toInt(), 0);
    FWindow->SetBase(TControl::CntEdit, TNumBase::nbHex);
    QCOMPARE(FWindow->Base(TControl::CntEdit), TNumBase::nbHex);
    // The grid's tag holds its start address, not a base.
    QCOMPARE(FWindow->Base(TControl::RegistryGrid), TNumBase::nbDec);
  }

  // This test does not show the window, and Qt's isVisible() is false for a child whose parents
  // are hidden. Visible must therefore report the control's own setting, or Panel2 would still
  // read as hidden after SetVisible.
  void VisibilityIsTheControlsOwn() {
    QVERIFY(!FWindow->Visible(TControl::Panel2));
    FWindow->SetVisible(TControl::Panel2, true);
    QVERIFY(FWindow->Visible(TControl::Panel2));
    FWindow->SetVisible(TControl::N5, false);
    QVERIFY(!FWindow->Visible(TControl::N5));
    // A submenu is an item of its menu.
    QVERIFY(FWindow->Visible(TControl::N7));
    FWindow->SetVisible(TControl::N7, false);
    QVERIFY(!FWindow->Visible(TControl::N7));
  }

  void PagesAndCaption() {
    // The page is checked twice, through the getter and on the tab widget, so that the enumerator
    // is tied to the right sheet: Configurator is TabSheet1.
    FWindow->SetActivePage(TMainPage::Configurator);
    QCOMPARE(FWindow->ActivePage(), TMainPage::Configurator);
    QCOMPARE(FWindow->findChild<QTabWidget*>("PageControl1")->currentWidget()->objectName(),
             "TabSheet1");
    FWindow->SetCaption("Vorbel v1.0.0.b1 [COM3]");
    QCOMPARE(FWindow->Caption(), "Vorbel v1.0.0.b1 [COM3]");
    QCOMPARE(FWindow->windowTitle(), "Vorbel v1.0.0.b1 [COM3]");
  }

  // An error line marks the "Ошибки" tab unless that page is on view; showing the page clears
  // the mark; a plain error line never marks.
  void ErrorTabMark_data() {
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<bool>("marked");
    QTest::newRow("error line on Регистры")
        << static_cast<int>(TMainPage::Registers) << false << true;
    QTest::newRow("error line on Поиск") << static_cast<int>(TMainPage::Search) << false << true;
    QTest::newRow("error line on Ошибки") << static_cast<int>(TMainPage::Errors) << false << false;
    QTest::newRow("plain line on Регистры")
        << static_cast<int>(TMainPage::Registers) << true << false;
  }
  void ErrorTabMark() {
    QFETCH(int, shown);
    QFETCH(bool, plain);
    QFETCH(bool, marked);
    TMainWindow& window = *FWindow;
    window.show();
    // The tab's rectangle and its painted pixels are used below, so the window has to be laid out
    // on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TPageTabBar* tabs = window.findChild<TPageControl*>("PageControl1")->MarkTabBar();
    const int errors = static_cast<int>(TMainPage::Errors);
    // The page is chosen before the line is appended, because the mark depends on which page is on
    // view when the line arrives.
    window.SetActivePage(static_cast<TMainPage>(shown));
    if (plain)
      window.AppendPlainErrorLine("Unknow baudrate!");
    else
      window.AppendErrorLine("[01.02.2026 10:00:00] Time out 01 03 00 00 00 0A");
    QCOMPARE(window.Text(TControl::ErrorMemo),
             plain ? "Unknow baudrate!" : "[01.02.2026 10:00:00] Time out 01 03 00 00 00 0A");
    QCOMPARE(tabs->IsMarked(errors), marked);
    // The page's number serves as its tab index. The sample point lies 3 pixels inside the left
    // edge at mid-height, to hit the tab's background rather than its title.
    const QRect tab = tabs->tabRect(errors);
    const QPoint insideTab(tab.left() + 3, tab.center().y());
    // The flag alone would not show that the bar paints the mark, so the pixel's colour has to
    // agree with it.
    QCOMPARE(tabs->grab().toImage().pixelColor(insideTab) == TPageTabBar::kMarkColour, marked);
    window.SetActivePage(TMainPage::Errors);
    QVERIFY(!tabs->IsMarked(errors));
    QVERIFY(tabs->grab().toImage().pixelColor(insideTab) != TPageTabBar::kMarkColour);
    for (int page = 0; page < errors; ++page)
      QVERIFY(!tabs->IsMarked(page));
  }

  void StatusBarAndIndicator() {
    const auto* status = FWindow->findChild<TLinkStatusBar*>("StatusBar");
    // The five texts fill panels 1 to 5 in order; panel 0 belongs to the link state and still
    // reads "offline" afterwards. The last number is 2^64 - 1, the largest unsigned 64-bit value.
    FWindow->WriteCounterPanels({"В очереди: 3", "Отправлено: 12", "TimeOut: 1", "Перезапр.: 4",
                                 "UnDef: 18446744073709551615"});
    QCOMPARE(status->PanelText(1), "В очереди: 3");
    QCOMPARE(status->PanelText(5), "UnDef: 18446744073709551615");
    QCOMPARE(status->PanelText(0), "offline");
    FWindow->DrawLinkState(true, false);
    QVERIFY(status->Online());
    QCOMPARE(status->PanelText(0), "online");
    // The first argument is the online state, the second the red fill used while offline.
    FWindow->DrawLinkState(false, true);
    QVERIFY(!status->Online() && status->RedFill());
    FWindow->SetIndicator(TColor{0, 128, 0});
    QCOMPARE(FWindow->findChild<TLinkIndicator*>("Shape1")->Colour(), QColor(0, 128, 0));
  }

  void LogsTakeLinesAndColours() {
    TMainWindow& window = *FWindow;
    window.AppendConsoleLine("-> 01 03 ", TColor{0, 0, 255});
    // Without a colour the line has none of its own, and LineColour reports nullopt rather than a
    // default colour.
    window.AppendConsoleLine("00 01 ", std::nullopt);
    const auto* console = window.findChild<TLogView*>("Memo1");
    QCOMPARE(console->LineCount(), 2);
    QCOMPARE(console->LineColour(0), std::optional<QColor>(QColor(0, 0, 255)));
    QCOMPARE(console->LineColour(1), std::nullopt);
    window.AppendLine(TControl::DevicesMemo, "1F ");
    QCOMPARE(window.Text(TControl::DevicesMemo), "1F ");
    // Gives the error log some content, so that the checks after ClearLog can show that only the
    // named log is emptied.
    window.AppendErrorLine("e");
    window.ClearLog(TControl::Memo1);
    QCOMPARE(console->LineCount(), 0);
    QCOMPARE(window.Text(TControl::ErrorMemo), "e");
    QCOMPARE(window.Text(TControl::DevicesMemo), "1F ");
  }

  // The error page's lines stay as written; an exception reply's tells its reading on hover.
  void ErrorLinesOfExceptionsHaveTheirReadingAsTooltip() {
    TMainWindow& window = *FWindow;
    // In Modbus an exception reply carries the function code with its top bit set: 83h is 03h +
    // 80h, and the next byte, 02, is the exception code looked up below.
    window.AppendErrorLine("[01.02.2026 10:00:00] 83 02 ");
    // This line also holds hexadecimal bytes, but it reports a time-out and not a reply, so it
    // must get no tooltip.
    window.AppendErrorLine("[01.02.2026 10:00:01] Time out 01 on fnc=03 query: 03 00 00 00  01 ");
    const auto* errors = window.findChild<TLogView*>("ErrorMemo");
    QCOMPARE(errors->LineText(0), QString("[01.02.2026 10:00:00] 83 02 "));
    const int spacing = errors->fontMetrics().lineSpacing();
    QCOMPARE(errors->ToolTipAt(QPoint(5, spacing / 2)),
             QString::fromStdString("exception " + ExceptionDescription(0x02)));
    QCOMPARE(errors->ToolTipAt(QPoint(5, spacing + spacing / 2)), QString());
  }

  void BoxesTakeTheScriptedAnswers() {
    // Every box uses up one answer, messages and errors included, so the first two only serve
    // those. If they took none, the first Ask would get true instead of false.
    TModalAnswers::QueueAnswer(true);
    TModalAnswers::QueueAnswer(true);
    TModalAnswers::QueueAnswer(false);
    TModalAnswers::QueueAnswer(true);
    FWindow->ShowMessage("Файл конфигурации создан\r\n/tmp/dev_config.txt");
    FWindow->ShowError("Ошибка записи файла!");
    QVERIFY(!FWindow->Ask("Файл [RegOut.txt] существует. Переписать?"));
    QVERIFY(FWindow->Ask("Файл [b.txt] существует. Переписать?"));
    const std::vector<TModalShown> shown = TModalAnswers::TakeShown();
    // A mismatch ends the test here, before shown[3] could be read past the end.
    QCOMPARE(shown.size(), std::size_t{4});
    QCOMPARE(shown[0].Kind, TModalKind::mkMessage);
    QCOMPARE(shown[0].Text, "Файл конфигурации создан\r\n/tmp/dev_config.txt");
    QCOMPARE(shown[1].Kind, TModalKind::mkError);
    QCOMPARE(shown[2].Kind, TModalKind::mkAsk);
    QCOMPARE(shown[3].Text, "Файл [b.txt] существует. Переписать?");
  }

  // The file dialog opens with the name chosen last in any of its uses; a cancel keeps it.
  void FileDialogRemembersTheLastName() {
    // The answers are cancel, log1.txt, cancel, cfg.txt. The third call suggests dev_config.txt,
    // yet the dialog opens with log1.txt, and so does the fourth, since the cancel between them
    // changed nothing.
    TModalAnswers::QueueFileName(std::nullopt);
    TModalAnswers::QueueFileName("/tmp/log1.txt");
    TModalAnswers::QueueFileName(std::nullopt);
    TModalAnswers::QueueFileName("/tmp/cfg.txt");
    QCOMPARE(FWindow->ChooseFile("RegOut.txt"), std::nullopt);
    QCOMPARE(FWindow->ChooseFile("RegOut.txt"), std::optional<std::string>("/tmp/log1.txt"));
    QCOMPARE(FWindow->ChooseFile("/opt/dev_config.txt"), std::nullopt);
    QCOMPARE(FWindow->ChooseFile("/opt/dev_config.txt"),
             std::optional<std::string>("/tmp/cfg.txt"));
    std::vector<std::string> opened;
    // Text of a file dialog's record is the name it opened with, not the one chosen; cfg.txt is
    // therefore absent, as no fifth dialog follows.
    for (const TModalShown& box : TModalAnswers::TakeShown())
      opened.push_back(box.Text);
    QCOMPARE(opened, (std::vector<std::string>{"RegOut.txt", "RegOut.txt", "/tmp/log1.txt",
                                               "/tmp/log1.txt"}));
  }

  // Covers only the stored flag, in both directions; no timer is observed here.
  void FastTimerFlagIsStored() {
    FWindow->SetFastTimersRunning(true);
    QVERIFY(FWindow->FastTimersRunning());
    FWindow->SetFastTimersRunning(false);
    QVERIFY(!FWindow->FastTimersRunning());
  }

 private:
  // Owns the window from init to cleanup; widget pointers a test finds in it are children and must
  // not outlive it.
  std::unique_ptr<TMainWindow> FWindow;
};

VORBEL_GUI_TEST(TestMainWindowView)

}  // namespace vorbel::test

#include "test_main_window_view.moc"
