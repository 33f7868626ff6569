// Fuzzes the console line: whatever the operator types, the request sent is the bytes of its
// hexadecimal digits read in pairs, a last single digit left out, and the dumps of those bytes
// read back to the same bytes.
#include <cctype>
#include <cstdint>
#include <string>

#include "engine/unit_utils.h"
#include "fuzz_check.h"

namespace {

using namespace vorbel;

bool IsHexDigit(char c) {
  return HexDigitValue(c) >= 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string kept = KeepHexDigits(text);

  // The digits of the text, in order, each unchanged.
  std::string digits;
  for (const char c : text) {
    if (IsHexDigit(c)) digits += c;
  }
  VORBEL_FUZZ_CHECK(kept == digits);
  VORBEL_FUZZ_CHECK(KeepHexDigits(kept) == kept);

  const TBytes request = HexToBytes(kept);
  VORBEL_FUZZ_CHECK(request.size() == kept.size() / 2);
  std::string upper = kept.substr(0, request.size() * 2);
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  VORBEL_FUZZ_CHECK(HexDump(request, THexStyle::Packed) == upper);

  // The log shows the request spaced: one blank after each byte, two after every fourth.
  const std::string spaced = HexDump(request, THexStyle::Spaced);
  VORBEL_FUZZ_CHECK(spaced.size() == request.size() * 3 + request.size() / 4);
  VORBEL_FUZZ_CHECK(HexToBytes(KeepHexDigits(spaced)) == request);
  return 0;
}
