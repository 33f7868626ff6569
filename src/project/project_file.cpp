/*
 * Turns project text into a TProject and back. ParseProject runs ReadProject, which has Sections
 * cut the whole text into sections with numbered lines and then hands each to the reader for its
 * kind; these readers fetch their keys through TSectionReader. Checks get a second pass,
 * ResolveExpect and CheckWrite, once the register map is complete. A fault in the text is thrown
 * as TFail and becomes a TProjectError, so the caller gets a whole project or one error.
 * ProjectText writes the same keys, so a key added to a reader needs its line there too.
 */
#include "project/project_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>

#include "engine/address_notation.h"
#include "engine/unit_numbers.h"
#include "engine/unit_utils.h"
#include "project/project_text.h"

namespace vorbel {
namespace {

// Requests of the protocol carry at most 125 registers; the program reads 112 at a time.
constexpr std::int32_t kMostCheckRegisters = 112;

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto start = text.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    // For the last word find_first_of gives npos; min turns that into the end of the text, which
    // also ends the loop.
    const auto end = std::min(text.find_first_of(" \t", start), text.size());
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

// Carries the line and message of the first fault up to ParseProject, where it is caught, so the
// readers in between need no error returns.
struct TFail {
  int Line;
  std::string Text;
};

// Both limits are allowed values. Callers narrow the result to 8 or 16 bits with a plain cast, so
// the limits they pass must fit the target: with 0 to 65535, a text of 65536 is refused here
// instead of turning into 0.
std::int32_t Integer(std::string_view text, std::int32_t low, std::int32_t high, int line,
                     std::string_view what) {
  const std::optional<std::int32_t> value = ReadInt(text);
  if (!value || *value < low || *value > high) {
    throw TFail{line, std::string(what) + " '" + std::string(text) + "' is not a number from " +
                          std::to_string(low) + " to " + std::to_string(high)};
  }
  return *value;
}

// Letter case does not matter; an empty value matches neither group and is an error too.
bool Boolean(std::string_view text, int line, std::string_view what) {
  const std::string lower = Lower(text);
  if (lower == "yes" || lower == "true" || lower == "1" || lower == "on") return true;
  if (lower == "no" || lower == "false" || lower == "0" || lower == "off") return false;
  throw TFail{line, std::string(what) + " '" + std::string(text) + "' is not yes or no"};
}

const std::array<std::string_view, 5> kParities{"none", "odd", "even", "mark", "space"};
const std::array<std::string_view, 4> kDesignedFormats{"bin", "word", "int", "hex"};
const std::array<std::string_view, 3> kAddrFormats{"bin", "dec", "hex"};

// Lowers the name for its own comparison only, so a caller that stores the name must lower it
// again, as ReadTab does.
bool IsValueFormat(std::string_view name) {
  const std::string lower = Lower(name);
  return std::find(kDesignedFormats.begin(), kDesignedFormats.end(), lower) !=
             kDesignedFormats.end() ||
         WideFormatOfName(lower).has_value();
}

// One "[kind argument]" section with its keys, each with the line it stands on.
struct TSection {
  // In lower case, while Argument keeps its letters as typed because it may be a name.
  std::string Kind;
  std::string Argument;
  int Line = 0;
  // Lower-case key, then value and line, in file order; Sections keeps the keys unique.
  std::vector<std::pair<std::string, std::pair<std::string, int>>> Keys;
};

// Looks up the keys of one section. The constructor fails on a key outside the allowed set, so
// misspelt keys are reported before a reader looks at any value. Names are compared as they stand,
// hence the allowed ones must be in lower case. The section is held by reference and Find returns
// pointers into it, so it must outlive the reader and those pointers.
class TSectionReader {
 public:
  TSectionReader(const TSection& section, std::set<std::string_view> allowed) : FSection(section) {
    for (const auto& [key, value] : section.Keys) {
      if (allowed.count(key) == 0)
        throw TFail{value.second, "unknown key '" + key + "' in [" + section.Kind + "]"};
    }
  }
  // Null means that the key was not given; callers then leave the field's default in place.
  const std::pair<std::string, int>* Find(std::string_view key) const {
    for (const auto& [name, value] : FSection.Keys) {
      if (name == key) return &value;
    }
    return nullptr;
  }

 private:
  const TSection& FSection;
};

std::vector<TSection> Sections(std::string_view text) {
  std::vector<TSection> sections;
  int number = 0;
  for (std::size_t at = 0; at < text.size();) {
    // The last line may lack its line feed: end is then the text's size, and at moves one past it,
    // which ends the loop.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = Trim(text.substr(at, end - at));
    at = end + 1;
    // Counted before blank and comment lines are skipped, so that errors name the line as an
    // editor shows it.
    ++number;
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line.front() == '[') {
      if (line.back() != ']') throw TFail{number, "a section line must end with ']'"};
      // A lone "[" has already failed the test above, being its own last character, so the line
      // has at least two characters and size - 2 cannot wrap.
      const std::string_view inner = Trim(line.substr(1, line.size() - 2));
      // Only the first blank divides: "[tab Boiler 1]" gives the kind "tab" and the argument
      // "Boiler 1". Without a blank, npos makes the whole inner text the kind.
      const auto blank = inner.find_first_of(" \t");
      TSection section;
      section.Kind = Lower(inner.substr(0, blank));
      if (blank != std::string_view::npos) section.Argument = Trim(inner.substr(blank));
      section.Line = number;
      sections.push_back(std::move(section));
      continue;
    }
    // Only the first "=" divides, so "enum = 0=Off; 1=On" gives the key "enum" and the value
    // "0=Off; 1=On".
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
      throw TFail{number, "a line must be [section], key = value or a # comment"};
    if (sections.empty()) throw TFail{number, "a key before the first [section]"};
    const std::string key = Lower(Trim(line.substr(0, equals)));
    TSection& section = sections.back();
    // The key is in lower case by now, so "Speed" after "speed" counts as a repeat.
    for (const auto& known : section.Keys) {
      if (known.first == key) throw TFail{number, "key '" + key + "' stands twice in its section"};
    }
    section.Keys.push_back({key, {std::string(Trim(line.substr(equals + 1))), number}});
  }
  return sections;
}

// Sets just the fields whose keys are given. The others stay empty, which is how ProjectText knows
// to leave them out.
void ReadLink(const TSection& section, TProjectLink& link) {
  const TSectionReader reader(
      section, {"address", "device", "speed", "parity", "ascii", "crc", "timeout", "attempts"});
  if (const auto* v = reader.Find("address")) link.Address = v->first;
  if (const auto* v = reader.Find("device"))
    link.Device = static_cast<std::uint8_t>(Integer(v->first, 0, 255, v->second, "device"));
  if (const auto* v = reader.Find("speed"))
    link.Speed = Integer(v->first, 1, INT32_MAX, v->second, "speed");
  if (const auto* v = reader.Find("parity")) {
    const std::string lower = Lower(v->first);
    if (std::find(kParities.begin(), kParities.end(), lower) == kParities.end())
      throw TFail{v->second, "parity '" + v->first + "' is not none, odd, even, mark or space"};
    link.Parity = lower;
  }
  if (const auto* v = reader.Find("ascii")) link.Ascii = Boolean(v->first, v->second, "ascii");
  if (const auto* v = reader.Find("crc")) link.Crc = Boolean(v->first, v->second, "crc");
  if (const auto* v = reader.Find("timeout"))
    link.TimeOut = Integer(v->first, 0, INT32_MAX, v->second, "timeout");
  if (const auto* v = reader.Find("attempts"))
    link.Attempts = Integer(v->first, 1, 10, v->second, "attempts");
}

// Absent keys keep the defaults of TProjectTab. Format and notation names are stored in lower case
// however they were typed, since ProjectText compares the notation with "plain" letter by letter.
TProjectTab ReadTab(const TSection& section) {
  const TSectionReader reader(section, {"function", "start", "count", "period", "format",
                                        "addr-format", "addr-notation", "item-bits"});
  TProjectTab tab;
  tab.Name = section.Argument;
  if (const auto* v = reader.Find("function"))
    tab.Function = static_cast<std::uint8_t>(Integer(v->first, 1, 4, v->second, "function"));
  if (const auto* v = reader.Find("start"))
    tab.Start = static_cast<std::uint16_t>(Integer(v->first, 0, 65535, v->second, "start"));
  if (const auto* v = reader.Find("count"))
    tab.Count = static_cast<std::uint16_t>(Integer(v->first, 1, 65535, v->second, "count"));
  if (const auto* v = reader.Find("period"))
    tab.Period = Integer(v->first, 0, INT32_MAX, v->second, "period");
  if (const auto* v = reader.Find("format")) {
    if (!IsValueFormat(v->first)) throw TFail{v->second, "unknown format '" + v->first + "'"};
    tab.Format = Lower(v->first);
  }
  if (const auto* v = reader.Find("addr-format")) {
    const std::string lower = Lower(v->first);
    if (std::find(kAddrFormats.begin(), kAddrFormats.end(), lower) == kAddrFormats.end())
      throw TFail{v->second, "addr-format '" + v->first + "' is not bin, dec or hex"};
    tab.AddrFormat = lower;
  }
  if (const auto* v = reader.Find("addr-notation")) {
    const std::string lower = Lower(v->first);
    if (!AddrNotationOfName(lower))
      throw TFail{v->second, "addr-notation '" + v->first + "' is not plain, dec1 or ref"};
    tab.AddrNotation = lower;
  }
  if (const auto* v = reader.Find("item-bits"))
    tab.ItemBits = Boolean(v->first, v->second, "item-bits");
  return tab;
}

TRegisterInfo ReadRegister(const TSection& section) {
  const auto range = ParseRegisterRange(section.Argument);
  if (!range) {
    throw TFail{section.Line, "register '" + section.Argument +
                                  "' is not FUNCTION:ADDRESS or FUNCTION:FIRST-LAST (function 1 "
                                  "to 4)"};
  }
  const TSectionReader reader(
      section, {"name", "unit", "type", "scale", "offset", "access", "enum", "bits"});
  TRegisterInfo info;
  info.Function = range->first.Function;
  info.First = range->first.Address;
  info.Last = range->second;
  if (const auto* v = reader.Find("name")) info.Name = v->first;
  if (const auto* v = reader.Find("unit")) info.Unit = v->first;
  if (const auto* v = reader.Find("type")) {
    const std::optional<TRegisterType> type = RegisterTypeOfName(v->first);
    if (!type) throw TFail{v->second, "unknown type '" + v->first + "'"};
    info.Type = *type;
  }
  // The type has to be set before this, since the registers per value follow from it. The count is
  // taken in size_t because 3:0-65535 holds 65536 registers, one more than 16 bits can express.
  // With two registers per value, 3:100-103 holds 4 and passes, while 3:100-102 holds 3 and is
  // refused.
  const std::size_t registers = std::size_t{info.Last} - info.First + 1;
  if (registers % info.RegistersPerValue() != 0) {
    throw TFail{section.Line, "the range holds " + std::to_string(registers) +
                                  " registers, no whole number of " + RegisterTypeName(info.Type) +
                                  " values"};
  }
  const auto number = [&](const char* key, double& into) {
    if (const auto* v = reader.Find(key)) {
      const std::optional<double> value = NumberOfText(v->first);
      if (!value) throw TFail{v->second, std::string(key) + " '" + v->first + "' is no number"};
      into = *value;
    }
  };
  number("scale", info.Scale);
  number("offset", info.Offset);
  // With a scale of 0 every raw value would give the same scaled value. The dereference relies on
  // the default Scale not being 0, so that a 0 here can only come from the key.
  if (info.Scale == 0) throw TFail{reader.Find("scale")->second, "scale must not be 0"};
  if (const auto* v = reader.Find("access")) {
    const std::string lower = Lower(v->first);
    if (lower != "rw" && lower != "ro")
      throw TFail{v->second, "access '" + v->first + "' is not rw or ro"};
    info.Writable = lower == "rw";
  }
  // Discrete inputs and input registers cannot be written whatever the file says.
  if (info.Function == 2 || info.Function == 4) info.Writable = false;
  if (const auto* v = reader.Find("enum")) {
    auto values = EnumOfText(v->first);
    if (!values) throw TFail{v->second, "enum is not VALUE=NAME; VALUE=NAME..."};
    info.Enum = std::move(*values);
  }
  if (const auto* v = reader.Find("bits")) {
    auto bits = BitsOfText(v->first);
    if (!bits) throw TFail{v->second, "bits are not BIT=NAME; LOW-HIGH=NAME... (bits 0 to 15)"};
    info.Bits = std::move(*bits);
  }
  return info;
}

// Tries the forms from the most specific to the least: mask, range, then a single value. The text
// is kept in each case, as ResolveExpect and ProjectText work from it.
void ReadExpect(TCheck& check, std::string_view text, int line) {
  check.ExpectText = std::string(text);
  const std::vector<std::string_view> words = Words(text);
  // "mask 6 4" looks at bits 1 and 2 of the raw word and wants bit 2 set and bit 1 clear.
  if (words.size() == 3 && Lower(words[0]) == "mask") {
    check.Expect = TCheckExpect::ceMask;
    check.Mask = static_cast<std::uint16_t>(Integer(words[1], 0, 65535, line, "mask"));
    check.MaskValue = static_cast<std::uint16_t>(Integer(words[2], 0, 65535, line, "masked value"));
    return;
  }
  // Any text with ".." is a range from here on, so an enum name containing two dots cannot be
  // expected by name. "20..25" gives Low 20 and High 25; equal limits are allowed.
  if (const auto dots = text.find(".."); dots != std::string_view::npos) {
    const std::optional<double> low = NumberOfText(text.substr(0, dots));
    const std::optional<double> high = NumberOfText(text.substr(dots + 2));
    if (!low || !high || *high < *low)
      throw TFail{line, "expect '" + std::string(text) + "' is not LOW..HIGH with LOW <= HIGH"};
    check.Expect = TCheckExpect::ceRange;
    check.Low = *low;
    check.High = *high;
    return;
  }
  check.Expect = TCheckExpect::ceEquals;
  // A text that is no number may be an enum name. The map may not be complete yet, so Value stays
  // at its default until ResolveExpect runs.
  if (const std::optional<double> value = NumberOfText(text)) check.Value = *value;
}

// Turns an enum name into the value to compare with. A number is left alone, so it wins over an
// enum name spelt the same; names must match in letter case, and an unmapped register has none to
// match.
void ResolveExpect(TCheck& check, const TRegisterMap& map, int line) {
  if (check.Expect != TCheckExpect::ceEquals || NumberOfText(check.ExpectText)) return;
  const TRegisterInfo* info = map.Find(check.Ref.Function, check.Ref.Address);
  if (info != nullptr) {
    for (const TNamedValue& named : info->Enum) {
      if (named.Name == check.ExpectText) {
        // The comparison is made on scaled values, so the name's raw value is scaled as well: raw
        // 2 with scale 0.5 and offset 10 is expected as 11.
        check.Value = static_cast<double>(named.Value) * info->Scale + info->Offset;
        return;
      }
    }
  }
  throw TFail{line, "expect '" + check.ExpectText +
                        "' is no number, range, mask or name of the register's values"};
}

// Refuses, before anything is sent, a write that the map forbids or the register cannot hold. It
// changes nothing: the check keeps its value as text. The map may have no entry for the register,
// so info can be null.
void CheckWrite(const TCheck& check, const TRegisterMap& map, int line) {
  const TRegisterInfo* info = map.Find(check.Ref.Function, check.Ref.Address);
  if (info != nullptr && !info->Writable) {
    throw TFail{line,
                "register " + RegisterRefText(check.Ref) + " (" + info->Name + ") is read-only"};
  }
  const std::optional<double> value = NumberOfText(check.ValueText);
  if (!value) throw TFail{line, "write value '" + check.ValueText + "' is no number"};
  // Coils end here, without scaling. ReadCheck lets only functions 1 and 3 through, so what
  // follows concerns holding registers.
  if (check.Ref.Function == 1) {
    if (*value != 0 && *value != 1) throw TFail{line, "a coil is written with 0 or 1"};
    return;
  }
  // An unmapped register is judged by the defaults of TRegisterInfo.
  TRegisterInfo plain;
  if (!RawOfScaled(info != nullptr ? *info : plain, *value))
    throw TFail{line, "write value '" + check.ValueText + "' does not fit the register"};
}

// Reads what the section can tell by itself and leaves to ReadProject what needs the map.
// expectLine is set only when there is an expect key; ReadProject uses it to pick the checks for
// ResolveExpect and to name the line in errors.
TCheck ReadCheck(const TSection& section, std::optional<int>& expectLine) {
  const TSectionReader reader(section,
                              {"read", "write", "request", "expect", "exception", "within"});
  TCheck check;
  check.Name = section.Argument;
  if (check.Name.empty()) throw TFail{section.Line, "a check needs a name: [check NAME]"};
  const auto* read = reader.Find("read");
  const auto* write = reader.Find("write");
  const auto* request = reader.Find("request");
  // Each comparison counts as 0 or 1, so the sum is the number of actions given; none is as wrong
  // as two.
  if ((read != nullptr) + (write != nullptr) + (request != nullptr) != 1)
    throw TFail{section.Line, "a check has one of read, write and request"};
  if (read != nullptr) {
    const std::vector<std::string_view> words = Words(read->first);
    const auto range = words.empty() ? std::nullopt : ParseRegisterRange(words[0]);
    // A read names one address and gives its length as a count: "3:100 2" is accepted, "3:100-101"
    // is not.
    if (!range || range->second != range->first.Address || words.size() > 2)
      throw TFail{read->second, "read is FUNCTION:ADDRESS [COUNT]"};
    check.Ref = range->first;
    // The lowest count is 1, which keeps 0 free to mean that no count was given.
    if (words.size() == 2) {
      check.Count = static_cast<std::uint16_t>(
          Integer(words[1], 1, kMostCheckRegisters, read->second, "count"));
    }
  } else if (write != nullptr) {
    const std::vector<std::string_view> words = Words(write->first);
    const auto range = words.size() == 2 ? ParseRegisterRange(words[0]) : std::nullopt;
    if (!range || range->second != range->first.Address)
      throw TFail{write->second, "write is FUNCTION:ADDRESS VALUE"};
    if (range->first.Function != 1 && range->first.Function != 3)
      throw TFail{write->second, "only coils (1) and holding registers (3) are written"};
    check.Action = TCheckAction::caWrite;
    check.Ref = range->first;
    check.ValueText = std::string(words[1]);
  } else {
    check.Action = TCheckAction::caRequest;
    check.Pdu = HexToBytes(KeepHexDigits(request->first));
    if (check.Pdu.empty()) throw TFail{request->second, "request holds no hexadecimal byte"};
  }
  const auto* expect = reader.Find("expect");
  const auto* exception = reader.Find("exception");
  if (expect != nullptr && exception != nullptr)
    throw TFail{exception->second, "a check expects a value or an exception, not both"};
  if (expect != nullptr) {
    // A write is judged by its read back and a request has no register to scale by, so neither
    // takes an expect.
    if (check.Action != TCheckAction::caRead) throw TFail{expect->second, "expect goes with read"};
    ReadExpect(check, expect->first, expect->second);
    expectLine = expect->second;
  }
  if (exception != nullptr) {
    if (check.Action == TCheckAction::caWrite)
      throw TFail{exception->second, "exception goes with read and request"};
    check.Expect = TCheckExpect::ceException;
    check.Exception = static_cast<std::uint8_t>(
        Integer(exception->first, 1, 255, exception->second, "exception"));
  }
  if (const auto* v = reader.Find("within"))
    check.WithinMs = Integer(v->first, 0, INT32_MAX, v->second, "within");
  return check;
}

TProject ReadProject(std::string_view text) {
  // The checks' expectations and writes are looked at once the whole map is known: a register
  // section may stand further down than its check.
  TProject project;
  // Indices rather than pointers, because Checks may move its elements as it grows.
  std::vector<std::pair<std::size_t, int>> expects;  // checks with an expect, and its line
  std::vector<std::pair<std::size_t, int>> writes;
  bool linkSeen = false;
  for (const TSection& section : Sections(text)) {
    if (section.Kind == "link") {
      if (linkSeen) throw TFail{section.Line, "[link] stands twice"};
      linkSeen = true;
      ReadLink(section, project.Link);
    } else if (section.Kind == "tab") {
      project.Tabs.push_back(ReadTab(section));
    } else if (section.Kind == "register") {
      project.Map.Entries.push_back(ReadRegister(section));
    } else if (section.Kind == "check") {
      std::optional<int> expectLine;
      project.Checks.push_back(ReadCheck(section, expectLine));
      // The two lists keep different lines: a bad expectation is reported at its expect key, a bad
      // write at the header of its check.
      if (expectLine) expects.push_back({project.Checks.size() - 1, *expectLine});
      if (project.Checks.back().Action == TCheckAction::caWrite)
        writes.push_back({project.Checks.size() - 1, section.Line});
    } else {
      throw TFail{section.Line,
                  "unknown section [" + section.Kind + "] (link, tab, register, check)"};
    }
  }
  // The map is complete from here on. Expectations come first, so a wrong one is reported ahead of
  // a wrong write higher up in the file.
  for (const auto& [index, line] : expects)
    ResolveExpect(project.Checks[index], project.Map, line);
  for (const auto& [index, line] : writes)
    CheckWrite(project.Checks[index], project.Map, line);
  return project;
}

// The value must hold no line break, as Sections would take the rest for a line of its own, and
// blanks at its ends are lost when it is read back.
void Key(std::string& text, std::string_view key, std::string_view value) {
  text += std::string(key) + " = " + std::string(value) + "\n";
}

}  // namespace

std::optional<std::pair<TRegisterRef, std::uint16_t>> ParseRegisterRange(std::string_view text) {
  const std::string_view trimmed = Trim(text);
  const auto colon = trimmed.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::optional<std::int32_t> function = ReadInt(Trim(trimmed.substr(0, colon)));
  const std::string_view rest = Trim(trimmed.substr(colon + 1));
  // The search starts at 1 so that a leading minus stays with its number: "3:-5" is tried as the
  // address -5 and refused, not split at the sign.
  const auto dash = rest.find('-', 1);
  const std::optional<std::int32_t> first = ReadInt(Trim(rest.substr(0, dash)));
  // A single address is a range of one: "3:100" gives 100 as first and last, "3:100-103" gives 100
  // and 103.
  const std::optional<std::int32_t> last =
      dash == std::string_view::npos ? first : ReadInt(Trim(rest.substr(dash + 1)));
  // Together the tests give 0 <= first <= last <= 65535, so the casts below lose nothing.
  if (!function || *function < 1 || *function > 4 || !first || !last || *first < 0 ||
      *last > 65535 || *last < *first)
    return std::nullopt;
  return std::pair{
      TRegisterRef{static_cast<std::uint8_t>(*function), static_cast<std::uint16_t>(*first)},
      static_cast<std::uint16_t>(*last)};
}

std::string RegisterRefText(TRegisterRef ref) {
  return std::to_string(ref.Function) + ":" + std::to_string(ref.Address);
}

// Only TFail becomes an error result; other exceptions, such as a failed allocation, go on to the
// caller.
TProjectReading ParseProject(std::string_view text) {
  try {
    return ReadProject(text);
  } catch (const TFail& fail) {
    return TProjectError{fail.Line, fail.Text};
  }
}

// Leaves out most settings that equal their defaults. The values tested here must therefore match
// the defaults of the structures: if AddrNotation started as something other than "plain", a tab
// with "plain" would read back changed.
std::string ProjectText(const TProject& project) {
  std::string text = "# Vorbel project\n";
  const TProjectLink& link = project.Link;
  if (link != TProjectLink{}) {
    text += "\n[link]\n";
    // These test whether a setting is present, not its value: device 0 and "crc = no" are written.
    if (link.Address) Key(text, "address", *link.Address);
    if (link.Device) Key(text, "device", std::to_string(*link.Device));
    if (link.Speed) Key(text, "speed", std::to_string(*link.Speed));
    if (link.Parity) Key(text, "parity", *link.Parity);
    if (link.Ascii) Key(text, "ascii", *link.Ascii ? "yes" : "no");
    if (link.Crc) Key(text, "crc", *link.Crc ? "yes" : "no");
    if (link.TimeOut) Key(text, "timeout", std::to_string(*link.TimeOut));
    if (link.Attempts) Key(text, "attempts", std::to_string(*link.Attempts));
  }
  for (const TProjectTab& tab : project.Tabs) {
    text += "\n[tab" + (tab.Name.empty() ? "" : " " + tab.Name) + "]\n";
    Key(text, "function", std::to_string(tab.Function));
    Key(text, "start", std::to_string(tab.Start));
    Key(text, "count", std::to_string(tab.Count));
    Key(text, "period", std::to_string(tab.Period));
    Key(text, "format", tab.Format);
    Key(text, "addr-format", tab.AddrFormat);
    if (tab.AddrNotation != "plain") Key(text, "addr-notation", tab.AddrNotation);
    if (tab.ItemBits) Key(text, "item-bits", "yes");
  }
  for (const TRegisterInfo& info : project.Map.Entries) {
    text += "\n[register " + std::to_string(info.Function) + ":" + std::to_string(info.First);
    if (info.Last != info.First) text += "-" + std::to_string(info.Last);
    text += "]\n";
    if (!info.Name.empty()) Key(text, "name", info.Name);
    if (!info.Unit.empty()) Key(text, "unit", info.Unit);
    if (info.Type != TRegisterType{}) Key(text, "type", RegisterTypeName(info.Type));
    if (info.Scale != 1) Key(text, "scale", NumberText(info.Scale));
    if (info.Offset != 0) Key(text, "offset", NumberText(info.Offset));
    if (!info.Writable) Key(text, "access", "ro");
    if (!info.Enum.empty()) Key(text, "enum", EnumText(info.Enum));
    if (!info.Bits.empty()) Key(text, "bits", BitsText(info.Bits));
  }
  for (const TCheck& check : project.Checks) {
    text += "\n[check " + check.Name + "]\n";
    switch (check.Action) {
      case TCheckAction::caRead:
        // A count of 0 is left out, since the reader accepts no written 0.
        Key(text, "read",
            RegisterRefText(check.Ref) + (check.Count ? " " + std::to_string(check.Count) : ""));
        break;
      case TCheckAction::caWrite:
        Key(text, "write", RegisterRefText(check.Ref) + " " + check.ValueText);
        break;
      case TCheckAction::caRequest:
        Key(text, "request", Trim(HexDump(check.Pdu)));
        break;
    }
    // ceAnswer writes no line, as it is what a check without expect or exception reads as. The
    // others use the text as typed, so an enum name stays a name instead of becoming its number.
    if (check.Expect == TCheckExpect::ceException)
      Key(text, "exception", std::to_string(check.Exception));
    else if (check.Expect != TCheckExpect::ceAnswer)
      Key(text, "expect", check.ExpectText);
    if (check.WithinMs) Key(text, "within", std::to_string(*check.WithinMs));
  }
  return text;
}

}  // namespace vorbel
