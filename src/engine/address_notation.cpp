/*
 * Formats a zero-based address in the chosen notation and converts notations to their names and
 * back. AddrNotationOfName compares against AddrNotationName, so each name is spelled once, but a
 * new notation must also join its list to be found.
 */
#include "engine/address_notation.h"

#include "engine/unit_numbers.h"

namespace vorbel {

namespace {

constexpr std::uint32_t kLongestShortReference = 9999;

std::optional<char> TableDigit(std::uint8_t function) {
  switch (function) {
    case 1:
      return '0';
    case 2:
      return '1';
    case 3:
      return '4';
    case 4:
      return '3';
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string FormatAddress(std::uint16_t address, TNumBase base, TAddrNotation notation,
                          std::uint8_t function) {
  // Widened first, so that address FFFFh gives 65536 and does not wrap to 0.
  const std::uint32_t oneBased = std::uint32_t{address} + 1;
  switch (notation) {
    case TAddrNotation::anPlain:
      return FormatWord(address, base);
    case TAddrNotation::anReference:
      if (const std::optional<char> digit = TableDigit(function)) {
        std::string number = std::to_string(oneBased);
        // Address 0 becomes "0001" behind its table digit, and address 9999 becomes "10000" with
        // width 5. The largest number, 65536, has five digits, so the subtraction below cannot go
        // under zero.
        const std::size_t width = oneBased > kLongestShortReference ? 5 : 4;
        return *digit + std::string(width - number.size(), '0') + number;
      }
      break;
    case TAddrNotation::anOneBased:
      break;
  }
  return std::to_string(oneBased);
}

std::string AddrNotationName(TAddrNotation notation) {
  switch (notation) {
    case TAddrNotation::anOneBased:
      return "dec1";
    case TAddrNotation::anReference:
      return "ref";
    case TAddrNotation::anPlain:
      break;
  }
  return "plain";
}

std::optional<TAddrNotation> AddrNotationOfName(std::string_view name) {
  for (const TAddrNotation notation :
       {TAddrNotation::anPlain, TAddrNotation::anOneBased, TAddrNotation::anReference}) {
    if (AddrNotationName(notation) == name) return notation;
  }
  return std::nullopt;
}

}  // namespace vorbel
