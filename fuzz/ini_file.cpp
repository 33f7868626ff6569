// Fuzzes the ini reader and writer: an arbitrary file text, then reads, lists and writes of names
// taken from the input and from the file itself. The file keeps every line it was given; its
// sections, keys, values and lines are those that a splitter of its own finds in the text by the
// ini convention, before and after every write; a name it lists is found under that name; a value
// written is read back as written, where the convention puts it, with every other line left as it
// was; and the text it stores reads back as the same file, with the same text again.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/unit_numbers.h"
#include "files/unit_cp1251.h"
#include "files/unit_ini.h"
#include "fuzz_check.h"

namespace {

using namespace vorbel;

// The lines of a text: each ends at LF, a CR before it belonging to the line end; a last line
// without its line end counts as well.
std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = next;
  }
  return lines;
}

// The bytes as the file keeps them: every line with CR LF.
std::string Lines(std::string_view bytes) {
  std::string text;
  for (const std::string& line : SplitLines(bytes))
    text.append(line).append("\r\n");
  return text;
}

// The file text split by the ini convention alone, without the parser. Blanks are the bytes up to
// 20h. A line whose text, without blanks
// at either end, begins with "[" and ends with "]" opens the section named by what lies between,
// without its blanks; inside a section, a line that is not a comment (";" first) and holds "=" with
// a name before it gives that key the value after the first "=", both without their blanks. Names
// are compared in the code page's lower case; the first of equal names stands, with its spelling.
struct TSplitKey {
  std::string Folded;
  std::string Name;
  std::string Value;
  std::size_t Line = 0;
};

struct TSplitSection {
  std::string Folded;
  std::string Name;
  std::vector<std::size_t> Headers;  // the lines that open it
  std::vector<TSplitKey> Keys;       // in file order
  std::vector<std::string> Lines;    // its lines that are not blank, whole
};

struct TSplitFile {
  std::vector<std::string> Lines;
  std::vector<TSplitSection> Sections;  // in file order

  const TSplitSection* Find(std::string_view folded) const {
    for (const TSplitSection& section : Sections)
      if (section.Folded == folded) return &section;
    return nullptr;
  }
  static const TSplitKey* FindKey(const TSplitSection& section, std::string_view folded) {
    for (const TSplitKey& key : section.Keys)
      if (key.Folded == folded) return &key;
    return nullptr;
  }
};

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && static_cast<std::uint8_t>(text.front()) <= 0x20)
    text.remove_prefix(1);
  while (!text.empty() && static_cast<std::uint8_t>(text.back()) <= 0x20)
    text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view raw) {
  std::string folded(raw);
  for (char& c : folded)
    c = static_cast<char>(Cp1251Lower(static_cast<std::uint8_t>(c)));
  return folded;
}

// The name of the section that the line opens, or nothing for another line.
std::optional<std::string_view> HeaderName(std::string_view line) {
  const std::string_view text = Trimmed(line);
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::nullopt;
  return Trimmed(text.substr(1, text.size() - 2));
}

TSplitFile Split(std::string_view bytes) {
  TSplitFile file;
  file.Lines = SplitLines(bytes);
  TSplitSection* section = nullptr;
  for (std::size_t n = 0; n < file.Lines.size(); ++n) {
    const std::string& line = file.Lines[n];
    if (const std::optional<std::string_view> name = HeaderName(line)) {
      const std::string folded = Lower(*name);
      const auto same = std::find_if(file.Sections.begin(), file.Sections.end(),
                                     [&](const TSplitSection& s) { return s.Folded == folded; });
      section =
          same != file.Sections.end()
              ? &*same
              : &file.Sections.emplace_back(TSplitSection{folded, std::string(*name), {}, {}, {}});
      section->Headers.push_back(n);
      continue;
    }
    const std::string_view text = Trimmed(line);
    if (section == nullptr || text.empty()) continue;
    section->Lines.push_back(line);
    const std::size_t equals = text.find('=');
    if (text.front() == ';' || equals == std::string_view::npos) continue;
    const std::string_view key = Trimmed(text.substr(0, equals));
    if (key.empty() || TSplitFile::FindKey(*section, Lower(key)) != nullptr) continue;
    section->Keys.push_back(
        {Lower(key), std::string(key), std::string(Trimmed(text.substr(equals + 1))), n});
  }
  return file;
}

// The parser finds what the splitter finds: the sections in file order with their first
// spelling, the keys of each with their first values, each read by its name, and their lines.
void CheckAgainstSplit(const TIniFile& ini, const TSplitFile& split) {
  std::vector<std::string> names;
  for (const TSplitSection& section : split.Sections)
    names.push_back(Cp1251ToUtf8(section.Name));
  VORBEL_FUZZ_CHECK(ini.SectionNames() == names);
  for (const TSplitSection& section : split.Sections) {
    const std::string name = Cp1251ToUtf8(section.Name);
    // Byte 98h reads as a character that no name given in UTF-8 can spell.
    if (Utf8ToCp1251Exact(name) != section.Name) {
      VORBEL_FUZZ_CHECK(!ini.SectionExists(name));
      continue;
    }
    VORBEL_FUZZ_CHECK(ini.SectionExists(name));
    std::vector<std::pair<std::string, std::string>> values;
    for (const TSplitKey& key : section.Keys) {
      values.emplace_back(Cp1251ToUtf8(key.Name), Cp1251ToUtf8(key.Value));
      if (Utf8ToCp1251Exact(values.back().first) != key.Name) continue;
      VORBEL_FUZZ_CHECK(ini.ReadString(name, values.back().first, "\x01") == values.back().second);
    }
    VORBEL_FUZZ_CHECK(ini.SectionValues(name) == values);
    std::vector<std::string> lines;
    for (const std::string& line : section.Lines)
      lines.push_back(Cp1251ToUtf8(line));
    VORBEL_FUZZ_CHECK(ini.SectionLines(name) == lines);
  }
}

// The name as the file compares it, or nothing for a name that the code page cannot spell.
std::optional<std::string> Folded(std::string_view utf8) {
  const std::optional<std::string> raw = Utf8ToCp1251Exact(utf8);
  if (!raw) return std::nullopt;
  return Lower(*raw);
}

// The value as a write puts it in the line: in the code page, line breaks as blanks.
std::string AsWritten(std::string_view value) {
  std::string raw = Utf8ToCp1251(value);
  std::replace(raw.begin(), raw.end(), '\r', ' ');
  std::replace(raw.begin(), raw.end(), '\n', ' ');
  return raw;
}

// The file's spelling of a name given in UTF-8, which a write takes without blanks at either end.
std::string RawName(std::string_view utf8) {
  return std::string(Trimmed(Utf8ToCp1251Exact(utf8).value_or("")));
}

void CheckCodePage(std::string_view bytes) {
  std::string expected(bytes);
  std::replace(expected.begin(), expected.end(), '\x98', '?');
  const std::string utf8 = Cp1251ToUtf8(bytes);
  VORBEL_FUZZ_CHECK(Utf8ToCp1251(utf8) == expected);
  const std::optional<std::string> exact = Utf8ToCp1251Exact(utf8);
  if (bytes.find('\x98') == std::string_view::npos) {
    VORBEL_FUZZ_CHECK(exact == std::string(bytes));
  } else {
    VORBEL_FUZZ_CHECK(!exact);
  }
}

// Every name the file lists is found under its own spelling, unless its bytes hold 98h, which
// no name given in UTF-8 can spell; each value listed is the one read.
void CheckListings(const TIniFile& ini) {
  const std::vector<std::string> sections = ini.SectionNames();
  std::vector<std::string> folded;
  for (const std::string& section : sections) {
    const std::optional<std::string> name = Folded(section);
    VORBEL_FUZZ_CHECK(ini.SectionExists(section) == name.has_value());
    VORBEL_FUZZ_CHECK(Trimmed(section) == section);
    if (!name) continue;
    folded.push_back(*name);
    std::vector<std::string> keys;
    for (const auto& [key, value] : ini.SectionValues(section)) {
      VORBEL_FUZZ_CHECK(!key.empty() && Trimmed(key) == key && Trimmed(value) == value);
      const std::optional<std::string> keyName = Folded(key);
      if (!keyName) continue;
      keys.push_back(*keyName);
      VORBEL_FUZZ_CHECK(ini.ValueExists(section, key));
      VORBEL_FUZZ_CHECK(ini.ReadString(section, key, "-") == value);
      VORBEL_FUZZ_CHECK(ini.ReadInteger(section, key, 7) == ReadInt(value).value_or(7));
      VORBEL_FUZZ_CHECK(ini.ReadBool(section, key, true) == (ReadInt(value).value_or(1) != 0));
    }
    std::sort(keys.begin(), keys.end());
    VORBEL_FUZZ_CHECK(std::adjacent_find(keys.begin(), keys.end()) == keys.end());
    VORBEL_FUZZ_CHECK(ini.KeyNames(section).size() == ini.SectionValues(section).size());
    for (const std::string& line : ini.SectionLines(section))
      VORBEL_FUZZ_CHECK(!Trimmed(line).empty());
  }
  std::sort(folded.begin(), folded.end());
  VORBEL_FUZZ_CHECK(std::adjacent_find(folded.begin(), folded.end()) == folded.end());
}

class TIniFuzz {
 public:
  explicit TIniFuzz(FuzzedDataProvider& input) : FInput(input) {}

  void Run() {
    const std::string bytes = FInput.ConsumeRandomLengthString(4000);
    CheckCodePage(bytes);
    FIni.Parse(bytes);
    VORBEL_FUZZ_CHECK(FIni.Text() == Lines(bytes));
    VORBEL_FUZZ_CHECK(!FIni.Modified());
    CheckAgainstSplit(FIni, Split(bytes));
    CheckListings(FIni);
    const std::string loaded = FIni.Text();

    for (int op = 0; op < 64 && FInput.remaining_bytes() > 0; ++op)
      Step();
    if (!FIni.Modified()) VORBEL_FUZZ_CHECK(FIni.Text() == loaded);
    CheckAgainstSplit(FIni, Split(FIni.Text()));
    CheckListings(FIni);

    TIniFile again;
    again.Parse(FIni.Text());
    VORBEL_FUZZ_CHECK(again.Text() == FIni.Text());
    VORBEL_FUZZ_CHECK(again.SectionNames() == FIni.SectionNames());
    for (const std::string& section : FIni.SectionNames()) {
      VORBEL_FUZZ_CHECK(again.SectionValues(section) == FIni.SectionValues(section));
      VORBEL_FUZZ_CHECK(again.SectionLines(section) == FIni.SectionLines(section));
    }
  }

 private:
  // A name of the file in another case and with blanks around now and then, or one of the input.
  std::string Name(bool section) {
    std::vector<std::string> names = FIni.SectionNames();
    if (!section && !names.empty()) {
      const std::string& of =
          names[FInput.ConsumeIntegralInRange<std::size_t>(0, names.size() - 1)];
      names = FIni.KeyNames(of);
    }
    std::string name;
    if (!names.empty() && FInput.ConsumeBool()) {
      name = names[FInput.ConsumeIntegralInRange<std::size_t>(0, names.size() - 1)];
      if (FInput.ConsumeBool()) {
        for (char& c : name) {
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
      }
      if (FInput.ConsumeBool()) name = " " + name + "\t";
    } else {
      name = FInput.ConsumeRandomLengthString(24);
    }
    return name;
  }

  void Step() {
    const std::string section = Name(true);
    const int kind = FInput.ConsumeIntegralInRange<int>(0, 4);
    if (kind == 4) {
      CheckListings(FIni);
      return;
    }
    const std::string key = Name(false);
    if (kind == 3) {
      const bool exists = FIni.ValueExists(section, key);
      if (exists) VORBEL_FUZZ_CHECK(FIni.SectionExists(section));
      const std::string value = FIni.ReadString(section, key, "\x01");
      if (!exists) VORBEL_FUZZ_CHECK(value == "\x01");
      return;
    }
    const std::string before = FIni.Text();
    const bool modifiedBefore = FIni.Modified();
    if (kind == 0) {
      const std::string value = FInput.ConsumeRandomLengthString(64);
      const bool taken = FIni.WriteString(section, key, value);
      CheckWrite(taken, before, modifiedBefore, section, key, AsWritten(value));
    } else if (kind == 1) {
      const auto value = FInput.ConsumeIntegral<std::int32_t>();
      const bool taken = FIni.WriteInteger(section, key, value);
      CheckWrite(taken, before, modifiedBefore, section, key, std::to_string(value));
      if (taken) VORBEL_FUZZ_CHECK(FIni.ReadInteger(section, key, 0) == value);
    } else {
      const bool value = FInput.ConsumeBool();
      const bool taken = FIni.WriteBool(section, key, value);
      CheckWrite(taken, before, modifiedBefore, section, key, value ? "1" : "0");
      if (taken) VORBEL_FUZZ_CHECK(FIni.ReadBool(section, key, !value) == value);
    }
  }

  // A write that is refused changes nothing; one that is taken is read back as written (without
  // blanks at either end), and changes the one line of the key where it stands, or adds it behind
  // the last line of its section that is not blank, or adds the section with it at the end of the
  // file.
  void CheckWrite(bool taken, const std::string& before, bool modifiedBefore,
                  const std::string& section, const std::string& key,
                  const std::string& written) const {
    if (!taken) {
      VORBEL_FUZZ_CHECK(FIni.Text() == before);
      VORBEL_FUZZ_CHECK(FIni.Modified() == modifiedBefore);
      return;
    }
    VORBEL_FUZZ_CHECK(FIni.SectionExists(section));
    VORBEL_FUZZ_CHECK(FIni.ValueExists(section, key));
    VORBEL_FUZZ_CHECK(FIni.ReadString(section, key, {}) == Cp1251ToUtf8(Trimmed(written)));
    if (FIni.Text() != before) VORBEL_FUZZ_CHECK(FIni.Modified());

    const TSplitFile was = Split(before);
    const TSplitFile now = Split(FIni.Text());
    CheckAgainstSplit(FIni, now);
    const std::string sectionName = RawName(section);
    const std::string keyLine = RawName(key) + "=" + written;
    std::vector<std::string> expected = was.Lines;
    const TSplitSection* found = was.Find(Lower(sectionName));
    if (found == nullptr) {
      expected.push_back("[" + sectionName + "]");
      expected.push_back(keyLine);
    } else if (const TSplitKey* place = TSplitFile::FindKey(*found, Lower(RawName(key)))) {
      const std::string& line = expected[place->Line];
      expected[place->Line] = line.substr(0, line.find('=') + 1) + written;
    } else {
      // The section's last header, and the end of the lines it heads.
      const std::size_t header = found->Headers.back();
      std::size_t at = header + 1;
      while (at < expected.size() && !HeaderName(expected[at]))
        ++at;
      while (at > header + 1 && Trimmed(expected[at - 1]).empty())
        --at;
      expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), keyLine);
    }
    VORBEL_FUZZ_CHECK(now.Lines == expected);
  }

  FuzzedDataProvider& FInput;
  TIniFile FIni;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  TIniFuzz(input).Run();
  return 0;
}
