// The ini files of the program (settings, translation, configuration files): Windows-1251 text
// with CR LF line ends, "[section]" lines and "key=value" lines. Names and values are UTF-8 at
// this interface; the file keeps its own bytes, so lines that are not written stay as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "files/file_status.h"

namespace vorbel {

// Without blanks at either end; blanks are the bytes up to 20h (space, tab, the other control
// characters), in Windows-1251 and in UTF-8 alike.
std::string_view TrimBlanks(std::string_view text);

// Reading rules:
// - a line whose text, without blanks at either end, begins with "[" and ends with "]" opens the
//   section named by what lies between (without its blanks);
// - inside a section, a line holding "=" gives the key before the first "=" the value after it,
//   both without blanks at either end; a line that begins with ";" is a comment;
// - names are compared without regard to case (Latin and Cyrillic) and to blanks at either end;
// - a key or section that appears twice is read where it appears first.
// Lines before the first section and lines that are neither kind are kept and otherwise ignored.
class TIniFile {
 public:
  // An empty file with no name: reading gives the defaults, UpdateFile fails.
  TIniFile() = default;

  // Reads the whole file. A missing file reads as an empty one (UpdateFile creates it); a file
  // that exists but cannot be read fails with its reason, and then the object stays empty.
  TFileStatus Load(const std::string& fileName);
  // The text of a file, as Load would read it from the disk.
  void Parse(std::string_view bytes);

  const std::string& FileName() const { return FFileName; }

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;

  std::string ReadString(std::string_view section, std::string_view key,
                         const std::string& fallback) const;
  // Decimal, or hexadecimal after "$", "x" or "0x"; the fallback when the key is missing or its
  // value is not such a number.
  std::int32_t ReadInteger(std::string_view section, std::string_view key,
                           std::int32_t fallback) const;
  // Read as an integer: any value other than 0 is true.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

  // Section names in file order, each once, spelled as they first appear.
  std::vector<std::string> SectionNames() const;
  // The keys of a section in file order, each once with its first value.
  std::vector<std::pair<std::string, std::string>> SectionValues(std::string_view section) const;
  std::vector<std::string> KeyNames(std::string_view section) const;
  // Every line of the section that is not blank, whole and untrimmed, comments included: the
  // translation's list of messages is read from these.
  std::vector<std::string> SectionLines(std::string_view section) const;

  // Replace the value where the key stands (the line keeps its spelling of the key), or add
  // "key=value" after the last line of the section that is not blank, or add the section at the
  // end. The text is written as it is, except that a line break in it becomes a blank. False,
  // and nothing changes, for a name that cannot be written: empty, holding a line break, or for
  // a key holding "=" or beginning with "[" or ";".
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
  bool WriteBool(std::string_view section, std::string_view key, bool value);

  // Whether a write changed the text since it was loaded or last stored.
  bool Modified() const { return FModified; }
  // The whole text in Windows-1251 with CR LF line ends.
  std::string Text() const;
  // Stores the text in the loaded file by ReplaceFile: the old content or the new, never a
  // part. Nothing is written when nothing changed. An object that was never loaded has no file
  // to store in and fails with EINVAL.
  TFileStatus UpdateFile();

 private:
  struct TBlock {
    bool HasHeader = false;  // false only for the lines in front of the first section
    std::string Header;      // raw header line
    std::vector<std::string> Lines;
  };
  struct TKeyPlace {
    std::size_t Block = 0;
    std::size_t Line = 0;
  };
  struct TSection {
    std::string Name;                                 // first spelling, Windows-1251
    std::vector<std::size_t> Blocks;                  // every block of that name, in file order
    std::unordered_map<std::string, TKeyPlace> Keys;  // by folded name; first place wins
  };

  const TSection* FindSection(std::string_view section) const;
  // The raw line that gives the key its value, or null.
  const std::string* FindKeyLine(std::string_view section, std::string_view key) const;
  void IndexLine(TSection& section, std::size_t block, std::size_t line);

  std::string FFileName;
  std::vector<TBlock> FBlocks;
  std::vector<TSection> FSections;                             // in file order
  std::unordered_map<std::string, std::size_t> FSectionIndex;  // folded name -> FSections
  bool FModified = false;
};

}  // namespace vorbel
