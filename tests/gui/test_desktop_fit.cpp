// The window as a Linux desktop shows it, in Russian and in English, at the scale the run is
// given (QT_SCALE_FACTOR) and with a larger font: no status panel or grid cell cuts its text,
// and Qt's own buttons speak the interface's language. Pictures of every page are saved in the
// build folder for people to look at.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <memory>

#include "engine/unit_messages.h"
#include "gui/application.h"
#include "gui/check_strip.h"
#include "gui/form_setRegVal.h"
#include "gui/gui_test.h"
#include "gui/link_status_bar.h"
#include "gui/main_window.h"
#include "gui/modal_answers.h"
#include "gui/program_rig.h"
#include "registers/unit_RegsClass.h"

namespace vorbel::test {

namespace {

QString EnglishLanguageFile() {
  const std::filesystem::path tests = std::filesystem::path(__FILE__).parent_path().parent_path();
  return QString::fromStdString((tests.parent_path() / "lang" / "en" / "language.ini").string());
}

// The English language file beside the program of the rig, for its next start.
bool PutEnglishFile(TProgramRig& rig) {
  return QFile::copy(EnglishLanguageFile(), QString::fromStdString(rig.File("language.ini")));
}

QString YesButtonText() {
  QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No);
  return box.button(QDialogButtonBox::Yes)->text();
}

// The texts that a panel or a cell cuts, each with the width it needs and the width it has.
QStringList ClippedStatusPanels(const TLinkStatusBar& bar) {
  QStringList clipped;
  for (int panel = 0; panel < TLinkStatusBar::kPanelCount; ++panel) {
    QFont font = bar.font();
    font.setBold(panel == 0);
    const QString text = bar.PanelText(panel);
    // The frame's pixel on each side and the text's 2 pixels from the left edge.
    const int needed = QFontMetrics(font).horizontalAdvance(text) + 4;
    const QRect rect = bar.PanelRect(panel);
    if (needed > rect.width() || rect.right() >= bar.width())
      clipped << QStringLiteral("panel %1 \"%2\": %3 > %4 (bar %5)")
                     .arg(panel)
                     .arg(text)
                     .arg(needed)
                     .arg(rect.width())
                     .arg(bar.width());
  }
  return clipped;
}

QStringList ClippedCells(const QTableView& grid) {
  QStringList clipped;
  const QAbstractItemModel* model = grid.model();
  const QFontMetrics metrics(grid.font());
  for (int column = 0; column < model->columnCount(); ++column) {
    for (int row = 0; row < model->rowCount(); ++row) {
      const QString text = model->index(row, column).data().toString();
      const int needed = metrics.horizontalAdvance(text) + 2;
      const int width = grid.columnWidth(column) - 1;  // the grid line
      const int height = grid.rowHeight(row) - 1;
      if (needed > width || metrics.height() + 2 > height + 1)
        clipped << QStringLiteral("cell %1,%2 \"%3\": %4 > %5 or %6 > %7")
                       .arg(column)
                       .arg(row)
                       .arg(text)
                       .arg(needed)
                       .arg(width)
                       .arg(metrics.height() + 2)
                       .arg(height + 1);
    }
  }
  return clipped;
}

// The shown lists whose text field is narrower than one of their items: a list as wide as its
// contents shows whichever item is chosen.
QStringList ClippedComboBoxes(const QWidget& window) {
  QStringList clipped;
  for (const QComboBox* box : window.findChildren<QComboBox*>()) {
    if (!box->isVisible() || box->isEditable()) continue;
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = false;
    const int width =
        box->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box)
            .width();
    for (int index = 0; index < box->count(); ++index) {
      const int needed = box->fontMetrics().horizontalAdvance(box->itemText(index));
      if (needed > width)
        clipped << QStringLiteral("%1 \"%2\": %3 > %4")
                       .arg(box->objectName(), box->itemText(index))
                       .arg(needed)
                       .arg(width);
    }
  }
  return clipped;
}

// The search page's rows beyond its form: each caption and button as wide as its text needs,
// the longest text of the scan's progress label included, and each check list a whole row of
// items high.
QStringList ClippedSearchScans(const QWidget& window) {
  QStringList clipped;
  for (const char* name : {"DetectSpeedLabel", "DetectParityLabel", "ScanFromLabel", "ScanToLabel",
                           "ScanButton", "ScanProgressLabel"}) {
    const auto* widget = window.findChild<QWidget*>(QLatin1String(name));
    if (widget == nullptr || widget->width() < widget->sizeHint().width())
      clipped << QStringLiteral("%1: %2 < %3")
                     .arg(name)
                     .arg(widget ? widget->width() : -1)
                     .arg(widget ? widget->sizeHint().width() : -1);
  }
  for (const char* name : {"DetectSpeedList", "DetectParityList"}) {
    const auto* strip = window.findChild<TCheckStrip*>(QLatin1String(name));
    const int needed =
        strip && strip->count() > 0 ? strip->visualItemRect(strip->item(0)).height() : 1 << 20;
    if (strip == nullptr || strip->viewport()->height() < needed)
      clipped << QStringLiteral("%1: a row of %2 pixels does not fit").arg(name).arg(needed);
  }
  return clipped;
}

}  // namespace

class TestDesktopFit : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { QApplication::setFont(FFont); }
  void initTestCase() { FFont = QApplication::font(); }

  // Qt's own buttons follow the interface: Russian without a translation file, Qt's English
  // with the English file.
  void QtButtonsFollowTheInterfaceLanguage() {
    {
      TProgramRig rig;
      QVERIFY(rig.Start());
      if (!rig.Program().QtTexts().Russian())
        QSKIP("Qt's Russian translations are not installed (qt6-translations-l10n)");
      QCOMPARE(YesButtonText(), QStringLiteral("&Да"));
    }
    TProgramRig rig;
    QVERIFY(PutEnglishFile(rig));
    QVERIFY(rig.Start());
    QVERIFY(!rig.Program().QtTexts().Russian());
    QCOMPARE(YesButtonText(), QStringLiteral("&Yes"));
  }

  // Counters as an engineer sees them after a while, the values in binary, the window at its
  // default size: every panel, cell and list box holds its text, in both languages and in a
  // 14-point font.
  void NothingIsClipped_data() {
    QTest::addColumn<bool>("english");
    QTest::addColumn<int>("pointSize");
    QTest::newRow("russian") << false << 0;
    QTest::newRow("english") << true << 0;
    QTest::newRow("russian, 14 pt") << false << 14;
    QTest::newRow("english, 14 pt") << true << 14;
  }
  void NothingIsClipped() {
    QFETCH(bool, english);
    QFETCH(int, pointSize);
    if (pointSize > 0) SetPointSize(pointSize);
    TProgramRig rig;
    if (english) QVERIFY(PutEnglishFile(rig));
    QVERIFY(rig.Start());
    TMainWindow& window = rig.Window();
    const auto* grid = rig.Find<QTableView>("RegistryGrid");
    window.WriteCounterPanels({english ? "Queued: 12" : "В очереди: 12",
                               english ? "Sent: 1206" : "Отправлено: 1206", "TimeOut: 31",
                               english ? "Repeats: 118" : "Перезапр.: 118", "UnDef: 2"});
    QTest::mouseClick(rig.Find<QToolButton>("SpeedButton7"), Qt::LeftButton);  // binary values
    // Two polls: the first sizes the tab's values, the second shows them, all bits set.
    TQRegsClass& registers = rig.Program().Form().Registers();
    registers.Poll();
    TRegArray values;
    for (std::uint16_t address = 0; address < 10; ++address)
      values.push_back({address, 0xFFFF});
    registers.StoreAnswer(values, 3);
    QTRY_VERIFY_WITH_TIMEOUT(
        (registers.Poll(), grid->model()->index(0, 1).data().toString().size() == 16), 2000);
    QCoreApplication::processEvents();

    const auto* bar = rig.Find<TLinkStatusBar>("StatusBar");
    QTRY_VERIFY2(ClippedStatusPanels(*bar).isEmpty(),
                 qPrintable(ClippedStatusPanels(*bar).join("; ")));
    QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("1111111111111111"));
    QVERIFY2(ClippedCells(*grid).isEmpty(), qPrintable(ClippedCells(*grid).join("; ")));

    const QDir pictures(QStringLiteral(VORBEL_GUI_PICTURES));
    const char* pages[] = {"registers", "commands", "configurator", "search", "errors"};
    const QString prefix = QStringLiteral("desktop_%1_x%2%3")
                               .arg(english ? "en" : "ru")
                               .arg(window.devicePixelRatio())
                               .arg(pointSize > 0 ? QStringLiteral("_%1pt").arg(pointSize) : "");
    // The longest text the scan's progress label shows: a scan stopped.
    window.SetText(TControl::ScanProgressLabel,
                   MessageText(msg::ScanStoppedAt) + " " + "FFF0-FFFF");
    for (int page = 0; page < 5; ++page) {
      window.SetActivePage(static_cast<TMainPage>(page));
      QCoreApplication::processEvents();
      QVERIFY2(ClippedComboBoxes(window).isEmpty(),
               qPrintable(ClippedComboBoxes(window).join("; ")));
      if (page == static_cast<int>(TMainPage::Search))
        QVERIFY2(ClippedSearchScans(window).isEmpty(),
                 qPrintable(ClippedSearchScans(window).join("; ")));
      QVERIFY(window.grab().save(pictures.filePath(
          QStringLiteral("%1_%2_%3.png").arg(prefix).arg(page).arg(QLatin1String(pages[page])))));
    }
  }

  // The write dialog's value field shows a register's 16 binary digits whole beside its base
  // letter, and the font's line, and its buttons their captions, in both languages and in a
  // 14-point font.
  void TheWriteDialogShowsSixteenBinaryDigits_data() { NothingIsClipped_data(); }
  void TheWriteDialogShowsSixteenBinaryDigits() {
    QFETCH(bool, english);
    QFETCH(int, pointSize);
    if (pointSize > 0) SetPointSize(pointSize);
    TProgramRig rig;
    if (english) QVERIFY(PutEnglishFile(rig));
    QVERIFY(rig.Start());
    TSetRegForm& dialog = rig.Program().SetRegForm();
    TModalAnswers::QueueAnswer(false);
    dialog.Execute("001D=", "0000000000000000", TNumBase::nbBin);
    // Not modal: the rig closes a modal dialog that no script answers.
    dialog.setWindowModality(Qt::NonModal);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* field = rig.Find<QLineEdit>("ValueEdit");
    const auto* hint = field->findChild<QLabel*>("BaseHint");
    QVERIFY(hint != nullptr && hint->isVisible());
    QCOMPARE(hint->text(), "b");
    // With the cursor at the end the text has not scrolled: its first digit is still at the left.
    field->setFocus();
    field->end(false);
    QCOMPARE(field->cursorPositionAt(QPoint(field->contentsRect().left() + 4, field->height() / 2)),
             0);
    // The letter stands right of the cursor after the last digit (the middle of its rectangle).
    const QPoint cursor = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QVERIFY2(cursor.x() < hint->geometry().left(),
             qPrintable(QStringLiteral("%1 >= %2").arg(cursor.x()).arg(hint->x())));
    QVERIFY(field->height() >= field->fontMetrics().height() + 2);
    // The buttons hold their captions and glyphs, side by side within the dialog.
    const auto* ok = dialog.findChild<QPushButton*>("BitBtn1");
    const auto* cancel = dialog.findChild<QPushButton*>("BitBtn2");
    for (const QPushButton* button : {ok, cancel}) {
      // The caption's pixels, beside the glyph and the style's margins (Fusion: 4 and 2).
      const int needed = button->iconSize().width() + 4 + 2 * 2 + 2 * 2 +
                         button->fontMetrics().horizontalAdvance(button->text());
      QVERIFY2(
          button->width() >= needed,
          qPrintable(
              QStringLiteral("%1: %2 < %3").arg(button->text()).arg(button->width()).arg(needed)));
      QVERIFY2(button->height() >= button->fontMetrics().height() + 4, qPrintable(button->text()));
    }
    QVERIFY(ok->geometry().right() < cancel->x());
    QVERIFY(ok->x() > 0 && cancel->geometry().right() < dialog.width());
    const QDir pictures(QStringLiteral(VORBEL_GUI_PICTURES));
    QVERIFY(dialog.grab().save(pictures.filePath(QStringLiteral("set_reg_form_%1_x%2%3.png")
                                                     .arg(english ? "en" : "ru")
                                                     .arg(dialog.devicePixelRatio())
                                                     .arg(pointSize > 0 ? "_14pt" : ""))));
    dialog.hide();
  }

  // The configuration written to the device is read, so it is chosen in an open dialog; the
  // file the device is read into, in the save dialog.
  void TheFileToWriteIsChosenToOpen() {
    TProgramRig rig;
    QVERIFY(rig.Start());
    rig.Window().SetActivePage(TMainPage::Configurator);
    TModalAnswers::QueueFileName("/tmp/to_write.txt");
    QTest::mouseClick(rig.Find<QToolButton>("SpeedButton1"), Qt::LeftButton);
    TModalAnswers::QueueFileName("/tmp/read_into.txt");
    QTest::mouseClick(rig.Find<QToolButton>("SpeedButton2"), Qt::LeftButton);
    const std::vector<TModalShown> shown = TModalAnswers::TakeShown();
    QCOMPARE(shown.size(), std::size_t{2});
    QCOMPARE(shown[0].Kind, TModalKind::mkChooseFileToOpen);
    QCOMPARE(shown[1].Kind, TModalKind::mkChooseFile);
    QCOMPARE(rig.Find<QLineEdit>("ConfigFileEdit1")->text(), "/tmp/to_write.txt");
    QCOMPARE(rig.Find<QLineEdit>("ConfigFileEdit2")->text(), "/tmp/read_into.txt");
  }

  // A number field's menu has its base items and, above them, the field's own edit items.
  void NumberFieldsKeepTheirEditMenu() {
    TProgramRig rig;
    QVERIFY(rig.Start());
    auto* field = rig.Find<QLineEdit>("AddrEdit");
    field->setText("1F");
    field->selectAll();
    auto* menu = rig.Find<QMenu>("DigSysMenu");
    const int baseItems = static_cast<int>(menu->actions().size());
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2),
                            field->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(field, &click);
    QTRY_COMPARE(QApplication::activePopupWidget(), menu);
    QAction* copy = nullptr;
    for (QAction* item : menu->actions())
      if (item->text().endsWith(QKeySequence(QKeySequence::Copy).toString())) copy = item;
    QVERIFY(copy != nullptr);
    QVERIFY(menu->actions().size() > baseItems + 1);
    QGuiApplication::clipboard()->clear();
    copy->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), "1F");
    menu->close();
    QTRY_COMPARE(static_cast<int>(menu->actions().size()), baseItems);
  }

  // The first panel toggles the link wherever it is clicked, however wide its font makes it,
  // and the next panel does not. As designed, the pixel just after the panel still counts.
  void TheWholeStatePanelTogglesTheLink() {
    SetPointSize(16);
    TProgramRig rig;
    QVERIFY(rig.Start());
    auto* bar = rig.Find<TLinkStatusBar>("StatusBar");
    const QRect state = bar->PanelRect(0);
    QVERIFY(state.width() > TLinkStatusBar::kPanelWidths[0]);
    QSignalSpy released(bar, &TLinkStatusBar::MouseReleased);
    for (const int x : {0, 50, state.right() + 1, state.right() + 2, 51 + state.width()})
      QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(x, bar->height() / 2));
    QCOMPARE(released.size(), 5);
    const QList<int> designed{released[0][0].toInt(), released[1][0].toInt(),
                              released[2][0].toInt(), released[3][0].toInt(),
                              released[4][0].toInt()};
    QCOMPARE(designed[0], 0);
    QCOMPARE(designed[1], 50);
    QCOMPARE(designed[2], 50);
    QVERIFY(designed[3] > 50);
    QVERIFY(designed[4] > 50);
  }

 private:
  // The application's font at this size; cleanup restores the font of the start.
  void SetPointSize(int pointSize) {
    QFont font = FFont;
    font.setPointSize(pointSize);
    QApplication::setFont(font);
  }

  QFont FFont;
};

VORBEL_GUI_TEST(TestDesktopFit)

}  // namespace vorbel::test

#include "test_desktop_fit.moc"
