// The translation file: interface texts looked up under their built-in wording, and the
// message texts of section "txt" with the numbers they replace.
#include "app/unit_translate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/unit_messages.h"
#include "files/unit_cp1251.h"
#include "support/file_contents.h"

namespace vorbel {
namespace {

using test::TTempFolder;

// Writes small language files into a temporary folder and checks what TTranslation reads from them
// and what LoadLanguage then does to the message texts. Section "intf" is a lookup from built-in
// wording to translation, while section "txt" is a plain list in which the position of a line is
// the number of its message. LoadLanguage hands the translation to a callback, which stands for
// the walk over the windows, and installs the messages afterwards. Those texts are shared by the
// whole process, so the fixture resets them after each test; otherwise one test's texts would show
// up in the next.
class Translation : public ::testing::Test {
 protected:
  void TearDown() override { ResetMessageTexts(); }

  std::string WriteLanguage(const std::string& utf8) {
    test::WriteBytes(FileName, Utf8ToCp1251(utf8));
    return FileName;
  }

  // Must stay before FileName, whose initializer calls it: members are initialized in the order of
  // declaration.
  TTempFolder Folder;
  std::string FileName = Folder.File("language.ini");
};

TEST_F(Translation, InterfaceTextsAreLookedUpUnderTheirOwnWording) {
  const TTranslation translation(
      WriteLanguage("[intf]\r\n"
                    "Адрес:=Address:\r\n"
                    "Ping func.=Ping:\r\n"
                    " Регистры = Registers \r\n"
                    "Label1=must not be found\r\n"
                    "COM #=must not be found\r\n"
                    "-=|\r\n"
                    "Пусто=\r\n"
                    "[other]\r\n"
                    "Поиск=Search\r\n"));
  struct TCase {
    const char* Name;
    std::string Text;
    std::optional<std::string> Translated;
  };
  // Several refused texts have a near match in the file, so that a looser search would find them.
  // "Label1=" is the start of a line there, and "COM #" followed by a line feed would match the
  // key "COM #" if the line feed were trimmed like a blank. An empty translation counts as found
  // and differs from no translation at all.
  const std::vector<TCase> cases = {
      {"label of the top bar and of the configurator", "Адрес:", "Address:"},
      {"trailing blank of the check box", "Ping func. ", "Ping:"},
      {"blanks around the key in the file", "Регистры", "Registers"},
      {"case of Cyrillic letters", "РЕГИСТРЫ", "Registers"},
      {"menu separator", "-", "|"},
      {"empty translation", "Пусто", ""},
      {"text with =", "Label1=", std::nullopt},
      {"hint with a line break", "COM #\r\nhost/IP(:port)", std::nullopt},
      {"bare line feed", "COM #\n", std::nullopt},
      {"empty text", "", std::nullopt},
      {"blank text", "  ", std::nullopt},
      {"key of another section", "Поиск", std::nullopt},
      {"text the file does not name", "Команды", std::nullopt},
      {"text outside the code page", "Адрес\u2192", std::nullopt},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(translation.Lookup(c.Text), c.Translated) << c.Name;
    // Without a translation the text comes back exactly as given, blanks included.
    EXPECT_EQ(translation.Translate(c.Text), c.Translated.value_or(c.Text)) << c.Name;
  }
}

// A Linux editor writes UTF-8, with or without the byte order mark and with LF line ends: read
// as such, it gives the same texts as the Windows-1251 file. An ASCII-only file reads alike in
// both, and bytes that are not UTF-8 stay Windows-1251.
TEST_F(Translation, AFileInUtf8ReadsLikeTheSameFileInWindows1251) {
  // The letters ё and Ё and the sign № lie outside the continuous run of Cyrillic letters in both
  // encodings, so a conversion by a fixed offset would get them wrong.
  const std::string text = "[intf]\nАдрес:=Адрес ёЁ\nПоиск=Search\n[txt]\nНеверный №\n";
  const std::string latin = "[intf]\nAddr=Address\n";
  struct TRow {
    const char* Name;
    std::string Bytes;
    std::string Key;
    std::optional<std::string> Translated;
  };
  // A byte order mark left in place would hide the first line, "[intf]", and with it the keys
  // below. In the last row the byte C0h, which never occurs in UTF-8, makes the file Windows-1251,
  // where it is the Cyrillic А; the key is the Latin letter.
  const std::vector<TRow> rows{
      {"Windows-1251", Utf8ToCp1251(text), "Адрес:", "Адрес ёЁ"},
      {"UTF-8", text, "Адрес:", "Адрес ёЁ"},
      {"UTF-8 with the byte order mark", "\xEF\xBB\xBF" + text, "Поиск", "Search"},
      {"ASCII only", latin, "Addr", "Address"},
      {"ASCII with the byte order mark", "\xEF\xBB\xBF" + latin, "Addr", "Address"},
      {"Windows-1251 letter alone in a line", "[intf]\nA=\xC0\n", "A", "А"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    test::WriteBytes(FileName, row.Bytes);
    const TTranslation translation(FileName);
    EXPECT_EQ(translation.Lookup(row.Key), row.Translated);
  }
  // Written anew because the last row left its own bytes in the file.
  test::WriteBytes(FileName, text);
  EXPECT_EQ(TTranslation(FileName).MessageTexts(), std::vector<std::string>{"Неверный №"});
}

TEST_F(Translation, MessageTextsAreThePartOfEachLineBeforeItsFirstEquals) {
  const TTranslation translation(
      WriteLanguage("[txt]\r\n"
                    "  Invalid device id  \r\n"
                    "File [ = first half\r\n"
                    "\r\n"
                    "] exists. Overwrite?=x=y\r\n"
                    "; a line like any other\r\n"
                    "=\r\n"
                    "[intf]\r\n"
                    "a=b\r\n"));
  // Blanks around a text are trimmed, and "] exists. Overwrite?=x=y" is cut at its first equals
  // sign. The blank line is dropped, but the line "=" yields an empty text and so keeps a number.
  // A semicolon starts no comment here, and the next section header ends the list.
  EXPECT_EQ(translation.MessageTexts(),
            (std::vector<std::string>{"Invalid device id", "File [", "] exists. Overwrite?",
                                      "; a line like any other", ""}));
}

TEST_F(Translation, SevenLinesReplaceTheFirstSevenMessagesAndThirteenReplaceThemAll) {
  for (const int lines : {7, 13}) {
    std::string file = "[txt]\r\n";
    for (int n = 0; n < lines; ++n)
      file += "text " + std::to_string(n) + "\r\n";
    LoadLanguage(WriteLanguage(file), {});
    for (int n = 0; n < kMessageCount; ++n) {
      // Messages past the end of the list keep their built-in wording: with 7 lines message 6
      // reads "text 6" and message 7 is built in. The second round also shows that a new load
      // replaces the list of the one before.
      const std::string expected = n < lines ? "text " + std::to_string(n) : BuiltinMessageText(n);
      EXPECT_EQ(MessageText(n), expected) << lines << " lines, message " << n;
    }
  }
}

TEST_F(Translation, LoadingWalksTheWindowsBeforeTheMessagesChange) {
  // Gives the first message a text that would still be seen during the walk if the old list were
  // not cleared beforehand.
  SetMessageTexts({"old"});
  // Both are optional, so a walk that never ran leaves them empty and fails the comparisons below.
  std::optional<std::string> seenDuringWalk;
  std::optional<std::string> captionDuringWalk;
  LoadLanguage(WriteLanguage("[intf]\r\nVorbel=Ворбель\r\n[txt]\r\nНовый\r\n"),
               [&](const TTranslation& translation) {
                 seenDuringWalk = MessageText(msg::BadDeviceId);
                 captionDuringWalk = translation.Lookup("Vorbel");
               });
  EXPECT_EQ(seenDuringWalk, BuiltinMessageText(msg::BadDeviceId)) << "the list starts empty";
  EXPECT_EQ(captionDuringWalk, "Ворбель");
  EXPECT_EQ(MessageText(msg::BadDeviceId), "Новый");
}

// A named pipe is unreadable too, and is not waited for.
TEST_F(Translation, MissingOrUnreadableFileLeavesEverythingBuiltIn) {
  const std::string folder = Folder.File("language-folder.ini");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string fifo = Folder.File("language-pipe.ini");
  test::MakeFifo(fifo);
  for (const std::string& name : {Folder.File("missing.ini"), folder, fifo}) {
    int walks = 0;
    bool translated = false;
    // Opening a pipe for reading normally waits for a writer, and none comes, so the load runs
    // under a time limit instead of hanging the whole test program.
    EXPECT_TRUE(test::ReturnsInTime(fifo, [&] {
      LoadLanguage(name, [&](const TTranslation& translation) {
        ++walks;
        translated = translation.Lookup("Адрес:").has_value();
      });
    })) << name;
    EXPECT_FALSE(translated) << name;
    // The windows are walked once even without a usable file, with a translation that finds
    // nothing.
    EXPECT_EQ(walks, 1) << name;
    EXPECT_EQ(MessageText(msg::Queued), "В очереди:") << name;
  }
}

// The English file shipped with the program holds a line for every message, each at its number:
// an operator who puts it beside the program reads the texts in English.
TEST_F(Translation, ShippedEnglishFileHoldsEachMessageAtItsNumber) {
  // Four steps up from this source file: app, unit, tests, then the root that holds "lang". Moving
  // this file to another depth means changing the number of steps.
  const std::filesystem::path root =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
  LoadLanguage((root / "lang" / "en" / "language.ini").string(), {});
  struct TRow {
    int Number;
    const char* English;
  };
  // Compared letter for letter, so a wording changed in the shipped file has to be changed here
  // too.
  const TRow rows[] = {
      {msg::BadDeviceId, "Invalid Modbus device identifier"},
      {msg::ConfigFileCreated, "Configuration file created"},
      {msg::ValueBeyond16Bits, "The value does not fit in 16 bits: 0 to 65535, or -32768 to -1"},
      {msg::UnknownBaudrate, "Unknow baudrate!"},
      {msg::NotAnInteger, "is not a valid integer value"},
      {msg::NotATable, "is not a valid section number (1 to 4)"},
      {msg::CannotRead, "Cannot read"},
      {msg::CannotConnect, "Cannot connect"},
      {msg::NoHost, "no host name or address given"},
      {msg::NotATcpPort, "is not a TCP port number"},
      {msg::StringTooLong, "The string is longer than its registers hold; characters at most"},
      {msg::ScanStoppedAt, "Address scan stopped at"},
      {msg::ScanNoAddress, "No address of the range exists"},
  };
  for (const TRow& row : rows)
    EXPECT_EQ(MessageText(row.Number), row.English) << "message " << row.Number;
  // kMessageCount is one past the last number. An extra line in the file would be returned here in
  // place of the given fallback.
  EXPECT_EQ(MessageText("beyond the list", kMessageCount), "beyond the list")
      << "one line per message, no more";
}

TEST(LanguageFile, ProgramFolderFirstThenTheUsersFolder) {
  TTempFolder program;
  TTempFolder user;
  // Neither folder holds the file yet, and the name in the user's folder is returned all the same;
  // once the program's folder has one, that takes precedence.
  EXPECT_EQ(LanguageFileName(program.Folder(), user.Folder()), user.File("language.ini"));
  test::WriteBytes(program.File("language.ini"), "[intf]\r\n");
  EXPECT_EQ(LanguageFileName(program.Folder(), user.Folder()), program.File("language.ini"));
  EXPECT_EQ(LanguageFileName(program.Folder(), ""), program.File("language.ini"));
}

}  // namespace
}  // namespace vorbel
