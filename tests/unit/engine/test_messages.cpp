/*
 * Checks how a message number becomes the text shown: the built-in wording, the list
 * SetMessageTexts puts over it, and the fallback to the built-in text for a number the list does
 * not hold. The list is one state shared by the whole program, so a test sets it first and then
 * looks texts up. Apart from one empty list, the lists are generated with each text naming its own
 * index, so a lookup that is off by one shows at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/unit_messages.h"

namespace vorbel {
namespace {

// The list is program-wide; every test starts and ends without one.
class MessageTexts : public testing::Test {
 protected:
  // Clears before the test as well as after it, so a list left behind by other code in the same
  // process cannot change the first lookup.
  void SetUp() override { ResetMessageTexts(); }
  void TearDown() override { ResetMessageTexts(); }

  static std::vector<std::string> Numbered(int count) {
    std::vector<std::string> texts;
    for (int n = 0; n < count; ++n)
      texts.push_back("text " + std::to_string(n));
    return texts;
  }
};

TEST_F(MessageTexts, BuiltinWording) {
  // The position in this table is the message number: "UnDef:" stands at 10, and msg::UnDef must
  // find it there. A text added or dropped in the middle shifts the number of each one after it.
  const std::vector<std::string> expected = {
      "Неверный идентификатор modbus устройства",
      "Файл [",
      "] существует. Переписать?",
      "Ошибка записи файла!",
      "",
      "",
      "В очереди:",
      "Отправлено:",
      "TimeOut:",
      "Перезапр.:",
      "UnDef:",
      "Количество регистров не может быть больше",
      "Файл конфигурации создан",
      "Нет доступа к порту",
      "Нет такого порта",
      "Порт занят другой программой",
      "Это не последовательный порт",
      "Порт не открывается",
      "Пользователь должен входить в группу",
      "Значение не умещается в 16 бит: от 0 до 65535 или от -32768 до -1",
      "Unknow baudrate!",
      "is not a valid integer value",
      "не является номером раздела (от 1 до 4)",
      "Не удаётся прочитать",
      "Не удаётся подключиться",
      "не задано имя или адрес узла",
      "не является номером TCP-порта",
      "Значение не умещается в формат",
      "Значение не читается в формате",
      "Строка длиннее, чем вмещают её регистры; символов не больше",
      "недопустимая функция",
      "недопустимый адрес данных",
      "недопустимое значение данных",
      "отказ устройства",
      "запрос принят, выполняется",
      "устройство занято",
      "ошибка чётности памяти",
      "путь шлюза недоступен",
      "целевое устройство шлюза не отвечает",
      "Регистр только для чтения",
      "Значение не умещается в регистр",
      "Кадров:",
      "выпало:",
      "пропущено на паузе:",
      "мин",
      "макс",
      "ср",
      "Нет рядов: «В тренд» в меню ячейки регистра",
      "Проверки не запущены: связь не открыта, проверки ещё идут или в проекте их нет",
      "Проверки",
      "CSV-журнал вкладки",
      "Файл:",
      "Новый файл:",
      "Размер файла:",
      "один файл",
      "новый файл по размеру",
      "новый файл каждые сутки (UTC)",
      "МБ",
      "Значения устарели: нет ответа",
      "Значения устарели: ответ с исключением",
      "Значения устарели: связь потеряна",
      "Значения устарели: ответ без значений",
      "соединение отклонено",
      "узел недоступен",
      "узел не ответил вовремя",
      "соединение не установлено",
      "узел не найден",
      "Порт отключён",
      "Все записи конфигурации подтверждены устройством",
      "Записи конфигурации без подтверждения:",
      "найдено",
      "осталось",
      "с",
      "файл сертификата или ключа не годится",
      "сертификат узла отклонён",
      "защищённое соединение не установлено",
      "Поиск адресов остановлен на",
      "Ни одного адреса диапазона нет",
  };
  // Stops the test on a size mismatch, because the loop below indexes the table up to
  // kMessageCount - 1 and would read past the end of a shorter one.
  ASSERT_EQ(static_cast<int>(expected.size()), kMessageCount);
  for (int n = 0; n < kMessageCount; ++n) {
    EXPECT_EQ(BuiltinMessageText(n), expected[static_cast<std::size_t>(n)]) << "message " << n;
    EXPECT_EQ(MessageText(n), expected[static_cast<std::size_t>(n)]) << "message " << n;
  }
  // One below the first number, one just past the last and one far beyond it give an empty text.
  for (const int n : {-1, kMessageCount, 1000})
    EXPECT_EQ(BuiltinMessageText(n), "") << n;
}

TEST_F(MessageTexts, WithoutAListOrWithAnEmptyOneTheBuiltinTextIsShown) {
  EXPECT_EQ(MessageText("built in", 0), "built in") << "before the translation step";
  // An empty list is set but holds no number, so even 0 falls back.
  SetMessageTexts({});
  EXPECT_EQ(MessageText("built in", 0), "built in") << "no translation file";
  EXPECT_EQ(MessageText(msg::Queued), "В очереди:");
}

TEST_F(MessageTexts, ShortListReplacesOnlyTheNumbersItHolds) {
  // Seven texts cover the numbers 0 to 6; 7 is the first that must fall back to the built-in
  // wording.
  SetMessageTexts(Numbered(7));
  for (int n = 0; n < 7; ++n)
    EXPECT_EQ(MessageText(n), "text " + std::to_string(n));
  for (int n = 7; n < kMessageCount; ++n)
    EXPECT_EQ(MessageText(n), BuiltinMessageText(n)) << n;
}

TEST_F(MessageTexts, FullListReplacesEveryMessage) {
  SetMessageTexts(Numbered(kMessageCount));
  EXPECT_EQ(MessageText(msg::BadDeviceId), "text 0");
  EXPECT_EQ(MessageText(msg::Sent), "text 7");
  EXPECT_EQ(MessageText(msg::ConfigFileCreated), "text 12");
}

TEST_F(MessageTexts, NumbersOutsideTheListGiveTheBuiltinText) {
  // The list runs to index kMessageCount + 1, two past the built-in table, so kMessageCount + 2 is
  // the first number above it.
  SetMessageTexts(Numbered(kMessageCount + 2));
  EXPECT_EQ(MessageText("built in", -1), "built in");
  EXPECT_EQ(MessageText("built in", kMessageCount + 2), "built in");
  EXPECT_EQ(MessageText("built in", kMessageCount + 1), "text " + std::to_string(kMessageCount + 1))
      << "the list decides, not the number of built-in texts";
}

TEST_F(MessageTexts, ResetGoesBackToNoList) {
  SetMessageTexts(Numbered(kMessageCount));
  ResetMessageTexts();
  // Without the reset this would still read "text 10".
  EXPECT_EQ(MessageText(msg::UnDef), "UnDef:");
}

}  // namespace
}  // namespace vorbel
