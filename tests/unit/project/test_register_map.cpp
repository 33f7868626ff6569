/*
 * Checks the register map from three sides: converting between raw registers and scaled values,
 * looking up entries for an address and its note, and carrying a map through CSV. Info builds
 * single entries for the conversion tables, while the note and export tests take their maps from a
 * parsed project text. CSV uses reference numbers such as 40001, whereas the map keeps a function
 * and an address counted from zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "project/project_file.h"
#include "project/register_map.h"
#include "project/register_map_csv.h"
#include "project/register_note.h"

namespace vorbel {
namespace {

// Makes an entry just long enough for one value: u16 ends at register 0, u32-cdab at register 1.
// The type name must be a known one, because the lookup's result is used unchecked.
TRegisterInfo Info(const char* type, double scale = 1, double offset = 0) {
  TRegisterInfo info;
  info.Type = *RegisterTypeOfName(type);
  info.Scale = scale;
  info.Offset = offset;
  info.Last = static_cast<std::uint16_t>(info.RegistersPerValue() - 1);
  return info;
}

TEST(RegisterMap, ScalesRawValuesOfEachType) {
  struct TRow {
    const char* Name;
    TRegisterInfo Info;
    std::vector<std::uint16_t> Regs;
    const char* Text;
  };
  TRegisterInfo withUnit = Info("i16", 0.1, -40);
  withUnit.Unit = "°C";
  TRegisterInfo named = Info("u16");
  named.Enum = {{0, "Off"}, {1, "On"}};
  // The shown number is raw × scale + offset: 0xFFF6 is -10 as i16, and -10 × 0.1 - 40 gives -41.
  // In cdab order the low word comes first, so {1, 2} is 2 × 65536 + 1 = 131073. The float
  // 0x3FC00000 is 1.5, doubled to 3. An F is no decimal digit, hence the invalid BCD.
  const TRow rows[] = {
      {"unsigned word", Info("u16"), {0xFFFF}, "65535"},
      {"signed word, scale, offset, unit", withUnit, {0xFFF6}, "-41 °C"},
      {"named value", named, {1}, "On"},
      {"unnamed value of an enum", named, {2}, "2"},
      {"u32 with the words swapped", Info("u32-cdab"), {0x0001, 0x0002}, "131073"},
      {"i32 big-endian", Info("i32-abcd"), {0xFFFF, 0xFFFE}, "-2"},
      {"f32 scaled", Info("f32-abcd", 2), {0x3FC0, 0x0000}, "3"},
      {"bcd", Info("bcd"), {0x1234}, "1234"},
      {"invalid bcd", Info("bcd"), {0x12F4}, "invalid"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(ValueText(row.Info, row.Regs), row.Text);
  }
}

TEST(RegisterMap, WritesTheRawOfAScaledValueOrRefusesIt) {
  struct TRow {
    const char* Name;
    TRegisterInfo Info;
    double Value;
    std::optional<std::vector<std::uint16_t>> Raw;
  };
  // The way back is (value - offset) / scale, rounded: 23.46 / 0.1 = 234.6 becomes 235, and -50 +
  // 40 = -10 is stored as 0xFFF6. A result outside the type's range gives nullopt rather than a
  // wrapped number. 65538 is 0x00010002, written low word first.
  const TRow rows[] = {
      {"scaled and rounded", Info("u16", 0.1), 23.46, std::vector<std::uint16_t>{235}},
      {"offset", Info("i16", 1, -40), -50, std::vector<std::uint16_t>{0xFFF6}},
      {"beyond u16", Info("u16"), 65536, std::nullopt},
      {"negative for u16", Info("u16"), -1, std::nullopt},
      {"beyond i16", Info("i16"), 32768, std::nullopt},
      {"u32 word swap", Info("u32-cdab"), 65538, std::vector<std::uint16_t>{0x0002, 0x0001}},
      {"f32", Info("f32-abcd"), 1.5, std::vector<std::uint16_t>{0x3FC0, 0x0000}},
      {"hex32", Info("hex32-abcd"), 0x12345678, std::vector<std::uint16_t>{0x1234, 0x5678}},
      {"string", Info("str-hi"), 1, std::nullopt},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(RawOfScaled(row.Info, row.Value), row.Raw);
  }
}

TEST(RegisterMap, FindsTheEntryOfAnAddressAndTheHeadOfItsValue) {
  TRegisterMap map;
  TRegisterInfo energy = Info("f32-abcd");
  energy.First = 200;
  energy.Last = 205;
  energy.Name = "Energy";
  map.Entries.push_back(energy);
  EXPECT_EQ(map.NameOf(3, 203), "Energy");
  // Values of two registers begin at 200, 202 and 204, so register 203 is the second half of the
  // one at 202.
  EXPECT_EQ(map.Find(3, 203)->ValueHead(203), 202);
  // The function is part of the key: the same address in another table is not found, and a miss
  // gives a null entry or an empty text.
  EXPECT_EQ(map.Find(4, 203), nullptr);
  EXPECT_EQ(map.Find(3, 206), nullptr);
  EXPECT_EQ(map.UnitOf(3, 199), "");
}

TEST(RegisterNote, TellsNameScaledValueAndBitFieldsOfAMappedRegister) {
  const TRegisterMap map = std::get<TProject>(ParseProject(R"(
[register 3:10]
name = Status
bits = 0=Run; 4-7=Mode
access = ro
[register 3:12-13]
name = Flow
unit = l/h
type = f32-abcd
scale = 2
)"))
                               .Map;
  // The last argument of RegisterNote is an index into this list, not an address; index 3 is
  // register 13. The value 0x0031 is 49, with bit 0 set and 3 in bits 4 to 7.
  const TRegArray values{{10, 0x0031}, {11, 7}, {12, 0x3FC0}, {13, 0}};
  EXPECT_EQ(RegisterNote(map, 3, values, 0), "Status: 49 (read-only)\nRun (0): 1\nMode (4-7): 3");
  // Register 11 has a value but no entry in the map, so there is nothing to tell.
  EXPECT_EQ(RegisterNote(map, 3, values, 1), "");
  EXPECT_EQ(RegisterNote(map, 3, values, 3), "Flow: 3 l/h");          // told at each register
  EXPECT_EQ(RegisterNote(map, 3, TRegArray{{13, 0}}, 0), "Flow: ?");  // its head is not there
  EXPECT_EQ(RegisterNote(map, 4, values, 0), "");
}

TEST(RegisterMapCsv, ExportedAndImportedAgainIsEqual) {
  const TProjectReading reading = ParseProject(R"(
[register 3:0]
name = Temperature, outside
unit = °C
scale = 0.1
offset = -40
type = i16
enum = 32767=Open; -32768="Short"
bits = 0=Run; 4-7=Mode
[register 3:9999-10000]
name = Energy
type = u32-cdab
access = ro
[register 1:5]
name = Relay
[register 4:65534-65535]
name = Last
[register 2:0-15]
name = Inputs
)");
  // std::get throws if the project text did not parse, which fails the test here.
  const TRegisterMap& map = std::get<TProject>(reading).Map;
  const std::string csv = MapCsvText(map);
  const TMapReading again = ParseMapCsv(csv);
  ASSERT_TRUE(std::holds_alternative<TRegisterMap>(again)) << std::get<TProjectError>(again).Text;
  EXPECT_EQ(std::get<TRegisterMap>(again), map);
  // Reference numbers count from one, so address 9999 of function 3 is number 10000 behind the
  // table digit 4, giving 410000.
  EXPECT_NE(csv.find("410000-410001"), std::string::npos);  // six digits above 9999
  EXPECT_NE(csv.find("\"Temperature, outside\""), std::string::npos);
}

TEST(RegisterMapCsv, ReadsAMakersTableWithItsOwnColumnsAndSeparator) {
  // Columns are found by their header names in whatever order they come; the unknown Comment
  // column and the blank line do no harm. Doubled quotes inside a quoted field stand for one.
  const TMapReading reading = ParseMapCsv(
      "Unit;Address;Name;Scale;Type;Comment\r\n"
      "V;40001;Voltage L1;0.1;u16;phase one\r\n"
      "\r\n"
      "kWh;30011-30012;\"Energy \"\"total\"\"\";;u32-abcd;\r\n");
  ASSERT_TRUE(std::holds_alternative<TRegisterMap>(reading))
      << std::get<TProjectError>(reading).Text;
  const TRegisterMap& map = std::get<TRegisterMap>(reading);
  ASSERT_EQ(map.Entries.size(), 2U);
  // The first digit selects the table and the rest is the address plus one: 40001 is function 3,
  // address 0, and 30011 is function 4, address 10.
  EXPECT_EQ(map.Entries[0].Function, 3);
  EXPECT_EQ(map.Entries[0].First, 0);
  EXPECT_DOUBLE_EQ(map.Entries[0].Scale, 0.1);
  EXPECT_TRUE(map.Entries[0].Writable);
  EXPECT_EQ(map.Entries[1].Function, 4);
  EXPECT_EQ(map.Entries[1].First, 10);
  EXPECT_EQ(map.Entries[1].Last, 11);
  EXPECT_EQ(map.Entries[1].Name, "Energy \"total\"");
  EXPECT_FALSE(map.Entries[1].Writable);  // input registers are never written
}

TEST(RegisterMapCsv, NamesTheLineOfABadRow) {
  struct TRow {
    const char* Name;
    const char* Text;
    int Line;
  };
  const TRow rows[] = {
      {"no address column", "name,unit\nA,V\n", 1},
      {"address of no table", "address,name\n40001,A\n50001,B\n", 3},
      {"range over two tables", "address,name\n40001-30002,A\n", 2},
      {"unknown type", "address,type\n40001,u17\n", 2},
      {"scale no number", "address,scale\n40001,ten\n", 2},
      {"unclosed quote", "address,name\n40001,\"A\n", 2},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const TMapReading reading = ParseMapCsv(row.Text);
    ASSERT_TRUE(std::holds_alternative<TProjectError>(reading));
    EXPECT_EQ(std::get<TProjectError>(reading).Line, row.Line);
  }
}

}  // namespace
}  // namespace vorbel
