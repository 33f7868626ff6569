// The register map of a project: per register or range of one table a name, unit, scale and
// offset (value = raw × scale + offset), the type the registers hold, named values, named bit
// fields and whether it may be written. The grid, the write dialog, the checks, the snapshot
// diff and the register log look names and scaled values up here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/value_formats.h"

namespace vorbel {

// A register address in a table, the table named by its read function (1 coils, 2 discrete
// inputs, 3 holding registers, 4 input registers).
struct TRegisterRef {
  std::uint8_t Function = 3;
  std::uint16_t Address = 0;
  friend bool operator==(const TRegisterRef&, const TRegisterRef&) = default;
  friend auto operator<=>(const TRegisterRef&, const TRegisterRef&) = default;
};

// What the registers of an entry hold: one unsigned or signed 16-bit word (Wide.Kind wkNone),
// or a value over registers in its byte order.
struct TRegisterType {
  TWideFormat Wide;
  bool Signed = false;  // for one 16-bit word only
  friend bool operator==(const TRegisterType&, const TRegisterType&) = default;
};

// "u16", "i16", or the command line's name of a wide format ("f32-cdab", "bcd").
std::string RegisterTypeName(TRegisterType type);
std::optional<TRegisterType> RegisterTypeOfName(std::string_view name);
// Registers per value: 1 for u16, i16 and bcd; 2 or 4 for the wide numbers; a string is the
// entry's whole range.
std::size_t RegistersOf(TRegisterType type, std::size_t rangeRegisters);

struct TNamedValue {
  std::int64_t Value = 0;
  std::string Name;
  friend bool operator==(const TNamedValue&, const TNamedValue&) = default;
};

// Bits Low to High (0 to 15, Low <= High) of the raw 16-bit word.
struct TBitField {
  std::uint8_t Low = 0;
  std::uint8_t High = 0;
  std::string Name;
  friend bool operator==(const TBitField&, const TBitField&) = default;
};

struct TRegisterInfo {
  std::uint8_t Function = 3;
  std::uint16_t First = 0;
  std::uint16_t Last = 0;  // inclusive; First for a single register
  std::string Name;
  std::string Unit;
  TRegisterType Type;
  double Scale = 1.0;
  double Offset = 0.0;
  bool Writable = true;
  std::vector<TNamedValue> Enum;
  std::vector<TBitField> Bits;
  friend bool operator==(const TRegisterInfo&, const TRegisterInfo&) = default;

  // The first register of the value that holds the address (an entry of f32 from 100 holds
  // values at 100, 102, ...).
  std::uint16_t ValueHead(std::uint16_t address) const;
  std::size_t RegistersPerValue() const;
};

// "0=Off; 1=On" and "0=Run; 1=Alarm; 4-7=Mode": the texts of the project file and the CSV.
std::string EnumText(const std::vector<TNamedValue>& values);
std::optional<std::vector<TNamedValue>> EnumOfText(std::string_view text);
std::string BitsText(const std::vector<TBitField>& bits);
std::optional<std::vector<TBitField>> BitsOfText(std::string_view text);

// A number as the project file writes it: the shortest text that reads back as the same value.
std::string NumberText(double value);
std::optional<double> NumberOfText(std::string_view text);

class TRegisterMap {
 public:
  std::vector<TRegisterInfo> Entries;  // in file order
  friend bool operator==(const TRegisterMap&, const TRegisterMap&) = default;

  // The entry that covers the address, the first in file order; nothing when none does.
  const TRegisterInfo* Find(std::uint8_t function, std::uint16_t address) const;
  // The entry's name and unit, or "" (the CSV log's and trends' columns).
  std::string NameOf(std::uint8_t function, std::uint16_t address) const;
  std::string UnitOf(std::uint8_t function, std::uint16_t address) const;
};

// The raw number of the value's registers (RegistersPerValue of them, in wire order) as the
// type reads it; nothing for a string, a float that is not finite or a BCD digit above 9.
std::optional<double> RawNumber(const TRegisterType& type, std::span<const std::uint16_t> regs);
// raw × scale + offset.
std::optional<double> ScaledValue(const TRegisterInfo& info, std::span<const std::uint16_t> regs);
// What the grid and the diff show: the named value when the raw number has a name, else the
// scaled number and the unit ("23.5 °C"), a string as it is.
std::string ValueText(const TRegisterInfo& info, std::span<const std::uint16_t> regs);
// The registers that hold the scaled value: (value - offset) / scale, rounded for the integer
// types; nothing when the type cannot hold it.
std::optional<std::vector<std::uint16_t>> RawOfScaled(const TRegisterInfo& info, double value);

}  // namespace vorbel
