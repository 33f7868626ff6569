// The register write dialog: its controls, texts and places, its size, the keys that close it,
// the function kept from one opening to the next, and the number-base menu on its value field.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "gui/form_setRegVal.h"
#include "gui/gui_test.h"
#include "gui/main_window.h"
#include "gui/modal_answers.h"
#include "gui/recording_events.h"

namespace vorbel::test {

class TestSetRegForm : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    TModalAnswers::Clear();
    FWindow = std::make_unique<TMainWindow>(QStringList{"vorbel"});
    FDialog = std::make_unique<TSetRegForm>(*FWindow);
  }
  void cleanup() {
    FDialog.reset();
    FWindow.reset();
    TModalAnswers::Clear();
  }

  // The places of the design; with a desktop font larger than the design's, the value field grows
  // to hold 16 binary digits and the font's line, the function list and its caption move right by
  // as much and grow by the rest of the dialog's extra width, and the buttons move down with the
  // field and right by half of each growth.
  void ControlsHaveTheirTextsAndPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<int>("growth");
    const auto row = [](const char* name, const char* kind, const char* text, QRect place,
                        int growth) {
      QTest::newRow(name) << name << kind << QString::fromUtf8(text) << place << growth;
    };
    row("AddrLabel", "QLabel", "Label1=", {16, 15, 121, 17}, 0);
    row("Label2", "QLabel", "Запись функцией:", {144, 15, 121, 17}, 1);
    row("ValueEdit", "QLineEdit", "0", {16, 34, 121, 21}, 3);
    row("FuncList", "QComboBox", "06h рег-р хранения", {144, 34, 121, 21}, 4);
    row("BitBtn1", "QPushButton", "OK", {62, 67, 75, 25}, 2);
    row("BitBtn2", "QPushButton", "Cancel", {143, 67, 75, 25}, 2);
  }
  void ControlsHaveTheirTextsAndPlaces() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QRect, place);
    QFETCH(int, growth);
    auto* widget = FDialog->findChild<QWidget*>(name);
    QVERIFY(widget);
    QVERIFY(widget->inherits(kind.toLatin1().constData()));
    const QWidget* field = FDialog->findChild<QWidget*>("ValueEdit");
    const int wider = field->width() - 121;
    const int higher = field->height() - 21;
    const int extra = FDialog->width() - 281 - wider;
    QVERIFY(wider >= 0 && higher >= 0 && extra >= 0);
    QCOMPARE(FDialog->height(), 109 + higher);
    if (growth == 1 || growth == 4) place.adjust(wider, 0, wider + extra, 0);
    if (growth == 4) place.setHeight(place.height() + higher);
    if (growth == 2) place.translate(wider / 2 + extra / 2, higher);
    if (growth == 3) place.setSize(place.size() + QSize(wider, higher));
    QCOMPARE(widget->geometry(), place);
    QString shown;
    if (auto* label = qobject_cast<QLabel*>(widget)) shown = label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) shown = edit->text();
    if (auto* list = qobject_cast<QComboBox*>(widget)) shown = list->currentText();
    if (auto* button = qobject_cast<QPushButton*>(widget)) shown = button->text();
    QCOMPARE(shown, text);
  }

  void DialogAsDesigned() {
    QCOMPARE(FDialog->windowTitle(), "Установка значения регистра");
    QVERIFY(FDialog->width() >= 281);
    QVERIFY(FDialog->height() >= 109);
    QCOMPARE(FDialog->minimumSize(), FDialog->size());
    QCOMPARE(FDialog->maximumSize(), FDialog->size());
    QCOMPARE(FDialog->parentWidget(), FWindow.get());
    QVERIFY(FDialog->isModal());
    const auto* list = FDialog->findChild<QComboBox*>("FuncList");
    QVERIFY(!list->isEditable());
    QVERIFY(list->width() >= list->sizeHint().width());
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
      items.append(list->itemText(i));
    QCOMPARE(items,
             (QStringList{"05h флаг", "06h рег-р хранения", "0Fh флаг", "10h рег-р хранения"}));
    QCOMPARE(FDialog->FuncIndex(), 1);
    QCOMPARE(FDialog->ValueBase(), TNumBase::nbHex);
    QVERIFY(FDialog->findChild<QPushButton*>("BitBtn1")->isDefault());
    QVERIFY(!FDialog->findChild<QPushButton*>("BitBtn1")->icon().isNull());
    QVERIFY(!FDialog->findChild<QPushButton*>("BitBtn2")->icon().isNull());
  }

  void ExecuteFillsTheFieldsAndTakesTheAnswer() {
    TModalAnswers::QueueAnswer(true);
    const TSetRegResult result = FDialog->Execute("001D=", "-2", TNumBase::nbDec);
    QVERIFY(result.Ok);
    QCOMPARE(result.ValueText, "-2");
    QCOMPARE(result.Base, TNumBase::nbDec);
    QCOMPARE(result.FuncIndex, 1);
    QCOMPARE(FDialog->findChild<QLabel*>("AddrLabel")->text(), "001D=");
    QCOMPARE(FDialog->ValueText(), "-2");
    QCOMPARE(FDialog->ValueBase(), TNumBase::nbDec);
    const std::vector<TModalShown> shown = TModalAnswers::TakeShown();
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].Kind, TModalKind::mkSetReg);
    QCOMPARE(shown[0].Text, "001D=");
  }

  // OK takes a value that is one 16-bit word in the field's base at that moment; beyond that the
  // dialog says why and stays open with the value selected. A text that does not read closes it
  // as designed: the window then sends nothing and says nothing.
  void OkRefusesAValueBeyond16Bits_data() {
    QTest::addColumn<int>("base");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::newRow("decimal 65535") << 1 << "65535" << false;
    QTest::newRow("decimal 65536") << 1 << "65536" << true;
    QTest::newRow("decimal -32768") << 1 << "-32768" << false;
    QTest::newRow("decimal -32769") << 1 << "-32769" << true;
    QTest::newRow("decimal 70000") << 1 << "70000" << true;
    QTest::newRow("hexadecimal 10000") << 2 << "10000" << true;
    QTest::newRow("hexadecimal of -2") << 2 << "FFFFFFFE" << false;
    QTest::newRow("binary of 17 digits") << 0 << "10000000000000000" << true;
    QTest::newRow("decimal 12x") << 1 << "12x" << false;
  }
  void OkRefusesAValueBeyond16Bits() {
    QFETCH(int, base);
    QFETCH(QString, text);
    QFETCH(bool, refused);
    TModalAnswers::QueueAnswer(false);
    FDialog->Execute("0005=", text.toStdString(), static_cast<TNumBase>(base));
    TModalAnswers::TakeShown();
    FDialog->show();
    TModalAnswers::QueueAnswer(true);  // for the message box
    FDialog->findChild<QPushButton*>("BitBtn1")->click();
    const std::vector<TModalShown> shown = TModalAnswers::TakeShown();
    QCOMPARE(FDialog->isVisible(), refused);
    if (!refused) {
      QVERIFY(shown.empty());
      QCOMPARE(FDialog->result(), static_cast<int>(QDialog::Accepted));
      return;
    }
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].Kind, TModalKind::mkMessage);
    QCOMPARE(
        QString::fromStdString(shown[0].Text),
        QString::fromUtf8("Значение не умещается в 16 бит: от 0 до 65535 или от -32768 до -1"));
    QCOMPARE(FDialog->findChild<QLineEdit*>("ValueEdit")->selectedText(), text);
    // Corrected, the value goes.
    FDialog->findChild<QLineEdit*>("ValueEdit")->setText("1");
    FDialog->findChild<QPushButton*>("BitBtn1")->click();
    QVERIFY(!FDialog->isVisible());
    QCOMPARE(FDialog->result(), static_cast<int>(QDialog::Accepted));
  }

  // Enter is OK, Escape is Cancel, given as a keyboard gives them: to the widget with the focus
  // (the value field, where the dialog opens); the function chosen stays for the next opening.
  void KeysCloseTheDialog_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("Enter") << static_cast<int>(Qt::Key_Return) << true;
    QTest::newRow("Escape") << static_cast<int>(Qt::Key_Escape) << false;
  }
  void KeysCloseTheDialog() {
    QFETCH(int, key);
    QFETCH(bool, accepted);
    FWindow->show();
    // The keys go once the dialog is active; one that never gets the focus is closed unanswered.
    QTimer typist;
    int waits = 0;
    bool typed = false;
    typist.setInterval(10);
    connect(&typist, &QTimer::timeout, this, [&] {
      QWidget* focus = QApplication::focusWidget();
      if (focus != FDialog->findChild<QLineEdit*>("ValueEdit")) {
        if (++waits > 1000) FDialog->reject();
        return;
      }
      typist.stop();
      typed = true;
      FDialog->findChild<QComboBox*>("FuncList")->setCurrentIndex(3);
      // The value opens selected, so typing replaces it.
      QTest::keyClicks(focus, "12");
      QTest::keyClick(focus, static_cast<Qt::Key>(key));
    });
    typist.start();
    const TSetRegResult result = FDialog->Execute("0005=", "FFFE", TNumBase::nbHex);
    QVERIFY2(typed, "the value field never had the focus");
    QCOMPARE(result.Ok, accepted);
    QCOMPARE(result.ValueText, "12");
    QCOMPARE(result.FuncIndex, 3);
    QVERIFY(!FDialog->isVisible());
    TModalAnswers::QueueAnswer(true);
    QCOMPARE(FDialog->Execute("0006=", "0", TNumBase::nbHex).FuncIndex, 3);
  }

  // DigSysMenu on ValueEdit ticks the field's base and converts the text into the chosen one;
  // the main window's logic hears nothing of it.
  void DigSysMenuSwitchesTheValueBase_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("converted");
    QTest::newRow("Dec to Hex") << 1 << "255"
                                << "Hex1" << 2 << "FF";
    QTest::newRow("Hex to Bin") << 2 << "FF"
                                << "Bin1" << 0 << "11111111";
    QTest::newRow("Dec to Hex, not a number") << 1 << "XYZ"
                                              << "Hex1" << 2 << "XYZ";
    QTest::newRow("Dec to Dec normalises") << 1 << "007"
                                           << "Dec1" << 1 << "7";
  }
  void DigSysMenuSwitchesTheValueBase() {
    QFETCH(int, from);
    QFETCH(QString, text);
    QFETCH(QString, item);
    QFETCH(int, to);
    QFETCH(QString, converted);
    TRecordingEvents events;
    FWindow->SetEvents(&events);
    TModalAnswers::QueueAnswer(false);
    FDialog->Execute("0000=", text.toStdString(), static_cast<TNumBase>(from));
    FDialog->show();
    auto* edit = FDialog->findChild<QLineEdit*>("ValueEdit");
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                            edit->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(edit, &event);
    auto* menu = FWindow->findChild<QMenu*>("DigSysMenu");
    QCOMPARE(QApplication::activePopupWidget(), menu);
    const char* ticked[] = {"Bin1", "Dec1", "Hex1"};
    for (int base = 0; base < 3; ++base)
      QCOMPARE(FWindow->findChild<QAction*>(ticked[base])->isChecked(), base == from);
    menu->close();
    FWindow->findChild<QAction*>(item)->trigger();
    QCOMPARE(QString::fromStdString(FDialog->ValueText()), converted);
    QCOMPARE(static_cast<int>(FDialog->ValueBase()), to);
    QVERIFY(events.Calls.empty());
    FDialog->hide();
  }

  // The value field's menu has, above its base items, the field's own edit items, which act on
  // the field: cut, copy, paste and select all.
  void ValueFieldMenuHasTheEditItems() {
    TModalAnswers::QueueAnswer(false);
    FDialog->Execute("0000=", "1F", TNumBase::nbHex);
    FDialog->show();
    auto* edit = FDialog->findChild<QLineEdit*>("ValueEdit");
    auto* menu = FWindow->findChild<QMenu*>("DigSysMenu");
    const qsizetype baseItems = menu->actions().size();
    const auto item = [menu](QKeySequence::StandardKey key) -> QAction* {
      for (QAction* action : menu->actions())
        if (action->text().endsWith(QKeySequence(key).toString())) return action;
      return nullptr;
    };
    const auto open = [&] {
      QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                              edit->mapToGlobal(QPoint(2, 2)));
      QApplication::sendEvent(edit, &event);
      QTRY_COMPARE(QApplication::activePopupWidget(), menu);
    };
    edit->setSelection(0, 1);
    open();
    QVERIFY(menu->actions().size() > baseItems + 1);
    QVERIFY(item(QKeySequence::Cut) && item(QKeySequence::Paste));
    QGuiApplication::clipboard()->clear();
    item(QKeySequence::SelectAll)->trigger();
    QCOMPARE(edit->selectedText(), "1F");
    item(QKeySequence::Copy)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), "1F");
    menu->close();
    QTRY_COMPARE(menu->actions().size(), baseItems);

    QGuiApplication::clipboard()->setText("7E");
    edit->selectAll();
    open();
    item(QKeySequence::Paste)->trigger();
    QCOMPARE(QString::fromStdString(FDialog->ValueText()), "7E");
    menu->close();
    QTRY_COMPARE(menu->actions().size(), baseItems);
    FDialog->hide();
  }

  // Not a check: a picture of the dialog for people to look at.
  void SavePicture() {
    TModalAnswers::QueueAnswer(false);
    FDialog->Execute("001D=", "FFFE", TNumBase::nbHex);
    FDialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(FDialog.get()));
    const QDir folder(QStringLiteral(VORBEL_GUI_PICTURES));
    QVERIFY(FDialog->grab().save(folder.filePath("set_reg_form.png")));
  }

 private:
  std::unique_ptr<TMainWindow> FWindow;
  std::unique_ptr<TSetRegForm> FDialog;
};

VORBEL_GUI_TEST(TestSetRegForm)

}  // namespace vorbel::test

#include "test_set_reg_form.moc"
