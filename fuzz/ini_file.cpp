// Fuzzes the ini reader and writer: an arbitrary file text, then reads, lists and writes of names
// taken from the input and from the file itself. The file keeps every line it was given; a name
// it lists is found under that name; a value written is read back as written; and the text it
// stores reads back as the same file, with the same text again.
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

// The bytes as the file keeps them: every line with CR LF, a CR before the line feed dropped,
// and a last line without its line end completed.
std::string Lines(std::string_view bytes) {
  std::string text;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    text.append(line).append("\r\n");
    start = next;
  }
  return text;
}

// The name as the file compares it, or nothing for a name that the code page cannot spell.
std::optional<std::string> Folded(std::string_view utf8) {
  std::optional<std::string> raw = Utf8ToCp1251Exact(utf8);
  if (!raw) return std::nullopt;
  for (char& c : *raw)
    c = static_cast<char>(Cp1251Lower(static_cast<std::uint8_t>(c)));
  return raw;
}

// The value a write leaves for reading: in the code page, line breaks as blanks, no blanks at
// either end.
std::string AsRead(std::string_view value) {
  std::string raw = Utf8ToCp1251(value);
  std::replace(raw.begin(), raw.end(), '\r', ' ');
  std::replace(raw.begin(), raw.end(), '\n', ' ');
  return Cp1251ToUtf8(TrimBlanks(raw));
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
    VORBEL_FUZZ_CHECK(TrimBlanks(section) == section);
    if (!name) continue;
    folded.push_back(*name);
    std::vector<std::string> keys;
    for (const auto& [key, value] : ini.SectionValues(section)) {
      VORBEL_FUZZ_CHECK(!key.empty() && TrimBlanks(key) == key && TrimBlanks(value) == value);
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
      VORBEL_FUZZ_CHECK(!TrimBlanks(line).empty());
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
    CheckListings(FIni);
    const std::string loaded = FIni.Text();

    for (int op = 0; op < 64 && FInput.remaining_bytes() > 0; ++op)
      Step();
    if (!FIni.Modified()) VORBEL_FUZZ_CHECK(FIni.Text() == loaded);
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
      CheckWrite(taken, before, modifiedBefore, section, key, AsRead(value));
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

  // A write that is refused changes nothing; one that is taken is read back as written.
  void CheckWrite(bool taken, const std::string& before, bool modifiedBefore,
                  const std::string& section, const std::string& key,
                  const std::string& expected) const {
    if (!taken) {
      VORBEL_FUZZ_CHECK(FIni.Text() == before);
      VORBEL_FUZZ_CHECK(FIni.Modified() == modifiedBefore);
      return;
    }
    VORBEL_FUZZ_CHECK(FIni.SectionExists(section));
    VORBEL_FUZZ_CHECK(FIni.ValueExists(section, key));
    VORBEL_FUZZ_CHECK(FIni.ReadString(section, key, {}) == expected);
    if (FIni.Text() != before) VORBEL_FUZZ_CHECK(FIni.Modified());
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
