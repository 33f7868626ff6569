// The project file: the link settings, the register tabs, the register map and the checks of
// one device in a line-oriented text that diffs well. UTF-8, LF line ends (CR LF read too),
// "#" or ";" starts a comment line, blank lines are free:
//
//   [link]                       address, device, speed, parity, ascii, crc, timeout, attempts
//   [tab NAME]                   function, start, count, period, format, addr-format,
//                                addr-notation (plain|dec1|ref), item-bits (yes|no)
//   [register F:A] [register F:A-B]
//                                name, unit, type, scale, offset, access (rw|ro), enum, bits
//   [check NAME]                 one action: read = F:A [COUNT] | write = F:A VALUE |
//                                request = HEX; and what to expect: expect = V | LO..HI |
//                                mask M V | a name of the register's enum; exception = CODE;
//                                within = MS
//
// Every key stands once in its section; an unknown section or key, a missing value or one that
// does not read is an error with its line number, so a typing error never passes in silence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/unit_types.h"
#include "project/register_map.h"

namespace vorbel {

// What the project says of the link; a setting left out keeps the tool's own (or the command
// line's) value.
struct TProjectLink {
  std::optional<std::string> Address;  // as typed into the address field
  std::optional<std::uint8_t> Device;
  std::optional<std::int32_t> Speed;  // bit/s
  std::optional<std::string> Parity;  // none|odd|even|mark|space
  std::optional<bool> Ascii;
  std::optional<bool> Crc;
  std::optional<std::int32_t> TimeOut;   // ms
  std::optional<std::int32_t> Attempts;  // 1 to 10
  friend bool operator==(const TProjectLink&, const TProjectLink&) = default;
};

struct TProjectTab {
  std::string Name;
  std::uint8_t Function = 3;
  std::uint16_t Start = 0;
  std::uint16_t Count = 10;
  std::int32_t Period = 1000;
  std::string Format = "word";         // bin|word|int|hex, or a wide format's name
  std::string AddrFormat = "hex";      // bin|dec|hex
  std::string AddrNotation = "plain";  // plain|dec1|ref
  bool ItemBits = false;               // coils and inputs one item per cell
  friend bool operator==(const TProjectTab&, const TProjectTab&) = default;
};

enum class TCheckAction : std::uint8_t {
  caRead,     // read the register (or Count registers) and compare
  caWrite,    // write the value, read it back, expect what was written
  caRequest,  // send the protocol data unit as it is
};

enum class TCheckExpect : std::uint8_t {
  ceAnswer,     // any proper answer (a write: the value read back)
  ceEquals,     // the register's scaled value equals Value
  ceRange,      // Low <= scaled value <= High
  ceMask,       // raw & Mask == MaskValue
  ceException,  // an exception reply with the code
};

struct TCheck {
  std::string Name;
  TCheckAction Action = TCheckAction::caRead;
  TRegisterRef Ref;         // read and write
  std::uint16_t Count = 0;  // read: registers; 0 takes the map's type (1 when unmapped)
  std::string ValueText;    // write: the scaled value as written in the file
  TBytes Pdu;               // request: function code and data
  TCheckExpect Expect = TCheckExpect::ceAnswer;
  std::string ExpectText;  // as written in the file, for the report
  double Value = 0, Low = 0, High = 0;
  std::uint16_t Mask = 0, MaskValue = 0;
  std::uint8_t Exception = 0;
  std::optional<std::int32_t> WithinMs;
  friend bool operator==(const TCheck&, const TCheck&) = default;
};

struct TProject {
  TProjectLink Link;
  std::vector<TProjectTab> Tabs;
  TRegisterMap Map;
  std::vector<TCheck> Checks;
  friend bool operator==(const TProject&, const TProject&) = default;
};

struct TProjectError {
  int Line = 0;  // counted from 1; 0 for the file as a whole
  std::string Text;
};

using TProjectReading = std::variant<TProject, TProjectError>;

TProjectReading ParseProject(std::string_view text);
// The text that ParseProject reads back as the same project.
std::string ProjectText(const TProject& project);

// "3:100", "3:0x64", "3:100-103" (the range's last address, or the first's again).
std::optional<std::pair<TRegisterRef, std::uint16_t>> ParseRegisterRange(std::string_view text);
std::string RegisterRefText(TRegisterRef ref);

}  // namespace vorbel
