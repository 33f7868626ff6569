/*
 * Reads project texts with ParseProject and checks the resulting TProject, its written form and
 * the parser's errors. The parser gives a variant, either the project or a TProjectError with a
 * line and a text. The success tests unwrap it through Parsed, while the error table looks at the
 * variant itself. Text written by ProjectText goes through the parser again, so reader and writer
 * are held to one format.
 */
#include <gtest/gtest.h>

#include <string>

#include "project/project_file.h"

namespace vorbel {
namespace {

// Both registers and checks refer to addresses as function:address, so 3:100 in a check finds the
// entry of the same key. The checks lean on that entry: "expect = Open" has a meaning because the
// enum of 3:100 names it.
constexpr const char* kProject = R"(# a device
[link]
address = 10.0.0.5:1502
device = 7
speed = 19200
parity = even
ascii = no
crc = yes
timeout = 250
attempts = 3

[tab Status]
function = 4
start = 0x10
count = 8
period = 500
format = f32-cdab
addr-format = dec
addr-notation = ref
item-bits = no

[register 3:100]
name = Temperature
unit = °C
scale = 0.1
offset = -40
type = i16
enum = 32767=Open; -32768=Short
bits = 0=Run; 4-7=Mode

[register 3:200-203]
name = Energy
type = u64-abcd
access = ro

[check temperature]
read = 3:100
expect = 20..25.5
within = 200

[check sensor open]
read = 3:100
expect = Open

[check status]
read = 3:101 2
expect = mask 0x00F0 0x0010

[check set point]
write = 3:300 12

[check bad address]
request = 03 FF 00 00 01
exception = 2
)";

// A text that does not parse is reported without stopping the test, and an empty project comes
// back. Callers must therefore check sizes before they index into the result.
TProject Parsed(const std::string& text) {
  TProjectReading reading = ParseProject(text);
  if (const auto* error = std::get_if<TProjectError>(&reading))
    ADD_FAILURE() << "line " << error->Line << ": " << error->Text;
  return std::get_if<TProject>(&reading) ? std::get<TProject>(reading) : TProject{};
}

TEST(ProjectFile, ReadsEverySectionAndWritesItBackTheSame) {
  const TProject project = Parsed(kProject);
  EXPECT_EQ(project.Link.Address, "10.0.0.5:1502");
  EXPECT_EQ(project.Link.Device, 7);
  EXPECT_EQ(project.Link.Parity, "even");
  ASSERT_EQ(project.Tabs.size(), 1U);
  EXPECT_EQ(project.Tabs[0].Start, 0x10);
  EXPECT_EQ(project.Tabs[0].Format, "f32-cdab");
  ASSERT_EQ(project.Map.Entries.size(), 2U);
  const TRegisterInfo& temperature = project.Map.Entries[0];
  EXPECT_EQ(temperature.Unit, "°C");
  EXPECT_DOUBLE_EQ(temperature.Offset, -40);
  EXPECT_TRUE(temperature.Type.Signed);
  ASSERT_EQ(temperature.Enum.size(), 2U);
  // The enum keys are compared as signed numbers because the entry's type is i16; -32768 stays
  // negative and does not turn into 32768.
  EXPECT_EQ(temperature.Enum[1].Value, -32768);
  ASSERT_EQ(temperature.Bits.size(), 2U);
  EXPECT_EQ(temperature.Bits[1].High, 7);
  EXPECT_FALSE(project.Map.Entries[1].Writable);
  ASSERT_EQ(project.Checks.size(), 5U);
  // An enum's name stands for its scaled value: 32767 × 0.1 - 40.
  EXPECT_DOUBLE_EQ(project.Checks[1].Value, 32767 * 0.1 - 40);
  // The 2 after the address in "read = 3:101 2" is the number of registers.
  EXPECT_EQ(project.Checks[2].Count, 2);
  EXPECT_EQ(project.Checks[4].Pdu, (TBytes{0x03, 0xFF, 0x00, 0x00, 0x01}));

  const std::string written = ProjectText(project);
  // The written text is not compared with kProject, which holds a comment and its own spelling of
  // numbers. Equal projects show that nothing was lost, and the second writing shows that the text
  // no longer changes.
  EXPECT_EQ(Parsed(written), project);
  EXPECT_EQ(ProjectText(Parsed(written)), written);
}

TEST(ProjectFile, AcceptsCrLfAndAnEmptyFile) {
  // at(0) throws if the text gave no tab, so a failed parse ends the test instead of reading past
  // an empty list.
  EXPECT_EQ(Parsed("[tab]\r\ncount = 4\r\n").Tabs.at(0).Count, 4);
  EXPECT_EQ(Parsed(""), TProject{});
}

TEST(ProjectFile, NamesTheLineOfEachError) {
  struct TRow {
    const char* Name;
    const char* Text;
    int Line;
    const char* Says;
  };
  const TRow rows[] = {
      {"key before a section", "count = 3\n", 1, "before the first"},
      {"unknown section", "# x\n[tabs]\n", 2, "unknown section"},
      {"unknown key", "[tab]\ncount = 3\ncolour = red\n", 3, "unknown key 'colour'"},
      {"key twice", "[tab]\ncount = 3\ncount = 4\n", 3, "twice"},
      {"count out of range", "[tab]\n\ncount = 0\n", 3, "count '0'"},
      {"unknown notation", "[tab]\naddr-notation = oct\n", 2, "addr-notation"},
      {"line without equals", "[link]\naddress\n", 2, "key = value"},
      {"unclosed section", "[link\n", 1, "']'"},
      {"bad register range", "[register 3:10-5]\n", 1, "register '3:10-5'"},
      {"function 5 is no table", "[register 5:1]\n", 1, "function 1"},
      {"range of no whole value", "[register 3:0-2]\ntype = f32-abcd\n", 1, "no whole number"},
      {"zero scale", "[register 3:0]\nscale = 0\n", 2, "scale"},
      {"bad enum", "[register 3:0]\nenum = 1=On; Off\n", 2, "enum"},
      {"bit beyond 15", "[register 3:0]\nbits = 16=X\n", 2, "bits"},
      {"check without action", "[check a]\nexpect = 1\n", 1, "one of read"},
      {"check with two actions", "[check a]\nread = 3:0\nwrite = 3:0 1\n", 1, "one of read"},
      {"write to input registers", "[check a]\nwrite = 4:0 1\n", 2, "only coils"},
      {"write to a read-only register",
       "[check a]\nwrite = 3:7 1\n[register 3:7]\nname = Serial\naccess = ro\n", 1, "read-only"},
      {"write that the type cannot hold", "[check a]\nwrite = 3:0 70000\n", 1, "does not fit"},
      {"unknown enum name", "[check a]\nread = 3:0\nexpect = Running\n", 3, "Running"},
      {"range upside down", "[check a]\nread = 3:0\nexpect = 5..1\n", 3, "LOW..HIGH"},
      {"expect with exception", "[check a]\nread = 3:0\nexpect = 1\nexception = 2\n", 4,
       "not both"},
      {"empty request", "[check a]\nrequest = zz\n", 2, "no hexadecimal"},
      {"check without a name", "[check]\nread = 3:0\n", 1, "needs a name"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const TProjectReading reading = ParseProject(row.Text);
    const auto* error = std::get_if<TProjectError>(&reading);
    // Stops the test at the first row that parses after all, since the lines below read through
    // the pointer.
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->Line, row.Line) << error->Text;
    EXPECT_NE(error->Text.find(row.Says), std::string::npos) << error->Text;
  }
}

}  // namespace
}  // namespace vorbel
