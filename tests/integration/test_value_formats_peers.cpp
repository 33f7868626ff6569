// The wide value formats against the registers that independent stacks write: pymodbus's payload
// builder for every kind and order, libmodbus's float setters and getters for float32. Each row
// is shown from the stack's registers, and typed back into the same registers.
#include <gtest/gtest.h>
#include <modbus.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/value_formats.h"
#include "support/temp_folder.h"

namespace vorbel {
namespace {

using TRegs = std::vector<std::uint16_t>;

struct TPeerRow {
  const char* Kind;  // the payload script's kind; the format's name is Kind-order
  std::string Typed;
  std::string Shown;
};

const std::vector<TPeerRow> kRows{
    {"u32", "0", "0"},
    {"u32", "4294967295", "4294967295"},
    {"u32", "305419896", "305419896"},
    {"i32", "-2147483648", "-2147483648"},
    {"i32", "2147483647", "2147483647"},
    {"i32", "-1", "-1"},
    {"hex32", "12345678", "12345678"},
    {"hex32", "FFFFFFFF", "FFFFFFFF"},
    {"u64", "18446744073709551615", "18446744073709551615"},
    {"u64", "1311768467463790320", "1311768467463790320"},
    {"i64", "-9223372036854775808", "-9223372036854775808"},
    {"i64", "9223372036854775807", "9223372036854775807"},
    {"i64", "-2", "-2"},
    {"f32", "3.5", "3.5"},
    {"f32", "0.1", "0.1"},
    {"f32", "-123456.789", "-123456.79"},
    {"f32", "-0.0", "-0"},
    {"f32", "nan", "NaN"},
    {"f32", "inf", "Inf"},
    {"f32", "-inf", "-Inf"},
    {"f32", "3.4028234663852886e38", "3.4028235e+38"},
    {"f32", "-3.4028234663852886e38", "-3.4028235e+38"},
    {"f32", "1.1754943508222875e-38", "1.1754944e-38"},
    {"f32", "1.401298464324817e-45", "1e-45"},
    {"f64", "3.5", "3.5"},
    {"f64", "0.1", "0.1"},
    {"f64", "-0.0", "-0"},
    {"f64", "nan", "NaN"},
    {"f64", "inf", "Inf"},
    {"f64", "-inf", "-Inf"},
    {"f64", "1.7976931348623157e308", "1.7976931348623157e+308"},
    {"f64", "2.2250738585072014e-308", "2.2250738585072014e-308"},
    {"f64", "5e-324", "5e-324"},
    {"f64", "123456789.125", "123456789.125"},
};

// Odd and even lengths; the builder pads an odd one with NUL and writes high bytes first.
const std::vector<std::string> kStrings{"ABC", "Vorbel", "A", "Pump 7 OK"};

constexpr std::array<const char*, 4> kOrders{"abcd", "cdab", "badc", "dcba"};

// One line of the script's output: the registers of each order.
std::array<TRegs, 4> ParseLine(const std::string& line) {
  std::array<TRegs, 4> regs;
  std::istringstream words(line);
  std::string word;
  int order = -1;
  while (words >> word) {
    if (word.size() == 4 && word.find_first_not_of("0123456789ABCDEF") != std::string::npos) {
      ++order;
      continue;
    }
    regs[static_cast<std::size_t>(order)].push_back(
        static_cast<std::uint16_t>(std::stoul(word, nullptr, 16)));
  }
  return regs;
}

// The script's registers for each line "KIND TEXT".
std::vector<std::array<TRegs, 4>> BuilderRegisters(const std::vector<std::string>& lines) {
  const test::TTempFolder folder;
  const std::string input = folder.File("values.txt");
  std::ofstream(input) << [&] {
    std::string all;
    for (const std::string& line : lines)
      all += line + "\n";
    return all;
  }();
  const std::string command =
      std::string("/usr/bin/python3 ") + VORBEL_PAYLOAD_SCRIPT + " < " + input;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::vector<std::array<TRegs, 4>> out;
  std::string line;
  for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    out.push_back(ParseLine(line));
    line.clear();
  }
  EXPECT_EQ(::pclose(pipe), 0);
  return out;
}

TEST(WideFormatsAgainstPymodbus, EveryKindAndOrderShowsAndWritesTheBuildersRegisters) {
  std::vector<std::string> lines;
  for (const TPeerRow& row : kRows)
    lines.push_back(std::string(row.Kind) + " " + row.Typed);
  const std::vector<std::array<TRegs, 4>> built = BuilderRegisters(lines);
  ASSERT_EQ(built.size(), kRows.size());
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    for (std::size_t order = 0; order < kOrders.size(); ++order) {
      const std::string name = std::string(kRows[i].Kind) + "-" + kOrders[order];
      SCOPED_TRACE(name + " " + kRows[i].Typed);
      const std::optional<TWideFormat> format = WideFormatOfName(name);
      ASSERT_TRUE(format);
      const TRegs& registers = built[i][order];
      ASSERT_EQ(registers.size(), RegistersPerValue(format->Kind));
      EXPECT_EQ(FormatWide(registers, *format), kRows[i].Shown);
      const TWideParse typed = ParseWide(kRows[i].Typed, *format);
      ASSERT_TRUE(std::holds_alternative<TRegs>(typed)) << static_cast<int>(std::get<1>(typed));
      EXPECT_EQ(std::get<TRegs>(typed), registers);
      // What the grid shows can be typed back as it stands.
      const TWideParse shown = ParseWide(kRows[i].Shown, *format);
      ASSERT_TRUE(std::holds_alternative<TRegs>(shown)) << static_cast<int>(std::get<1>(shown));
      EXPECT_EQ(std::get<TRegs>(shown), registers);
    }
  }
}

TEST(WideFormatsAgainstPymodbus, StringsOfOddAndEvenLength) {
  std::vector<std::string> lines;
  for (const std::string& text : kStrings)
    lines.push_back("str " + text);
  const std::vector<std::array<TRegs, 4>> built = BuilderRegisters(lines);
  ASSERT_EQ(built.size(), kStrings.size());
  for (std::size_t i = 0; i < kStrings.size(); ++i) {
    SCOPED_TRACE(kStrings[i]);
    const TRegs& registers = built[i][0];
    ASSERT_EQ(registers.size(), (kStrings[i].size() + 1) / 2);
    EXPECT_EQ(FormatWide(registers, {TWideKind::wkStrHi}), kStrings[i]);
    EXPECT_EQ(std::get<TRegs>(ParseWide(kStrings[i], {TWideKind::wkStrHi}, registers.size())),
              registers);
  }
}

using TSetter = void (*)(float, std::uint16_t*);
using TGetter = float (*)(const std::uint16_t*);

struct TLibmodbusOrder {
  const char* Name;
  TSetter Set;
  TGetter Get;
  TByteOrder Named;  // the order of the name, in which the getter reads the wire
  // The order in which the setter puts the bytes on the wire. Before 3.1.7 the setters named the
  // bytes as a little-endian host held them, so that on such a host "abcd" wrote B A D C: the
  // very mix-up of order names that tools are known for, here within one library.
  TByteOrder SetterWire;
};

#if LIBMODBUS_VERSION_CHECK(3, 1, 7) || __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool kNamesAreWireOrder = true;
#else
constexpr bool kNamesAreWireOrder = false;
#endif

TEST(WideFormatsAgainstLibmodbus, FloatsInEachOrder) {
  using O = TByteOrder;
  const std::array<TLibmodbusOrder, 4> pairs{{
      {"abcd", modbus_set_float_abcd, modbus_get_float_abcd, O::boABCD,
       kNamesAreWireOrder ? O::boABCD : O::boBADC},
      {"cdab", modbus_set_float_cdab, modbus_get_float_cdab, O::boCDAB,
       kNamesAreWireOrder ? O::boCDAB : O::boDCBA},
      {"badc", modbus_set_float_badc, modbus_get_float_badc, O::boBADC,
       kNamesAreWireOrder ? O::boBADC : O::boABCD},
      {"dcba", modbus_set_float_dcba, modbus_get_float_dcba, O::boDCBA,
       kNamesAreWireOrder ? O::boDCBA : O::boCDAB},
  }};
  const std::vector<std::pair<float, std::string>> values{
      {3.5F, "3.5"},
      {-0.0F, "-0"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {std::numeric_limits<float>::infinity(), "Inf"},
      {-std::numeric_limits<float>::infinity(), "-Inf"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::lowest(), "-3.4028235e+38"},
      {std::numeric_limits<float>::min(), "1.1754944e-38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {1234.5678F, "1234.5677"},
  };
  for (const TLibmodbusOrder& pair : pairs) {
    const TWideFormat set{TWideKind::wkF32, pair.SetterWire};
    const TWideFormat named{TWideKind::wkF32, pair.Named};
    for (const auto& [value, text] : values) {
      SCOPED_TRACE(std::string("modbus_float_") + pair.Name + " " + text);
      std::array<std::uint16_t, 2> written{};
      pair.Set(value, written.data());
      EXPECT_EQ(FormatWide(written, set), text);
      const TWideParse ours = ParseWide(text, set);
      ASSERT_TRUE(std::holds_alternative<TRegs>(ours));
      EXPECT_EQ(std::get<TRegs>(ours), TRegs(written.begin(), written.end()));
      const TRegs typed = std::get<TRegs>(ParseWide(text, named));
      EXPECT_EQ(std::bit_cast<std::uint32_t>(pair.Get(typed.data())),
                std::bit_cast<std::uint32_t>(value));
    }
  }
}

}  // namespace
}  // namespace vorbel
