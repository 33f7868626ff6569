// Finding an ASCII packet in the received characters: where it starts and ends, and whether it is
// good: hexadecimal digits in pairs only between ":" and CR LF, and a matching LRC unless the
// check is off.
#include "links/ascii_answer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/unit_utils.h"

namespace vorbel {
namespace {

struct TRow {
  const char* Name;
  std::string Received;
  bool NoCheck;
  std::optional<TAsciiPacket> Found;
};

TBytes Decoded(const std::string& hex) {
  return HexToBytes(KeepHexDigits(hex));
}

TEST(AsciiAnswer, TakesOnlyHexadecimalDigitPairsWithTheirLrc) {
  const TBytes good = Decoded("01 03 02 00 01 F9");
  const std::vector<TRow> rows{
      {"good", ":0103020001F9\r\n", false, TAsciiPacket{0, 15, good, true}},
      {"lower-case digits", ":0103020001f9\r\n", false, TAsciiPacket{0, 15, good, true}},
      {"noise before", "\x11zz:0103020001F9\r\n", false, TAsciiPacket{3, 18, good, true}},
      {"bytes behind stay", ":0103020001F9\r\n:01", false, TAsciiPacket{0, 15, good, true}},
      {"wrong LRC", ":0103020001F8\r\n", false,
       TAsciiPacket{0, 15, Decoded("01 03 02 00 01 F8"), false}},
      {"wrong LRC without the check", ":0103020001F8\r\n", true,
       TAsciiPacket{0, 15, Decoded("01 03 02 00 01 F8"), true}},
      // 01 03 04 00 01 00 02 F5 with one bit of the pair 00 flipped, "0" to a blank: skipped, the
      // pair would take its byte away, the LRC would still match and the values be shifted.
      {"a flipped bit turns a digit into a blank", ":010304 0010002F5\r\n", false,
       TAsciiPacket{0, 19, Decoded("01 03 04 01 00 02 F5"), false}},
      {"not a digit, without the check", ":0103020001F9x\r\n", true,
       TAsciiPacket{0, 16, good, false}},
      {"an odd number of digits", ":0103020001F9A\r\n", false, TAsciiPacket{0, 16, good, false}},
      {"nothing between", ":\r\n", false, TAsciiPacket{0, 3, {}, false}},
      {"nothing between, without the check", ":\r\n", true, TAsciiPacket{0, 3, {}, false}},
      {"a lone LF is no line end", ":0103020001F9\n\r", false, TAsciiPacket{0, 0, {}, false}},
      {"line end not yet in", ":0103020001F9\r", false, TAsciiPacket{0, 0, {}, false}},
      {"a new colon starts afresh", ":0103:0103020001F9\r\n", false,
       TAsciiPacket{5, 20, good, true}},
      {"a new colon, line end not yet in", ":0103:01", false, TAsciiPacket{5, 0, {}, false}},
      {"a line end before the colon is noise", "\r\n:0103020001F9\r\n", false,
       TAsciiPacket{2, 17, good, true}},
      {"no colon", "0103020001F9\r\n", false, std::nullopt},
      {"nothing", "", false, std::nullopt},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const TBytes buffer(row.Received.begin(), row.Received.end());
    EXPECT_EQ(FindAsciiPacket(buffer, row.NoCheck), row.Found);
  }
}

}  // namespace
}  // namespace vorbel
