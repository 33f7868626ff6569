// The register write dialog TSetRegForm as the program sees it, and the write requests it
// builds: one register written with 05h, 06h, 0Fh or 10h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/unit_types.h"
#include "engine/value_formats.h"
#include "engine/write_pdus.h"

namespace vorbel {

// What the operator left in the dialog when it closed.
struct TSetRegResult {
  bool Ok = false;  // closed with OK, not with Cancel or the close box
  std::string ValueText;
  TNumBase Base = TNumBase::nbHex;  // ValueEdit's base at closing (DigSysMenu may switch it)
  int FuncIndex = 1;                // FuncList: 05h, 06h, 0Fh, 10h
};

// Why a value text cannot be written, as the message that OK shows, or nothing when it can.
using TValueCheck =
    std::function<std::optional<std::string>(const std::string& text, TNumBase base)>;

// The dialog lives for the whole run, so FuncList keeps the function chosen last.
class ISetRegForm {
 public:
  virtual ~ISetRegForm() = default;
  // The check that OK makes before it closes the dialog, for the openings that follow; a dialog
  // that makes none leaves it to the caller.
  virtual void SetValueCheck(TValueCheck /*check*/) {}
  // Sets AddrLabel's caption, ValueEdit's text and base, and shows the dialog modally.
  virtual TSetRegResult Execute(const std::string& addrCaption, const std::string& valueText,
                                TNumBase base) = 0;
};

// The protocol data unit writing value to the register at address with the FuncList item:
// 05h and 06h with address and value; 0Fh and 10h with quantity 1, byte count 2 and the value.
// Nothing for an index outside the list.
std::optional<TBytes> WriteRequest(int funcIndex, std::uint16_t address, std::uint16_t value);

// A written value is one 16-bit word: unsigned, or signed as the format vfInt shows it (-2 is
// FFFEh). A coil takes any word as well, since 05h and 0Fh send the value as entered.
inline constexpr std::int32_t kLeastWriteValue = -32768;
inline constexpr std::int32_t kGreatestWriteValue = 65535;

// The value text read in the dialog's base as the word to send ("-1" in decimal is FFFFh);
// nothing when it does not read or lies beyond 16 bits.
std::optional<std::uint16_t> ReadWriteValue(const std::string& text, TNumBase base);

// The text reads in the base, but as no 16-bit value ("65536", "-32769" in decimal, "10000" in
// hexadecimal): OK then says so (msg::ValueBeyond16Bits) and sends nothing, rather than sending
// the low 16 bits. Hexadecimal and binary texts are 32-bit patterns, so "FFFFFFFE" is -2 and fits,
// which is what DigSysMenu makes of "-2".
bool IsBeyond16Bits(const std::string& text, TNumBase base);

// The check of the designed formats: msg::ValueBeyond16Bits for a value beyond 16 bits.
std::optional<std::string> Refuse16BitValue(const std::string& text, TNumBase base);

// The check of coils typed as 0 and 1, the first coil first: at least one, at most one 0Fh
// request's kMaxWriteCoils; msg::ValueNotOfFormat otherwise.
std::optional<std::string> RefuseCoilStates(const std::string& text);

// The check of a value over registers, typed as ParseWide reads it (the number base does not
// matter): the messages ValueBeyondFormat, ValueNotOfFormat and StringTooLong.
std::optional<std::string> RefuseWideValue(const std::string& text, TWideFormat format,
                                           std::size_t stringRegisters);

}  // namespace vorbel
