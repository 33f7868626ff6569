// The ini convention of the settings, translation and configuration files: reading in any case,
// writing that keeps every other line, and files that cannot be read or written.
#include "files/unit_ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <system_error>
#include <vector>

#include "files/unit_cp1251.h"
#include "support/file_contents.h"

namespace vorbel {
namespace {

using test::ReadBytes;
using test::TTempFolder;
using test::WriteBytes;

using TPairs = std::vector<std::pair<std::string, std::string>>;

// Parse takes the bytes of a file in Windows-1251, so the UTF-8 literals of the tests are
// converted first.
TIniFile Parsed(const std::string& utf8) {
  TIniFile ini;
  ini.Parse(Utf8ToCp1251(utf8));
  return ini;
}

TEST(IniRead, NamesInAnyCaseAndWithBlanksAndValuesTrimmed) {
  const TIniFile ini = Parsed(
      "outside=1\r\n"
      "[ Main ]\r\n"
      "  SPEED = 3 \r\n"
      "\tАдрес:\t=\t Address: \r\n"
      "empty=\r\n"
      "[txt]\r\n");
  struct TCase {
    const char* Section;
    const char* Key;
    const char* Value;
  };
  // Case is ignored for Cyrillic letters too, and the blanks around a name do not count, neither
  // in the file nor in the call. The colon is an ordinary part of the key.
  const std::vector<TCase> cases = {
      {"main", "speed", "3"},         {"MAIN", "Speed", "3"},         {" main ", " speed ", "3"},
      {"main", "адрес:", "Address:"}, {"Main", "АДРЕС:", "Address:"}, {"main", "empty", ""},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ini.ReadString(c.Section, c.Key, "none"), c.Value) << c.Section << "/" << c.Key;
  }
  // A key with nothing after its = exists and reads as an empty string, not as the fallback.
  EXPECT_TRUE(ini.ValueExists("main", "EMPTY"));
  EXPECT_EQ(ini.ReadString("main", "outside", "none"), "none") << "lines before any section";
  EXPECT_EQ(ini.ReadString("txt", "speed", "none"), "none");
  EXPECT_EQ(ini.ReadString("other", "speed", "none"), "none");
  // A name that cannot be encoded matches nothing and gives the fallback.
  EXPECT_EQ(ini.ReadString("main", "Адрес\u2192", "none"), "none") << "not in the code page";
}

TEST(IniRead, LinesThatAreNeitherKeysNorSectionsAndRepeatedNames) {
  const TIniFile ini = Parsed(
      "[a]\n"  // LF only
      "; x=1\n"
      "plain line\n"
      "=no key\n"
      "[not a section\n"
      "x=first\n"
      "X=second\n"
      "k=v=w\r\n"
      "[b]\r\n"
      "y=1\r\n"
      "[A]\r\n"
      "z=3\r\n"
      "x=third\r\n");
  // Of repeated keys the first one counts, also across the parts of a section: neither X=second
  // nor the x=third under [A] replaces it.
  EXPECT_EQ(ini.ReadString("a", "x", ""), "first");
  EXPECT_EQ(ini.ReadString("a", "z", ""), "3") << "a section that appears again goes on";
  EXPECT_EQ(ini.ReadString("a", "k", ""), "v=w") << "the value runs from the first =";
  EXPECT_FALSE(ini.ValueExists("a", "; x"));
  EXPECT_FALSE(ini.ValueExists("a", "plain line"));
  EXPECT_FALSE(ini.ValueExists("a", "[not a section"));
  // The two parts [a] and [A] are listed once, in the spelling that came first.
  EXPECT_EQ(ini.SectionNames(), (std::vector<std::string>{"a", "b"}));
  // The pairs hold each key once, in the order of the file, and z from the later part follows
  // those of the first.
  EXPECT_EQ(ini.SectionValues("a"), (TPairs{{"x", "first"}, {"k", "v=w"}, {"z", "3"}}));
  EXPECT_EQ(ini.KeyNames("A"), (std::vector<std::string>{"x", "k", "z"}));
  // Unlike the pairs, the lines come back whole: comments, lines without a key and repeated keys
  // are all there, only the line ends are gone.
  EXPECT_EQ(ini.SectionLines("a"),
            (std::vector<std::string>{"; x=1", "plain line", "=no key", "[not a section", "x=first",
                                      "X=second", "k=v=w", "z=3", "x=third"}));
  EXPECT_TRUE(ini.SectionLines("missing").empty());
}

TEST(IniRead, IntegersAndBooleans) {
  struct TCase {
    const char* Value;
    std::int32_t Integer;  // with the fallback 300
    bool Bool;             // with the fallback true
  };
  // A number must fill the whole value, so 5a and 1 2 give the fallback instead of 5 or 1.
  // Hexadecimal digits are taken as a 32-bit pattern, which makes $FFFFFFFF -1, while the decimal
  // 2147483648 is one above the largest std::int32_t and gives the fallback. A boolean is true for
  // any of the nonzero numbers here.
  const std::vector<TCase> cases = {
      {"500", 500, true},        {"0x1F4", 500, true}, {"$1f4", 500, true}, {"X1F4", 500, true},
      {"-7", -7, true},          {"+7", 7, true},      {"0", 0, false},     {"abc", 300, true},
      {"", 300, true},           {"1 2", 300, true},   {"5a", 300, true},   {"$FFFFFFFF", -1, true},
      {"2147483648", 300, true},
  };
  for (const TCase& c : cases) {
    const TIniFile ini = Parsed(std::string("[main]\r\nkey=") + c.Value + "\r\n");
    EXPECT_EQ(ini.ReadInteger("main", "key", 300), c.Integer) << c.Value;
    EXPECT_EQ(ini.ReadBool("main", "key", true), c.Bool) << c.Value;
  }
  const TIniFile empty;
  EXPECT_EQ(empty.ReadInteger("main", "key", 300), 300);
  EXPECT_FALSE(empty.ReadBool("main", "key", false));
}

TEST(IniWrite, ReplacesWhereTheKeyStandsAddsAtTheSectionsEndAndKeepsEveryOtherLine) {
  // Bytes that no conversion could give back (0x98) and LF-only line ends among CR LF ones.
  TIniFile ini;
  // The bytes go straight to Parse, since Parsed would turn the lone 0x98 into a question mark
  // before the file is even read.
  ini.Parse(
      "; written by hand\r\n"
      "stray=line\n"
      "[ Main ]\r\n"
      "  SPEED = 3 ; fast\r\n"
      "odd \x98 line\r\n"
      "\r\n"
      "[Reg1]\n"
      "Addr=0\n"
      "\n"
      "\n");
  // Everything up to the = stays as written, with its indentation and capitals, and everything
  // behind it is replaced. The text after the semicolon is part of the old value, so it goes too,
  // leaving "  SPEED =7".
  ASSERT_TRUE(ini.WriteInteger("main", "speed", 7));
  // A new key is placed after the last line of its section that is not blank, so the blank lines
  // before the next section stay where they separate the two.
  ASSERT_TRUE(ini.WriteInteger("MAIN", "Width", 640));
  ASSERT_TRUE(ini.WriteString("reg1", "File", "RegOut.txt"));
  // A section not yet in the file is added at the very end, behind the blank lines already there,
  // and true is stored as 1.
  ASSERT_TRUE(ini.WriteBool("cfgr", "On", true));
  ASSERT_TRUE(ini.WriteString("cfgr", "Адрес:", "Адрес"));
  // Lines that were read with LF alone are written with CR LF like the others; apart from the line
  // ends, untouched lines keep their bytes, 0x98 included.
  EXPECT_EQ(ini.Text(),
            "; written by hand\r\n"
            "stray=line\r\n"
            "[ Main ]\r\n"
            "  SPEED =7\r\n"
            "odd \x98 line\r\n"
            "Width=640\r\n"
            "\r\n"
            "[Reg1]\r\n"
            "Addr=0\r\n"
            "File=RegOut.txt\r\n"
            "\r\n"
            "\r\n"
            "[cfgr]\r\n"
            "On=1\r\n"
            "\xC0\xE4\xF0\xE5\xF1:=\xC0\xE4\xF0\xE5\xF1\r\n");
  EXPECT_EQ(ini.ReadInteger("Main", "Speed", 0), 7);
  EXPECT_EQ(ini.ReadString("cfgr", "адрес:", ""), "Адрес");
  EXPECT_EQ(ini.KeyNames("main"), (std::vector<std::string>{"SPEED", "Width"}));
}

TEST(IniWrite, TextsAreWrittenAsTheyAreOnOneLine) {
  TIniFile ini;
  ASSERT_TRUE(ini.WriteString("main", "Cycle", " 300 "));
  // Each CR and each LF becomes one blank, so CR LF leaves two. Left in, a line break would split
  // the value, and its rest would be read as a line of its own.
  ASSERT_TRUE(ini.WriteString("main", "Cmnds", "a\r\nb\nc"));
  ASSERT_TRUE(ini.WriteInteger("main", "Neg", -5));
  EXPECT_EQ(ini.Text(), "[main]\r\nCycle= 300 \r\nCmnds=a  b c\r\nNeg=-5\r\n");
  EXPECT_EQ(ini.ReadString("main", "Cycle", ""), "300") << "every value loses its blanks";
}

TEST(IniWrite, NamesThatCannotStandInTheFileChangeNothing) {
  struct TCase {
    const char* Name;
    std::string Section;
    std::string Key;
  };
  // Several of these names would read back as something else: key a=b with value 2 would give the
  // line a=b=2, which is key a with the value b=2.
  const std::vector<TCase> cases = {
      {"empty section", "", "k"},
      {"blank section", "  ", "k"},
      {"empty key", "s", ""},
      {"key with =", "s", "a=b"},
      {"key like a section", "s", "[x"},
      {"key like a comment", "s", ";x"},
      {"section with a line break", "s\r\nt", "k"},
      {"key with a line break", "s", "k\nl"},
      {"key outside the code page", "s", "\u2192"},
  };
  for (const TCase& c : cases) {
    TIniFile ini;
    ini.Parse("[s]\r\nk=1\r\n");
    // The refusal is told only by the returned false, so a caller that ignores it loses the value
    // without any change to the file's text.
    EXPECT_FALSE(ini.WriteString(c.Section, c.Key, "2")) << c.Name;
    EXPECT_FALSE(ini.Modified()) << c.Name;
    EXPECT_EQ(ini.Text(), "[s]\r\nk=1\r\n") << c.Name;
  }
}

TEST(IniWrite, TheSameValueAgainIsNoChange) {
  TIniFile ini;
  ini.Parse("[main]\r\nTimeOut=500\r\n");
  // Writing the value already there succeeds but does not mark the file as changed, even when the
  // key is spelled in another case.
  ASSERT_TRUE(ini.WriteInteger("main", "timeout", 500));
  EXPECT_FALSE(ini.Modified());
  ASSERT_TRUE(ini.WriteInteger("main", "timeout", 501));
  EXPECT_TRUE(ini.Modified());
}

TEST(IniWrite, ManyKeysKeepTheirOrder) {
  // The values wrap at 65536, so the last key, 69999, holds 4463.
  constexpr int kKeys = 70000;
  TIniFile ini;
  for (int i = 0; i < kKeys; ++i)
    ASSERT_TRUE(ini.WriteInteger("3", std::to_string(i), i % 65536));
  // Reading the written text into a second object shows that the order is in the text itself and
  // not just in the memory of the first.
  TIniFile again;
  again.Parse(ini.Text());
  const TPairs values = again.SectionValues("3");
  ASSERT_EQ(values.size(), static_cast<std::size_t>(kKeys));
  // The step of 997 samples keys from the whole range, up to 69790, instead of checking all of
  // them.
  for (int i = 0; i < kKeys; i += 997) {
    EXPECT_EQ(values[static_cast<std::size_t>(i)].first, std::to_string(i));
    EXPECT_EQ(again.ReadInteger("3", std::to_string(i), -1), i % 65536);
  }
}

TEST(IniFileOnDisk, MissingFileStartsEmptyAndIsCreated) {
  TTempFolder folder;
  const std::string name = folder.File("new.ini");
  TIniFile ini;
  // A missing file counts as loaded and empty, and its name is kept for the later UpdateFile.
  // Without a change UpdateFile succeeds and creates nothing.
  ASSERT_TRUE(ini.Load(name));
  EXPECT_TRUE(ini.SectionNames().empty());
  EXPECT_TRUE(ini.UpdateFile()) << "nothing to write";
  EXPECT_FALSE(test::Exists(name));
  ASSERT_TRUE(ini.WriteString("main", "LastAddr", "COM1"));
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(ReadBytes(name), "[main]\r\nLastAddr=COM1\r\n");
  // A successful update clears the changed mark.
  EXPECT_FALSE(ini.Modified());
}

TEST(IniFileOnDisk, LargeFileIsReadWhole) {
  TTempFolder folder;
  const std::string name = folder.File("big.ini");
  // The text grows to nearly 300,000 bytes, so a reading that stopped after one smaller block
  // would miss the last keys.
  std::string bytes = "[main]\r\n";
  for (int i = 0; i < 20000; ++i)
    bytes += "key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  bytes += "last=end";  // no line end after the last line
  WriteBytes(name, bytes);
  TIniFile ini;
  ASSERT_TRUE(ini.Load(name));
  EXPECT_EQ(ini.ReadInteger("main", "key19999", 0), 19999);
  EXPECT_EQ(ini.ReadString("main", "last", ""), "end");
  ASSERT_TRUE(ini.WriteString("main", "last", "end"));
  EXPECT_FALSE(ini.Modified());
}

TEST(IniFileOnDisk, FileThatExistsButCannotBeReadIsNeverOverwritten) {
  TTempFolder folder;
  const std::string name = folder.File("dir.ini");
  // A folder under the file's name exists but cannot be read as a file, whatever rights the user
  // running the test has.
  ASSERT_EQ(::mkdir(name.c_str(), 0755), 0);
  TIniFile ini;
  EXPECT_EQ(ini.Load(name).Reason(), std::errc::is_a_directory);
  // After the failed loading, values can still be set in memory; it is UpdateFile that refuses,
  // because no file was loaded. This keeps contents that were never seen from being replaced.
  EXPECT_TRUE(ini.WriteString("main", "k", "v"));
  EXPECT_EQ(ini.UpdateFile().Reason(), std::errc::invalid_argument) << "no file was loaded";
  EXPECT_TRUE(std::filesystem::is_directory(name));
}

TEST(IniFileOnDisk, ReadOnlyFileStaysAsItWas) {
  TTempFolder folder;
  const std::string name = folder.File("ro.ini");
  const std::string bytes = "[main]\nTimeOut=abc\n";
  WriteBytes(name, bytes);
  ASSERT_EQ(::chmod(name.c_str(), 0444), 0);
  TIniFile ini;
  ASSERT_TRUE(ini.Load(name));
  ASSERT_TRUE(ini.WriteInteger("main", "TimeOut", 500));
  // Renaming a new file over the old one would need rights on the folder only, so this refusal has
  // to come from the rights of the file itself.
  EXPECT_EQ(ini.UpdateFile().Reason(), std::errc::permission_denied);
  EXPECT_EQ(ReadBytes(name), bytes);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Folder()))
    ++files;
  EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

TEST(IniFileOnDisk, ReplacingKeepsPermissionsAndFollowsLinks) {
  TTempFolder folder;
  const std::string target = folder.File("real.ini");
  const std::string link = folder.File("link.ini");
  WriteBytes(target, "[main]\r\nk=1\r\n");
  // chmod sets the mode regardless of the umask, so the comparison at the end has a known value.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  TIniFile ini;
  ASSERT_TRUE(ini.Load(link));
  ASSERT_TRUE(ini.WriteInteger("main", "k", 2));
  ASSERT_TRUE(ini.UpdateFile());
  // A rename onto the link's own path would put a regular file in its place and leave the target
  // with the old value.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadBytes(target), "[main]\r\nk=2\r\n");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // The mask drops the file type bits of st_mode and leaves the permissions with the set-id and
  // sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace vorbel
