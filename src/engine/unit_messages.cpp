/*
 * Looks up numbered message texts in two layers: a constant table of built-in wordings, and a
 * replacement list that stays in force from the call that sets it until it is replaced or reset. A
 * lookup takes the list's entry when the number falls inside the list and the built-in text
 * otherwise, so a short list replaces only the first texts. The list is shared by the whole
 * program and has no lock. Each lookup returns a copy, which a later change of the list does not
 * touch.
 */
#include "engine/unit_messages.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace vorbel {

namespace {

// A text's position is its number, so the order must match the constants of msg: an entry inserted
// in the middle shifts each one after it. Too few entries would still compile and leave empty
// texts at the end.
constexpr std::array<std::string_view, kMessageCount> kBuiltinTexts = {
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

// Absent until the translation step creates it; absent and empty both give the built-in texts.
std::optional<std::vector<std::string>>& MessageTexts() {
  // Constructed on the first call, so it is ready even for code that runs while other static
  // objects are being initialised.
  static std::optional<std::vector<std::string>> texts;
  return texts;
}

}  // namespace

std::string BuiltinMessageText(int number) {
  if (number < 0 || number >= kMessageCount) return {};
  return std::string(kBuiltinTexts[static_cast<std::size_t>(number)]);
}

std::string MessageText(const std::string& builtin, int number) {
  const auto& texts = MessageTexts();
  // Only the list's length decides: with 70 entries, number 69 comes from the list and 70 is built
  // in. A blank entry is returned blank.
  if (texts && number >= 0 && static_cast<std::size_t>(number) < texts->size()) {
    return (*texts)[static_cast<std::size_t>(number)];
  }
  return builtin;
}

std::string MessageText(int number) {
  return MessageText(BuiltinMessageText(number), number);
}

void SetMessageTexts(std::vector<std::string> texts) {
  // The whole list is exchanged; nothing of an earlier one is merged in.
  MessageTexts() = std::move(texts);
}

void ResetMessageTexts() {
  MessageTexts().reset();
}

}  // namespace vorbel
