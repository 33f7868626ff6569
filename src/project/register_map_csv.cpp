/*
 * Reads a register map from CSV text and writes one back. ParseMapCsv hands the text to ReadMap,
 * which picks the separator from the header, notes where each known column stands and then takes
 * one record after another, turning each into an entry. Errors travel as a thrown TFail with the
 * line of their record, and ParseMapCsv turns that into the error result, so the first bad row
 * ends the reading and no partial map comes out. MapCsvText goes the other way with the same
 * column names and the same reference notation.
 */
#include "project/register_map_csv.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "engine/address_notation.h"
#include "project/project_text.h"

namespace vorbel {
namespace {

// The table digit of the reference notation by read function 1 to 4.
constexpr std::array<char, 4> kTableDigits{'0', '1', '4', '3'};

// Thrown by Record and ReadMap and caught in ParseMapCsv; code that calls either of them from
// elsewhere has to catch it too.
struct TFail {
  int Line;
  std::string Text;
};

// The fields of one record, which may run over several lines inside quotes; text is moved on
// past it and line counts the lines it took.
std::vector<std::string> Record(std::string_view& text, char separator, int& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  const int first = line;
  std::size_t at = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (quoted) {
      // A doubled quote stands for one quote character and is tested before the closing quote; the
      // extra step skips its second half.
      if (c == '"' && at + 1 < text.size() && text[at + 1] == '"') {
        fields.back() += '"';
        ++at;
      } else if (c == '"') {
        quoted = false;
      } else {
        if (c == '\n') ++line;
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == separator) {
      fields.emplace_back();
    } else if (c == '\n') {
      // A line feed ends the record only outside quotes. A carriage return out there is dropped,
      // so both kinds of line end read alike.
      break;
    } else if (c != '\r') {
      fields.back() += c;
    }
  }
  // Reports the line where the record began, since by now line has run on to the end of the text.
  if (quoted) throw TFail{first, "a quoted field is not closed"};
  // The record may end with the text instead of a line feed, and then at + 1 would lie past the
  // end. On text that is not empty at least one character goes, which lets the caller's loop
  // finish.
  text.remove_prefix(std::min(at + 1, text.size()));
  ++line;
  return fields;
}

std::string Field(std::string_view text, char separator) {
  // The carriage return is among the characters that call for quotes because Record drops it
  // outside them.
  if (text.find_first_of(std::string{'"', '\n', '\r', separator}) == std::string_view::npos)
    return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// The position in this list is the column number that ReadMap passes to get and number, so a
// change of order has to be made in those calls too.
const std::array<std::string_view, 9> kColumns{"address", "name",   "type", "unit", "scale",
                                               "offset",  "access", "enum", "bits"};

TRegisterMap ReadMap(std::string_view text) {
  // The separator must be known before the header can be split, so it is judged from the raw first
  // line: "address;name" gives ';', while a header with both characters gives ','.
  const std::string_view headerLine = text.substr(0, text.find('\n'));
  const char separator = headerLine.find(',') == std::string_view::npos &&
                                 headerLine.find(';') != std::string_view::npos
                             ? ';'
                             : ',';
  int line = 1;
  const std::vector<std::string> header = Record(text, separator, line);
  // Maps each known column to its field's position in the rows. Unknown headers are ignored, a
  // column that is absent stays empty, and of two with the same name the later counts.
  std::array<std::optional<std::size_t>, kColumns.size()> at{};
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string name = Lower(Trim(header[i]));
    const auto column = std::find(kColumns.begin(), kColumns.end(), name);
    if (column != kColumns.end()) at[static_cast<std::size_t>(column - kColumns.begin())] = i;
  }
  if (!at[0]) throw TFail{1, "the header row has no address column"};
  TRegisterMap map;
  while (!text.empty()) {
    // Taken before Record moves line on, so an error names the row's first line even when a quoted
    // field spans several.
    const int rowLine = line;
    const std::vector<std::string> fields = Record(text, separator, line);
    // An absent column and a row that is too short both read as "", which the steps below take as
    // the default where there is one.
    const auto get = [&](std::size_t column) -> std::string {
      if (!at[column] || *at[column] >= fields.size()) return {};
      return std::string(Trim(fields[*at[column]]));
    };
    if (std::all_of(fields.begin(), fields.end(),
                    [](const std::string& f) { return Trim(f).empty(); }))
      continue;
    const std::string address = get(0);
    const auto dash = address.find('-');
    const std::optional<TRegisterRef> first = ParseReference(address.substr(0, dash));
    const std::optional<TRegisterRef> last =
        dash == std::string::npos ? first : ParseReference(address.substr(dash + 1));
    // Both ends must be in the same table and in ascending order: "40001-40004" gives function 3
    // with addresses 0 to 3, while "40001-30004" is refused.
    if (!first || !last || last->Function != first->Function || last->Address < first->Address)
      throw TFail{rowLine,
                  "address '" + address + "' is no reference such as 40001 or 40001-40004"};
    TRegisterInfo info;
    info.Function = first->Function;
    info.First = first->Address;
    info.Last = last->Address;
    info.Name = get(1);
    const std::optional<TRegisterType> type = RegisterTypeOfName(get(2));
    if (!type) throw TFail{rowLine, "unknown type '" + get(2) + "'"};
    info.Type = *type;
    info.Unit = get(3);
    const auto number = [&](std::size_t column, double fallback) {
      const std::string value = get(column);
      if (value.empty()) return fallback;
      const std::optional<double> read = NumberOfText(value);
      if (!read)
        throw TFail{rowLine, std::string(kColumns[column]) + " '" + value + "' is no number"};
      return *read;
    };
    info.Scale = number(4, 1.0);
    info.Offset = number(5, 0.0);
    if (info.Scale == 0) throw TFail{rowLine, "scale must not be 0"};
    const std::string access = Lower(get(6));
    if (!access.empty() && access != "rw" && access != "ro" && access != "r" && access != "r/w")
      throw TFail{rowLine, "access '" + get(6) + "' is not rw or ro"};
    // Discrete inputs and input registers cannot be written whatever the table says.
    info.Writable = access != "ro" && access != "r" && info.Function != 2 && info.Function != 4;
    // An empty field gives an empty list here, so only malformed text fails.
    const auto values = EnumOfText(get(7));
    const auto bits = BitsOfText(get(8));
    if (!values) throw TFail{rowLine, "enum is not VALUE=NAME; VALUE=NAME..."};
    if (!bits) throw TFail{rowLine, "bits are not BIT=NAME; LOW-HIGH=NAME..."};
    info.Enum = *values;
    info.Bits = *bits;
    // The range must divide evenly into values: an f32 over three registers leaves 3 % 2 = 1 and
    // is refused, and so is one given by a single address. A string fits in any range, as its
    // value is the range itself.
    const std::size_t registers = std::size_t{info.Last} - info.First + 1;
    if (registers % info.RegistersPerValue() != 0)
      throw TFail{rowLine, "the range holds no whole number of " + get(2) + " values"};
    map.Entries.push_back(std::move(info));
  }
  return map;
}

}  // namespace

std::string ReferenceText(std::uint8_t function, std::uint16_t address) {
  if (function < 1 || function > 4) return {};
  return FormatAddress(address, TNumBase::nbDec, TAddrNotation::anReference, function);
}

// The first digit picks the table and the rest counts from 1: for "40101" the digit '4' stands at
// index 2, giving function 3, and 101 gives address 100.
std::optional<TRegisterRef> ParseReference(std::string_view text) {
  const std::string_view trimmed = Trim(text);
  // With at most six characters, all of them digits, the conversion to a number below can neither
  // throw nor overflow.
  if (trimmed.size() < 5 || trimmed.size() > 6 ||
      !std::all_of(trimmed.begin(), trimmed.end(),
                   [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
    return std::nullopt;
  const auto table = std::find(kTableDigits.begin(), kTableDigits.end(), trimmed[0]);
  if (table == kTableDigits.end()) return std::nullopt;
  const long number = std::stol(std::string(trimmed.substr(1)));
  // Number 0 names no register, and 65536 is the last one, at address 65535.
  if (number < 1 || number > 65536) return std::nullopt;
  return TRegisterRef{static_cast<std::uint8_t>(table - kTableDigits.begin() + 1),
                      static_cast<std::uint16_t>(number - 1)};
}

TMapReading ParseMapCsv(std::string_view text) {
  try {
    return ReadMap(text);
  } catch (const TFail& fail) {
    return TProjectError{fail.Line, fail.Text};
  }
}

std::string MapCsvText(const TRegisterMap& map) {
  std::string text = "address,name,type,unit,scale,offset,access,enum,bits\n";
  for (const TRegisterInfo& info : map.Entries) {
    std::string address = ReferenceText(info.Function, info.First);
    if (info.Last != info.First) address += "-" + ReferenceText(info.Function, info.Last);
    // The fields must stand in the order of the header text above.
    const std::array<std::string, 9> fields{address,
                                            info.Name,
                                            RegisterTypeName(info.Type),
                                            info.Unit,
                                            NumberText(info.Scale),
                                            NumberText(info.Offset),
                                            info.Writable ? "rw" : "ro",
                                            EnumText(info.Enum),
                                            BitsText(info.Bits)};
    for (std::size_t i = 0; i < fields.size(); ++i)
      text += (i == 0 ? "" : ",") + Field(fields[i], ',');
    text += "\n";
  }
  return text;
}

}  // namespace vorbel
