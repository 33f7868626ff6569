// The main window's form: every control of the design with its kind, built-in text and hint,
// the designed defaults, the creation order, the window's sizes, caption and "-top" switch, and
// pictures of the window on each page.
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <functional>
#include <memory>

#include "build_info.h"
#include "gui/control_names.h"
#include "gui/creation_order.h"
#include "gui/gui_test.h"
#include "gui/link_indicator.h"
#include "gui/link_status_bar.h"
#include "gui/main_window.h"
#include "gui/page_control.h"

namespace vorbel::test {

namespace {

// One row of the expected form: a control, the class it must inherit, its built-in text and its
// tooltip. The rows feed the checks of ControlHasKindTextAndHint and the completeness check
// against kControlNames.
struct TDesigned {
  TControl Control;
  // The class name as the meta-object system spells it, so classes of this program need their
  // namespace, as in "vorbel::TLogView". A subclass also satisfies the check, because the test
  // asks inherits() and does not compare names.
  const char* Kind;
  // Empty and null differ here. An empty string demands that the control has no text, while
  // nullptr becomes a null QString and turns the text comparison off for that row, as for Label17
  // and Label18.
  const char* Text;
  // The default demands an empty tooltip from a widget, so a hint added to the form must be added
  // here too. For rows of kind QAction the hint is not compared.
  const char* Hint = "";
};

// The rows stand in exactly the order of kControlNames, one for each entry, and
// EveryControlOfTheVocabularyIsInTheTable compares the two by index. A new control therefore goes
// at the same position in both tables. The texts are compared character by character, including
// the trailing space of "Ping func. " and the line break in the hint of AddrComboBox.
const TDesigned kDesign[] = {
    {TControl::Panel1, "QFrame", ""},
    {TControl::Label1, "QLabel", "Адрес:"},
    {TControl::AddrComboBox, "QComboBox", "", "COM #\r\nhost/IP(:port)"},
    {TControl::Label2, "QLabel", "Устройство:"},
    {TControl::DeviceEdit, "QLineEdit", "", "Modbus идентификатор устройства"},
    {TControl::Shape1, "vorbel::TLinkIndicator", ""},
    {TControl::CheckBox1, "QCheckBox", "Ping func. ", "Постоянный опрос устройства ping-функцией"},
    {TControl::PingFncBox, "QComboBox", "00h", "Функция проверки соединения с устройством"},
    {TControl::HostBar, "QFrame", ""},
    {TControl::FramingLabel, "QLabel", "Кадры:"},
    {TControl::FramingBox, "QComboBox", "Modbus TCP",
     "Кадры по TCP: Modbus TCP, RTU или ASCII поверх TCP (шлюзы), Modbus UDP"},
    {TControl::InFlightLabel, "QLabel", "В полёте:"},
    {TControl::InFlightEdit, "QSpinBox", "0",
     "Запросов одновременно; 0 - по кадрам: 1 для RTU и ASCII поверх TCP, без ограничения для "
     "Modbus TCP"},
    {TControl::TlsCheckBox, "QCheckBox", "TLS",
     "Modbus/TCP Security: TLS 1.2 и новее, порт 802, если адрес без порта; для UDP нет"},
    {TControl::TlsCaEdit, "QLineEdit", "",
     "PEM-файл сертификатов ЦС, которым проверяется сертификат узла; пусто - системные ЦС"},
    {TControl::TlsCertEdit, "QLineEdit", "",
     "PEM-файл своего сертификата, если узел его требует; пусто - без сертификата"},
    {TControl::TlsKeyEdit, "QLineEdit", "",
     "PEM-файл закрытого ключа своего сертификата, без пароля"},
    {TControl::Panel2, "QFrame", ""},
    {TControl::Label9, "QLabel", "Speed:"},
    {TControl::SpeedBox, "QComboBox", ""},
    {TControl::Label10, "QLabel", "Parity:"},
    {TControl::ParityBox, "QComboBox", "NONE"},
    {TControl::CRCCheckBox, "QCheckBox", "CRC"},
    {TControl::asciiCheckBox, "QCheckBox", "ASCII"},
    {TControl::DataBitsLabel, "QLabel", "Биты:"},
    {TControl::DataBitsBox, "QComboBox", "8", "Биты данных"},
    {TControl::StopBitsLabel, "QLabel", "Стоп:"},
    {TControl::StopBitsBox, "QComboBox", "1", "Стоповые биты"},
    {TControl::EchoCheckBox, "QCheckBox", "Эхо",
     "Адаптер RS-485 слышит свой запрос: эхо запроса пропускается"},
    {TControl::PageControl1, "vorbel::TPageControl", ""},
    {TControl::RegistryPage, "QWidget", "Регистры"},
    {TControl::TabSheet2, "QWidget", "Команды"},
    {TControl::TabSheet1, "QWidget", "Конфигуратор"},
    {TControl::TabSheet6, "QWidget", "Поиск"},
    {TControl::TabSheet4, "QWidget", "Ошибки"},
    {TControl::Label6, "QLabel", "Начало:"},
    {TControl::AddrEdit, "QLineEdit", "0"},
    {TControl::Label7, "QLabel", "Кол-во:"},
    {TControl::CntEdit, "QLineEdit", "10"},
    {TControl::Label8, "QLabel", "Функция:"},
    {TControl::FuncBox, "QComboBox", "03h рег-ры хранения"},
    {TControl::SpeedButton7, "QToolButton", "Bin", "binary"},
    {TControl::SpeedButton8, "QToolButton", "Word", "word"},
    {TControl::SpeedButton9, "QToolButton", "Int", "integer"},
    {TControl::SpeedButton10, "QToolButton", "Hex", "hex"},
    {TControl::WideFormatBox, "QComboBox", "Bin/Word/Int/Hex",
     "Значение из нескольких регистров и порядок байтов на линии (A - старший байт)"},
    {TControl::AddrNoteBox, "QComboBox", "от 0",
     "Адреса: от 0 в системе счисления вкладки, от 1, или 0xxxx/1xxxx/3xxxx/4xxxx"},
    {TControl::ItemBitsBox, "QCheckBox", "Флаг в ячейке",
     "Для функций 01h и 02h: один флаг или вход в ячейке; двойной щелчок переключает флаг (05h)"},
    {TControl::Label21, "QLabel", "Период опроса, мс:"},
    {TControl::Edit1, "QLineEdit", "300"},
    {TControl::PageControl2, "QTabWidget", ""},
    {TControl::ts1, "QWidget", "Default"},
    {TControl::RegistryGrid, "QTableView", ""},
    {TControl::Reg1SaveBox, "QCheckBox", "Сохранение в файл:"},
    {TControl::Reg1FileEdit, "QLineEdit", "RegOut.txt"},
    {TControl::btn1, "QToolButton", "..."},
    {TControl::Memo1, "vorbel::TLogView", ""},
    {TControl::DialogEdit, "QComboBox", ""},
    {TControl::SpeedButton6, "QToolButton", ""},
    {TControl::GroupBox1, "QGroupBox", "Запись конфигурации"},
    {TControl::Label3, "QLabel", "Файл конфигурации:"},
    {TControl::ConfigFileEdit1, "QLineEdit", "dev_config.txt"},
    {TControl::SpeedButton1, "QToolButton", "..."},
    {TControl::CheckBox2, "QCheckBox", "Записывать по одному регистру (05h, 06h)"},
    {TControl::CoilBitsBox1, "QCheckBox", "Ключ на каждый флаг",
     "Секции 1 и 2: ключ на каждый флаг, 0 - выкл., иначе вкл.; запись 05h FF00h/0000h или 0Fh "
     "упакованными битами"},
    {TControl::BitBtn1, "QPushButton", "Записать в устройство"},
    {TControl::GroupBox2, "QGroupBox", "Подготовка файла конфигурации"},
    {TControl::Label4, "QLabel", "Файл конфигурации:"},
    {TControl::ConfigFileEdit2, "QLineEdit", "dev_config.txt"},
    {TControl::SpeedButton2, "QToolButton", "..."},
    {TControl::Label13, "QLabel", "Функция:"},
    {TControl::ConfigFuncBox, "QComboBox", "03h рег-ры хранения"},
    {TControl::Label5, "QLabel", "Адрес:"},
    {TControl::ConfigAddrEdit, "QLineEdit", "0"},
    {TControl::Label19, "QLabel", "Кол-во:"},
    {TControl::ConfigCntEdit, "QLineEdit", "10"},
    {TControl::NonzeroCheckBox, "QCheckBox", "Только не равные 0"},
    {TControl::CoilBitsBox2, "QCheckBox", "Ключ на каждый флаг",
     "Функции 01h и 02h: ключ на каждый флаг или вход со значением 0 или 1"},
    {TControl::BitBtn2, "QPushButton", "Прочитать в файл"},
    {TControl::Label15, "QLabel", "От:"},
    {TControl::SFromEdit, "QSpinBox", "0"},
    {TControl::Label16, "QLabel", "До:"},
    {TControl::SToEdit, "QSpinBox", "FF"},
    {TControl::SearchButton, "QToolButton", ""},
    {TControl::Label14, "QLabel", ""},
    {TControl::SearchProgressLabel, "QLabel", ""},
    {TControl::DevicesMemo, "vorbel::TLogView", ""},
    {TControl::IdentLevelBox, "QComboBox", "Основные",
     "Объекты идентификации устройства (2Bh/0Eh)"},
    {TControl::IdentButton, "QPushButton", "Идентификация"},
    {TControl::SearchIdentCheckBox, "QCheckBox", "Идентификация найденных"},
    {TControl::IdentMemo, "vorbel::TLogView", ""},
    {TControl::DetectButton, "QPushButton", "Подбор настроек",
     "Поиск на каждой отмеченной скорости с каждой отмеченной чётностью до первого ответа"},
    {TControl::DetectLabel, "QLabel", ""},
    {TControl::DetectSpeedList, "vorbel::TCheckStrip", "",
     "Скорости, которые пробует подбор настроек"},
    {TControl::DetectParityList, "vorbel::TCheckStrip", "",
     "Чётности, которые пробует подбор настроек, в этом порядке"},
    {TControl::ScanFuncBox, "QComboBox", "03h", "Функция чтения"},
    {TControl::ScanFromEdit, "QSpinBox", "0"},
    {TControl::ScanToEdit, "QSpinBox", "FFFF"},
    {TControl::ScanButton, "QPushButton", "Найти адреса",
     "Какие адреса функции есть в устройстве: чтение блоками, отказ 02h - адресов нет"},
    {TControl::ScanProgressLabel, "QLabel", ""},
    {TControl::ScanRangesMemo, "vorbel::TLogView", ""},
    {TControl::ErrorMemo, "vorbel::TLogView", ""},
    {TControl::Panel3, "QFrame", ""},
    {TControl::Label11, "QLabel", "Timeout, мс:"},
    {TControl::TimeOutEdit, "QLineEdit", "300"},
    {TControl::Label12, "QLabel", "Max запросов:"},
    {TControl::AttemptsEdit, "QSpinBox", "5"},
    {TControl::Label17, "QLabel", nullptr},
    {TControl::Label18, "QLabel", nullptr},
    {TControl::StatusBar, "vorbel::TLinkStatusBar", ""},
    {TControl::N1, "QAction", "Очистить"},
    {TControl::N2, "QAction", "Обнулить счетчики"},
    {TControl::N3, "QAction", "Копировать"},
    {TControl::CopyTableItem, "QAction", "Копировать для таблицы"},
    {TControl::N6, "QAction", ""},
    {TControl::N7, "QMenu", "Адрес"},
    {TControl::Bin2, "QAction", "Bin"},
    {TControl::Dec2, "QAction", "Dec"},
    {TControl::Hex2, "QAction", "Hex"},
    {TControl::N8, "QMenu", "Значение"},
    {TControl::Bin3, "QAction", "Bin"},
    {TControl::Dec3, "QAction", "Word"},
    {TControl::Hex3, "QAction", "Int"},
    {TControl::Hex4, "QAction", "Hex"},
    {TControl::WriteCoilsItem, "QAction", "Записать флаги (0Fh)..."},
    {TControl::N4, "QAction", "Добавить вкладку"},
    {TControl::N5, "QAction", "Удалить вкладку"},
    {TControl::Bin1, "QAction", "Bin"},
    {TControl::Dec1, "QAction", "Dec"},
    {TControl::Hex1, "QAction", "Hex"},
};

// A linear search through kControlNames. The name found serves both as the label of a data row and
// as the object name that findChild looks up, so the form has to give its objects these same
// names. A control without an entry yields an empty string, not a null pointer.
const char* NameOf(TControl control) {
  for (const auto& [named, name] : kControlNames) {
    if (named == control) return name;
  }
  return "";
}

// Converts the window's UTF-8 std::string items so that they can be compared with a QStringList;
// order and duplicates are kept.
QStringList Texts(const std::vector<std::string>& items) {
  QStringList texts;
  for (const std::string& item : items)
    texts.append(QString::fromStdString(item));
  return texts;
}

// A submenu sits in its parent's action list as an action that points to the menu, and the name
// being tested belongs to the menu itself. For PopupMenu3 the fourth action thus gives "N7"
// through its menu, while a plain item such as "N3" gives its own name. Separators are listed as
// well, which is why "N6" is expected among the items.
QStringList Names(const QList<QAction*>& actions) {
  QStringList names;
  for (const QAction* action : actions)
    names.append(action->menu() ? action->menu()->objectName() : action->objectName());
  return names;
}

}  // namespace

// Qt Test runs every private slot here as a test function, except init and cleanup, which surround
// each run, and the slots ending in _data, which supply the rows for the slot of the same name. A
// helper added to this section would be run as a test too.
class TestMainWindowForm : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each test function and, for functions with data, before each row. Every row gets a
  // freshly built window, so a base, page or text changed by one test cannot reach the next. The
  // one-element list stands for a command line holding just the program name.
  void init() { FWindow = std::make_unique<TMainWindow>(QStringList{"vorbel"}); }
  // Destroys the window before the next init. Without this the assignment there would build the
  // new window while the old one still existed.
  void cleanup() { FWindow.reset(); }

  // The control travels as an int and is cast back to TControl in the test. The column names must
  // match the names given to QFETCH exactly.
  void ControlHasKindTextAndHint_data() {
    QTest::addColumn<int>("control");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    // The conditional keeps the difference between null and empty text: fromUtf8 of an empty
    // literal gives an empty string that is not null, while a null pointer gives a null QString.
    for (const TDesigned& designed : kDesign)
      QTest::newRow(NameOf(designed.Control))
          << static_cast<int>(designed.Control) << designed.Kind
          << (designed.Text ? QString::fromUtf8(designed.Text) : QString()) << designed.Hint;
  }
  void ControlHasKindTextAndHint() {
    QFETCH(int, control);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    const auto named = static_cast<TControl>(control);
    // The search goes through all descendants and asks for a plain QObject, because the table
    // mixes widgets with menus and actions. The check after it is needed since the following lines
    // dereference the result.
    QObject* object = FWindow->findChild<QObject*>(QLatin1String(NameOf(named)));
    QVERIFY(object);
    // The window's own lookup by TControl must lead to the same object as the search by name, so
    // that code using either way works on one control.
    QCOMPARE(FWindow->Control(named), object);
    // On failure the message is the actual class of the object, which the bare condition would not
    // show.
    QVERIFY2(object->inherits(kind.toLatin1().constData()), object->metaObject()->className());
    // The link labels show the build's addresses, checked with the link labels.
    if (!text.isNull()) QCOMPARE(QString::fromStdString(FWindow->Text(named)), text);
    // QAction is not a QWidget, so action rows skip this comparison. QMenu is one, so the menus N7
    // and N8 must have an empty tooltip.
    if (auto* widget = qobject_cast<QWidget*>(object)) QCOMPARE(widget->toolTip(), hint);
  }

  // A number field shows its base: "h" or "b" at its right end, nothing for decimal.
  void NumberFieldsShowTheirBase() {
    // Returns the text of the field's BaseHint label, or an empty string if there is no such label
    // or it is hidden, so both count as showing nothing.
    const auto hint = [&](const char* name) {
      const auto* label = FWindow->findChild<QLineEdit*>(QLatin1String(name))
                              ->findChild<QLabel*>(QStringLiteral("BaseHint"));
      // isHidden is used because it reports whether the label itself was hidden. isVisible would
      // also be false for every child of a window that has not been shown, as here.
      return label != nullptr && !label->isHidden() ? label->text() : QString();
    };
    QCOMPARE(hint("AddrEdit"), QStringLiteral("h"));  // the designed bases
    QCOMPARE(hint("CntEdit"), QString());
    // The steps go through all three bases on one field and then turn the hint on for a field that
    // began without it, so appearing, changing and disappearing are all covered.
    FWindow->SetBase(TControl::AddrEdit, TNumBase::nbBin);
    QCOMPARE(hint("AddrEdit"), QStringLiteral("b"));
    FWindow->SetBase(TControl::AddrEdit, TNumBase::nbDec);
    QCOMPARE(hint("AddrEdit"), QString());
    FWindow->SetBase(TControl::CntEdit, TNumBase::nbHex);
    QCOMPARE(hint("CntEdit"), QStringLiteral("h"));
  }

  void EveryControlOfTheVocabularyIsInTheTable() {
    // The sizes are compared first, and a mismatch ends the test there. That keeps the loop below
    // from reading past the end of the shorter table.
    QCOMPARE(std::size(kDesign), kControlNames.size());
    for (std::size_t i = 0; i < kControlNames.size(); ++i)
      QCOMPARE(kDesign[i].Control, kControlNames[i].first);
  }

  // The translation walks the window's children in the order in which the form creates them,
  // which must be the order of the design.
  void WidgetsAreCreatedInTheOrderOfTheDesign() {
    // Each page with its contents, as the window's description lists them.
    const QStringList designed{
        "Panel1",        "Label1",          "AddrComboBox",    "Label2",          "DeviceEdit",
        "Shape1",        "CheckBox1",       "PingFncBox",      "Panel2",          "Label9",
        "SpeedBox",      "Label10",         "ParityBox",       "CRCCheckBox",     "asciiCheckBox",
        "PageControl1",  "RegistryPage",    "Label6",          "AddrEdit",        "Label7",
        "CntEdit",       "Label8",          "FuncBox",         "SpeedButton7",    "SpeedButton8",
        "SpeedButton9",  "SpeedButton10",   "Label21",         "Edit1",           "PageControl2",
        "ts1",           "RegistryGrid",    "Reg1SaveBox",     "Reg1FileEdit",    "btn1",
        "TabSheet2",     "Memo1",           "DialogEdit",      "SpeedButton6",    "TabSheet1",
        "GroupBox1",     "Label3",          "ConfigFileEdit1", "SpeedButton1",    "CheckBox2",
        "BitBtn1",       "GroupBox2",       "Label4",          "ConfigFileEdit2", "SpeedButton2",
        "Label13",       "ConfigFuncBox",   "Label5",          "ConfigAddrEdit",  "Label19",
        "ConfigCntEdit", "NonzeroCheckBox", "BitBtn2",         "TabSheet6",       "Label15",
        "SFromEdit",     "Label16",         "SToEdit",         "SearchButton",    "Label14",
        "DevicesMemo",   "TabSheet4",       "ErrorMemo",       "Panel3",          "Label11",
        "TimeOutEdit",   "Label12",         "AttemptsEdit",    "Label17",         "Label18",
        "StatusBar"};
    // Collects the names met on the walk. A control that is missing, created twice or out of order
    // makes this list differ from the designed one.
    QStringList created;
    // A depth-first walk that records a child before its own children, so a page precedes its
    // contents. Objects not in the designed list are left out but still descended into, so a
    // listed control inside an unlisted container is found. The lambda is held in a std::function
    // because it has to call itself.
    const std::function<void(QObject*)> walk = [&](QObject* parent) {
      for (QObject* child : ChildrenInCreationOrder(parent)) {
        if (designed.contains(child->objectName())) created.append(child->objectName());
        walk(child);
      }
    };
    walk(FWindow.get());
    QCOMPARE(created, designed);
    // The page on view is the one that a plain walk over the children would take out of order.
    FWindow->SetActivePage(TMainPage::Search);
    // The walk appends, so without clearing the second result would hold both passes.
    created.clear();
    walk(FWindow.get());
    QCOMPARE(created, designed);
  }

  void MenusHoldTheirItemsInOrder_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("PopupMenu1") << "PopupMenu1" << QStringList{"N1"};
    QTest::newRow("PopupMenu2") << "PopupMenu2" << QStringList{"N2"};
    // N6 is the separator and N7 and N8 are submenus, whose own contents have separate rows below.
    QTest::newRow("PopupMenu3") << "PopupMenu3" << QStringList{"N3", "CopyTableItem", "N6", "N7",
                                                               "N8", "WriteCoilsItem"};
    QTest::newRow("N7") << "N7" << QStringList{"Bin2", "Dec2", "Hex2"};
    QTest::newRow("N8") << "N8" << QStringList{"Bin3", "Dec3", "Hex3", "Hex4"};
    QTest::newRow("PopupMenu4") << "PopupMenu4" << QStringList{"N4", "N5"};
    QTest::newRow("DigSysMenu") << "DigSysMenu" << QStringList{"Bin1", "Dec1", "Hex1"};
  }
  void MenusHoldTheirItemsInOrder() {
    QFETCH(QString, menu);
    QFETCH(QStringList, items);
    const auto* popup = FWindow->findChild<QMenu*>(menu);
    QVERIFY(popup);
    QCOMPARE(Names(popup->actions()), items);
  }

  void MenuItemsFormRadioGroupsWithTheirNumbers_data() {
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("checked");
    // The second value names the item checked at creation; an empty one means that no item of the
    // group is checked.
    QTest::newRow("Адрес") << QStringList{"Bin2", "Dec2", "Hex2"} << "Bin2";
    QTest::newRow("Значение") << QStringList{"Bin3", "Dec3", "Hex3", "Hex4"} << "Bin3";
    QTest::newRow("DigSysMenu") << QStringList{"Bin1", "Dec1", "Hex1"} << "";
  }
  void MenuItemsFormRadioGroupsWithTheirNumbers() {
    QFETCH(QStringList, items);
    QFETCH(QString, checked);
    for (int number = 0; number < items.size(); ++number) {
      const auto* item = FWindow->findChild<QAction*>(items[number]);
      QVERIFY(item);
      QVERIFY(item->isCheckable());
      // An exclusive group lets one item at most be checked, which gives the menu its radio
      // behaviour. The group size compared next must equal the length of the row, so no item from
      // another menu has slipped into the group.
      QVERIFY(item->actionGroup() && item->actionGroup()->isExclusive());
      QCOMPARE(item->actionGroup()->actions().size(), items.size());
      // The tag is the item's zero-based position in its group: for "Bin3", "Dec3", "Hex3", "Hex4"
      // the tags are 0, 1, 2 and 3. Reordering the items means renumbering the tags.
      QCOMPARE(item->property("tag").toInt(), number);
      // Every item in the group was found by a name that is not empty, so with an empty expected
      // name the right side is false for all of them.
      QCOMPARE(item->isChecked(), item->objectName() == checked);
    }
  }

  void ListsHoldTheirItems_data() {
    QTest::addColumn<int>("control");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("index");
    // Shared by FuncBox and ConfigFuncBox. Both start at index 2, which is the third entry, "03h
    // рег-ры хранения", the same text that kDesign expects for them.
    const QStringList functions{"01h рег-ры флагов", "02h дискр. входы", "03h рег-ры хранения",
                                "04h рег-ры ввода"};
    QTest::newRow("PingFncBox") << static_cast<int>(TControl::PingFncBox)
                                << QStringList{"00h", "01h", "02h", "03h", "04h", "08h"} << 0;
    // Shorter rates are padded on the left to six characters, as in "  9600", and the padding is
    // part of the comparison. Index -1 means that nothing is selected, which agrees with the empty
    // text in kDesign.
    QTest::newRow("SpeedBox") << static_cast<int>(TControl::SpeedBox)
                              << QStringList{"256000", "128000", "115200", " 57600", " 38400",
                                             " 19200", "  9600", "  4800", "  2400", "  1200",
                                             "230400", "460800", "921600"}
                              << -1;
    QTest::newRow("ParityBox") << static_cast<int>(TControl::ParityBox)
                               << QStringList{"NONE", "ODD", "EVEN", "MARK", "SPACE"} << 0;
    QTest::newRow("FuncBox") << static_cast<int>(TControl::FuncBox) << functions << 2;
    QTest::newRow("ConfigFuncBox") << static_cast<int>(TControl::ConfigFuncBox) << functions << 2;
    QTest::newRow("AddrComboBox") << static_cast<int>(TControl::AddrComboBox) << QStringList{}
                                  << -1;
    QTest::newRow("DialogEdit") << static_cast<int>(TControl::DialogEdit) << QStringList{} << -1;
  }
  void ListsHoldTheirItems() {
    QFETCH(int, control);
    QFETCH(QStringList, items);
    QFETCH(int, index);
    // The whole list is compared in order, so an entry inserted in the middle fails even when the
    // selected index still fits.
    QCOMPARE(Texts(FWindow->Items(static_cast<TControl>(control))), items);
    QCOMPARE(FWindow->ItemIndex(static_cast<TControl>(control)), index);
  }

  void FieldsCarryTheirDesignedBases_data() {
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("base");
    // The base is given as the number behind TNumBase: 2 is hexadecimal and 1 decimal, in line
    // with the "h" shown at AddrEdit and the empty hint at CntEdit.
    QTest::newRow("DeviceEdit") << static_cast<int>(TControl::DeviceEdit) << 2;
    QTest::newRow("AddrEdit") << static_cast<int>(TControl::AddrEdit) << 2;
    QTest::newRow("CntEdit") << static_cast<int>(TControl::CntEdit) << 1;
    QTest::newRow("ConfigAddrEdit") << static_cast<int>(TControl::ConfigAddrEdit) << 2;
    QTest::newRow("ConfigCntEdit") << static_cast<int>(TControl::ConfigCntEdit) << 1;
    QTest::newRow("SFromEdit") << static_cast<int>(TControl::SFromEdit) << 2;
    QTest::newRow("SToEdit") << static_cast<int>(TControl::SToEdit) << 2;
    // A field without a base of its own is reported as decimal.
    QTest::newRow("Edit1 has none") << static_cast<int>(TControl::Edit1) << 1;
  }
  void FieldsCarryTheirDesignedBases() {
    QFETCH(int, control);
    QFETCH(int, base);
    QCOMPARE(static_cast<int>(FWindow->Base(static_cast<TControl>(control))), base);
  }

  void OtherDesignedDefaults() {
    const TMainWindow& window = *FWindow;
    const auto* attempts = window.findChild<QSpinBox*>("AttemptsEdit");
    QCOMPARE(attempts->minimum(), 1);
    QCOMPARE(attempts->maximum(), 10);
    // The range takes in every one-byte value. With display base 16 the upper end 255 reads "FF",
    // the text that kDesign expects in SToEdit.
    for (const char* name : {"SFromEdit", "SToEdit"}) {
      const auto* range = window.findChild<QSpinBox*>(name);
      QCOMPARE(range->minimum(), 0);
      QCOMPARE(range->maximum(), 255);
      QCOMPARE(range->displayIntegerBase(), 16);
    }
    // Exactly one of the four format buttons is down at the start, SpeedButton10. With
    // autoExclusive, pressing one of these sibling buttons releases the one that was down.
    for (const TControl button : {TControl::SpeedButton7, TControl::SpeedButton8,
                                  TControl::SpeedButton9, TControl::SpeedButton10}) {
      QCOMPARE(window.Checked(button), button == TControl::SpeedButton10);
      const auto* tool = qobject_cast<QToolButton*>(window.Control(button));
      QVERIFY(tool->isCheckable() && tool->autoExclusive());
    }
    QVERIFY(window.findChild<QToolButton*>("SearchButton")->isCheckable());
    QVERIFY(!window.Checked(TControl::SearchButton));
    QVERIFY(window.Checked(TControl::CRCCheckBox));
    for (const TControl box : {TControl::asciiCheckBox, TControl::CheckBox1, TControl::CheckBox2,
                               TControl::NonzeroCheckBox, TControl::CoilBitsBox1,
                               TControl::CoilBitsBox2, TControl::Reg1SaveBox})
      QVERIFY(!window.Checked(box));
    QCOMPARE(window.ActivePage(), TMainPage::Registers);
    QCOMPARE(window.ItemIndex(TControl::PageControl2), 0);
    // The window has not been shown by this test, yet Panel1 must count as visible below. Visible
    // therefore has to tell whether a control was hidden itself, not whether it is on the screen.
    QVERIFY(!window.Visible(TControl::Panel2));
    QVERIFY(window.Visible(TControl::Panel1));
    QCOMPARE(window.findChild<TLinkIndicator*>("Shape1")->Colour(), QColor(Qt::white));
    QCOMPARE(window.findChild<TLinkIndicator*>("Shape1")->size(), QSize(21, 21));
    const auto* status = window.findChild<TLinkStatusBar*>("StatusBar");
    QVERIFY(!status->Online() && !status->RedFill());
    QCOMPARE(status->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(window.findChild<QComboBox*>("AddrComboBox")->isEditable());
    QVERIFY(window.findChild<QComboBox*>("DialogEdit")->isEditable());
    // One less than the 13 entries that ListsHoldTheirItems expects in this list.
    QCOMPARE(window.findChild<QComboBox*>("SpeedBox")->maxVisibleItems(), 12);
    QCOMPARE(window.findChild<QTableView*>("RegistryGrid")->property("tag").toInt(), -1);
    QVERIFY(window.findChild<QAction*>("N6")->isSeparator());
    QVERIFY(!window.FastTimersRunning());
  }

  void FixedPitchFieldsUseTheDesktopFixedFont() {
    for (const char* name : {"SpeedBox", "ParityBox", "Memo1", "ErrorMemo"}) {
      const auto* widget = FWindow->findChild<QWidget*>(name);
      // QFontInfo describes the font actually chosen by the system, while QFont holds only the
      // request. A requested fixed font that was replaced by a proportional one fails here, and
      // the message names the field.
      QVERIFY2(QFontInfo(widget->font()).fixedPitch(), name);
    }
    // The counterexample: if the fixed font were applied to the whole window, the loop above would
    // pass all the same, and this line would catch it.
    QVERIFY(!QFontInfo(FWindow->findChild<QWidget*>("AddrComboBox")->font()).fixedPitch());
  }

  void LinkLabelsShowTheBuildsAddresses() {
    const QString web = QString::fromUtf8(build::kWebAddress);
    const QString mail = QString::fromUtf8(build::kMailAddress);
    // Each label is shown exactly when the build supplies its address. The addresses vary with the
    // build, so kDesign leaves both texts open and they are checked here.
    QCOMPARE(FWindow->Visible(TControl::Label17), !web.isEmpty());
    QCOMPARE(FWindow->Visible(TControl::Label18), !mail.isEmpty());
    // The label text is HTML, so the address is sought in its escaped form; an "&" in it appears
    // as "&amp;".
    if (!web.isEmpty())
      QVERIFY(
          QString::fromStdString(FWindow->Text(TControl::Label17)).contains(web.toHtmlEscaped()));
    if (!mail.isEmpty())
      QVERIFY(QString::fromStdString(FWindow->Text(TControl::Label18)).contains("mailto:" + mail));
    for (const char* name : {"Label17", "Label18"})
      QCOMPARE(FWindow->findChild<QWidget*>(name)->cursor().shape(), Qt::PointingHandCursor);
  }

  void CaptionCarriesTheVersion() {
    // Each arg call fills the lowest-numbered marker still left, so the order of the calls
    // matters. Parts 1, 2, 3 and 4 give "1.2.3.b4".
    const QString version = QStringLiteral("%1.%2.%3.b%4")
                                .arg(build::kVersionMajor)
                                .arg(build::kVersionMinor)
                                .arg(build::kVersionPatch)
                                .arg(build::kVersionTweak);
    QCOMPARE(FWindow->windowTitle(), "Vorbel v" + version);
    // Caption returns the title as a std::string and must agree with the title Qt holds.
    QCOMPARE(QString::fromStdString(FWindow->Caption()), "Vorbel v" + version);
  }

  void ClientAreaAtCreationAndSmallestOuterSize() {
    // size() leaves out the frame, so this is the client area. It is compared before the window is
    // shown, while the size is still the one given at creation.
    QCOMPARE(FWindow->size(), QSize(469, 508));
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    // The native window and its frame margins are dependable only once the window is exposed,
    // hence the show and the wait before this line.
    const QMargins frame = FWindow->windowHandle()->frameMargins();
    // The limit of 485 by 380 applies to the outer size, so the client minimum depends on the
    // frame. With margins of 8 left, right and below and 31 above, it would be 469 by 341; with no
    // frame it is 485 by 380 itself.
    QCOMPARE(FWindow->minimumSize().grownBy(frame), QSize(485, 380));
    // A request far below the minimum must be cut to it, which shows that the limit is enforced
    // and not just stored.
    FWindow->resize(100, 100);
    QCOMPARE(FWindow->frameGeometry().size(), QSize(485, 380));
  }

  void TopSwitch_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("onTop");
    // The rows fix the rule for the switch: the whole argument must equal "-top" in any letter
    // case, at any position in the list, the first element included. Another prefix, a missing
    // dash or extra characters do not count.
    QTest::newRow("none") << QStringList{"vorbel"} << false;
    QTest::newRow("-top") << QStringList{"vorbel", "-top"} << true;
    QTest::newRow("-TOP") << QStringList{"vorbel", "-TOP"} << true;
    QTest::newRow("-Top after others") << QStringList{"vorbel", "x", "-Top"} << true;
    QTest::newRow("program path") << QStringList{"-top"} << true;
    QTest::newRow("/top") << QStringList{"vorbel", "/top"} << false;
    QTest::newRow("top") << QStringList{"vorbel", "top"} << false;
    QTest::newRow("--top") << QStringList{"vorbel", "--top"} << false;
    QTest::newRow("-top1") << QStringList{"vorbel", "-top1"} << false;
  }
  void TopSwitch() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, onTop);
    // Builds a second window from the row's arguments, since the one made by init always gets a
    // plain command line.
    const TMainWindow window(arguments);
    QCOMPARE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
  }

  // Not a check: pictures of the window for people to look at.
  void SavePicturesOfEveryPage() {
    TMainWindow& window = *FWindow;
    // The pages are filled before the window is shown, so that each picture has content. Although
    // the pictures are for viewing, the test still fails if the window is not exposed or a file
    // cannot be saved.
    window.WriteCounterPanels(
        {"В очереди: 0", "Отправлено: 0", "TimeOut: 0", "Перезапр.: 0", "UnDef: 0"});
    window.AppendConsoleLine("-> 00 00 00 00  00 06 01 03  00 00 00 01  ", TColor{0, 0, 255});
    window.AppendConsoleLine("<- 00 00 00 00  00 05 01 03  02 00 2A  ", TColor{0, 128, 0});
    window.AppendConsoleLine("00 01 02 ", std::nullopt);
    window.AppendLine(TControl::DevicesMemo, "11 ");
    window.SetText(TControl::Label14, "12");
    window.AppendPlainErrorLine("[01.02.2026 10:00:00] Time out 01 03 00 00 00 0A");
    window.AppendErrorLine("[01.02.2026 10:00:01] Time out 01 03 00 00 00 0A");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // QImage and QPixmap saving does not create folders, so this one has to exist before the test
    // runs.
    const QDir folder(QStringLiteral(VORBEL_GUI_PICTURES));
    // The names follow the numeric order of TMainPage, since the same index picks both the page
    // and the file name. Page 0 gives "main_window_0_registers.png".
    const char* pages[] = {"registers", "commands", "configurator", "search", "errors"};
    // The errors page is opened and left again before one more error line is added, so that line
    // arrives while another page is in view.
    window.SetActivePage(TMainPage::Errors);
    window.SetActivePage(TMainPage::Registers);
    window.AppendErrorLine("[01.02.2026 10:00:02] Time out 01 03 00 00 00 0A");
    for (int page = 0; page < 5; ++page) {
      window.SetActivePage(static_cast<TMainPage>(page));
      // Lets the pending layout and paint events of the page change run before the window is
      // grabbed.
      QCoreApplication::processEvents();
      QVERIFY(window.grab().save(folder.filePath(
          QStringLiteral("main_window_%1_%2.png").arg(page).arg(QLatin1String(pages[page])))));
    }
    window.SetActivePage(TMainPage::Registers);
    // Panel2 is hidden by default, so none of the five pictures above contains it. It is shown for
    // one extra picture, together with a changed link state and indicator colour.
    window.SetVisible(TControl::Panel2, true);
    window.DrawLinkState(false, true);
    window.SetIndicator(TColor{0, 128, 0});
    QCoreApplication::processEvents();
    QVERIFY(window.grab().save(folder.filePath("main_window_serial_bar.png")));
  }

 private:
  // Owns the window under test; it is set from init to cleanup and empty between runs.
  std::unique_ptr<TMainWindow> FWindow;
};

VORBEL_GUI_TEST(TestMainWindowForm)

}  // namespace vorbel::test

#include "test_main_window_form.moc"
