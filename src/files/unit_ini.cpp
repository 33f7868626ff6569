/*
 * Holds an INI file as its original Windows-1251 lines, grouped in blocks, with an index from
 * case-folded section and key names to the places of their lines. Parse builds both; reads find a
 * line through the index and parse it again, converting to UTF-8 on the way out. Writes change or
 * insert a single line and keep the index in step, so comments, order and unknown lines survive.
 * Changes stay in memory, marked by FModified, until UpdateFile replaces the file.
 */
#include "files/unit_ini.h"

#include <optional>
#include <unordered_set>

#include "engine/unit_numbers.h"
#include "files/unit_cp1251.h"
#include "files/unit_text_file.h"

namespace vorbel {
namespace {

// Works on Windows-1251 bytes, so names given in UTF-8 must pass through RawName first. Both
// indexes are keyed by its result, and a lookup with an unfolded name would miss.
std::string Fold(std::string_view raw) {
  std::string folded(raw);
  for (char& c : folded)
    c = static_cast<char>(Cp1251Lower(static_cast<std::uint8_t>(c)));
  return folded;
}

// The file's spelling of a name given in UTF-8, without blanks at either end; nothing when the
// code page cannot hold it, since such a name can stand in no file.
std::optional<std::string> RawName(std::string_view name) {
  std::optional<std::string> raw = Utf8ToCp1251Exact(name);
  if (raw) *raw = std::string(TrimBlanks(*raw));
  return raw;
}

// lkOther is a line without "=" or with nothing before it; it is kept in the file but never
// indexed.
enum class TLineKind { lkBlank, lkComment, lkSection, lkKey, lkOther };

// The views point into the line given to ParseLine and are valid only while that line is
// unchanged.
struct TParsedLine {
  TLineKind Kind = TLineKind::lkOther;
  std::string_view Name;   // section or key, trimmed
  std::string_view Value;  // key lines only, trimmed
};

// The order of the tests matters: ";a=b" is a comment and "[a=b]" a section, although both contain
// "=". Only the first "=" separates, so "a=b=c" is the key "a" with the value "b=c".
TParsedLine ParseLine(std::string_view line) {
  const std::string_view text = TrimBlanks(line);
  if (text.empty()) return {TLineKind::lkBlank, {}, {}};
  if (text.front() == ';') return {TLineKind::lkComment, {}, {}};
  if (text.front() == '[' && text.back() == ']' && text.size() >= 2) {
    return {TLineKind::lkSection, TrimBlanks(text.substr(1, text.size() - 2)), {}};
  }
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return {};
  const std::string_view key = TrimBlanks(text.substr(0, equals));
  if (key.empty()) return {};
  return {TLineKind::lkKey, key, TrimBlanks(text.substr(equals + 1))};
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

// The cast to unsigned matters: where char is signed, Cyrillic bytes are negative and would be
// trimmed as blanks. The result is a view into the argument.
std::string_view TrimBlanks(std::string_view text) {
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  return text;
}

TFileStatus TIniFile::Load(const std::string& fileName) {
  *this = TIniFile();
  std::string bytes;
  // A missing file counts as success and leaves an empty object that remembers the name, so a
  // later write and UpdateFile can create it. After any other failure the name is not set, and the
  // earlier contents are already gone.
  if (const TFileStatus read = ReadWholeFile(fileName, bytes); !read && !read.Missing()) {
    return read;
  }
  Parse(bytes);
  FFileName = fileName;
  return {};
}

void TIniFile::Parse(std::string_view bytes) {
  // The first block has no header and takes the lines before the first section; it exists even for
  // empty input, so FBlocks.back() below is valid.
  FBlocks.assign(1, TBlock{});
  FSections.clear();
  FSectionIndex.clear();
  FModified = false;
  TSection* section = nullptr;
  std::size_t start = 0;
  while (start < bytes.size()) {
    // A last line without a line feed runs to the end of the bytes, while a final line feed does
    // not add an empty line.
    std::size_t end = bytes.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = next;

    const TParsedLine parsed = ParseLine(line);
    if (parsed.Kind == TLineKind::lkSection) {
      FBlocks.push_back(TBlock{true, std::string(line), {}});
      const std::string folded = Fold(parsed.Name);
      // A section whose header occurs again keeps one entry, under its first spelling, and gains
      // another block.
      auto [place, added] = FSectionIndex.try_emplace(folded, FSections.size());
      if (added) FSections.push_back(TSection{std::string(parsed.Name), {}, {}});
      // Taken anew at each header, since push_back may have moved the sections; FSections does not
      // grow between headers, so the pointer holds for the lines that follow.
      section = &FSections[place->second];
      section->Blocks.push_back(FBlocks.size() - 1);
      continue;
    }
    TBlock& block = FBlocks.back();
    block.Lines.emplace_back(line);
    if (section != nullptr && parsed.Kind == TLineKind::lkKey) {
      IndexLine(*section, FBlocks.size() - 1, block.Lines.size() - 1);
    }
  }
}

// Of duplicate keys in a section the first wins, because try_emplace leaves an existing entry
// alone. Places are indexes rather than pointers, so they survive growth of the vectors.
void TIniFile::IndexLine(TSection& section, std::size_t block, std::size_t line) {
  const TParsedLine parsed = ParseLine(FBlocks[block].Lines[line]);
  section.Keys.try_emplace(Fold(parsed.Name), TKeyPlace{block, line});
}

const TIniFile::TSection* TIniFile::FindSection(std::string_view section) const {
  const std::optional<std::string> raw = RawName(section);
  if (!raw) return nullptr;
  const auto place = FSectionIndex.find(Fold(*raw));
  return place == FSectionIndex.end() ? nullptr : &FSections[place->second];
}

bool TIniFile::SectionExists(std::string_view section) const {
  return FindSection(section) != nullptr;
}

// Returns the whole line, which callers parse again for the value. The pointer is for immediate
// use, as a write may move or change the line.
const std::string* TIniFile::FindKeyLine(std::string_view section, std::string_view key) const {
  const TSection* found = FindSection(section);
  const std::optional<std::string> raw = RawName(key);
  if (found == nullptr || !raw) return nullptr;
  const auto place = found->Keys.find(Fold(*raw));
  if (place == found->Keys.end()) return nullptr;
  return &FBlocks[place->second.Block].Lines[place->second.Line];
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return FindKeyLine(section, key) != nullptr;
}

// The fallback is for an absent key only; a key with nothing after "=" reads as an empty string.
std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 const std::string& fallback) const {
  const std::string* line = FindKeyLine(section, key);
  return line == nullptr ? fallback : Cp1251ToUtf8(ParseLine(*line).Value);
}

// Unlike ReadString, this also gives the fallback when the key exists but its value is not
// accepted as an integer.
std::int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                                   std::int32_t fallback) const {
  const std::string* line = FindKeyLine(section, key);
  if (line == nullptr) return fallback;
  // Digits, signs and prefixes are ASCII, the same in both encodings.
  return ReadInt(ParseLine(*line).Value).value_or(fallback);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
  return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

std::vector<std::string> TIniFile::SectionNames() const {
  std::vector<std::string> names;
  names.reserve(FSections.size());
  for (const TSection& section : FSections)
    names.push_back(Cp1251ToUtf8(section.Name));
  return names;
}

std::vector<std::pair<std::string, std::string>> TIniFile::SectionValues(
    std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> values;
  const TSection* found = FindSection(section);
  if (found == nullptr) return values;
  std::unordered_set<std::string> seen;
  for (const std::size_t block : found->Blocks) {
    for (const std::string& line : FBlocks[block].Lines) {
      const TParsedLine parsed = ParseLine(line);
      // Skips repeated keys, so the list shows the same first value that a lookup finds.
      if (parsed.Kind != TLineKind::lkKey || !seen.insert(Fold(parsed.Name)).second) continue;
      values.emplace_back(Cp1251ToUtf8(parsed.Name), Cp1251ToUtf8(parsed.Value));
    }
  }
  return values;
}

std::vector<std::string> TIniFile::KeyNames(std::string_view section) const {
  std::vector<std::string> names;
  for (auto& [key, value] : SectionValues(section))
    names.push_back(std::move(key));
  return names;
}

// Gives comments, repeated keys and unrecognised lines too, untrimmed, but not the section
// headers.
std::vector<std::string> TIniFile::SectionLines(std::string_view section) const {
  std::vector<std::string> lines;
  const TSection* found = FindSection(section);
  if (found == nullptr) return lines;
  for (const std::size_t block : found->Blocks) {
    for (const std::string& line : FBlocks[block].Lines) {
      if (ParseLine(line).Kind != TLineKind::lkBlank) lines.push_back(Cp1251ToUtf8(line));
    }
  }
  return lines;
}

bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  const std::optional<std::string> sectionName = RawName(section);
  const std::optional<std::string> keyName = RawName(key);
  // Refuses, before anything changes, names that would not read back as themselves. The key "[a"
  // with the value "b]", for example, would form the line "[a=b]", which parses as a section.
  if (!sectionName || !keyName || sectionName->empty() || keyName->empty() ||
      HasLineBreak(*sectionName) || HasLineBreak(*keyName) ||
      keyName->find('=') != std::string::npos || keyName->front() == '[' ||
      keyName->front() == ';') {
    return false;
  }
  std::string text = Utf8ToCp1251(value);
  for (char& c : text) {
    // A line break in the value would start a new line in the file, so it becomes a blank instead
    // of causing a refusal.
    if (c == '\r' || c == '\n') c = ' ';
  }
  // Needed when nothing has been parsed yet: the first block must be the one without a header.
  if (FBlocks.empty()) FBlocks.assign(1, TBlock{});

  const std::string foldedSection = Fold(*sectionName);
  auto sectionPlace = FSectionIndex.find(foldedSection);
  if (sectionPlace == FSectionIndex.end()) {
    FBlocks.push_back(TBlock{true, "[" + *sectionName + "]", {}});
    // The size is taken before the push_back below, so it is the index of the new section.
    sectionPlace = FSectionIndex.emplace(foldedSection, FSections.size()).first;
    FSections.push_back(TSection{*sectionName, {FBlocks.size() - 1}, {}});
  }
  TSection& found = FSections[sectionPlace->second];

  const auto keyPlace = found.Keys.find(Fold(*keyName));
  if (keyPlace != found.Keys.end()) {
    std::string& line = FBlocks[keyPlace->second.Block].Lines[keyPlace->second.Line];
    // Keeps everything up to the first "=", including indentation and the key's spelling: writing
    // 7 over "  Key = 5" gives "  Key =7".
    std::string replaced = line.substr(0, line.find('=') + 1) + text;
    // An identical line does not set FModified, so saving the same settings again does not rewrite
    // the file.
    if (replaced != line) {
      line = std::move(replaced);
      FModified = true;
    }
    return true;
  }

  // After the section's last line that is not blank: only blank lines move, so the places of
  // the keys already indexed stay valid.
  const std::size_t blockIndex = found.Blocks.back();
  std::vector<std::string>& lines = FBlocks[blockIndex].Lines;
  std::size_t at = lines.size();
  while (at > 0 && ParseLine(lines[at - 1]).Kind == TLineKind::lkBlank)
    --at;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), *keyName + "=" + text);
  // The key was not in the index, so this adds it; without it the next write of the key would
  // insert a second line.
  IndexLine(found, blockIndex, at);
  FModified = true;
  return true;
}

bool TIniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  return WriteString(section, key, std::to_string(value));
}

bool TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

// Each line ends in CR LF, so a file that was read with bare line feeds is saved with CR LF
// throughout.
std::string TIniFile::Text() const {
  std::string text;
  for (const TBlock& block : FBlocks) {
    if (block.HasHeader) text.append(block.Header).append("\r\n");
    for (const std::string& line : block.Lines)
      text.append(line).append("\r\n");
  }
  return text;
}

TFileStatus TIniFile::UpdateFile() {
  if (FFileName.empty()) return TFileStatus(std::errc::invalid_argument);
  if (!FModified) return {};
  // FModified is cleared only after the replacement succeeds, so a failed save can be tried again.
  if (TFileStatus replaced = ReplaceFile(FFileName, Text()); !replaced) return replaced;
  FModified = false;
  return {};
}

}  // namespace vorbel
