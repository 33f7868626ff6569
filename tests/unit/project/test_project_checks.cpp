/*
 * Project texts are parsed, their checks planned into Modbus requests, and outcomes made by hand
 * judged against the plan, so no device or connection takes part. The plan and the outcomes meet
 * by position: the outcome at an index belongs to the exchange at that index. The reports are
 * tested apart, from results written out directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/project_checks.h"
#include "project/project_file.h"

namespace vorbel {
namespace {

// The expectation only records a text that does not parse; std::get then throws, which ends the
// test that passed it.
TProject Project(const std::string& text) {
  TProjectReading reading = ParseProject(text);
  EXPECT_TRUE(std::holds_alternative<TProject>(reading));
  return std::get<TProject>(reading);
}

// Numbers the values upwards from start: Read(2, {0x3FC0, 0}) gives register 2 the value 0x3FC0
// and register 3 the value 0. With no values it serves as the answer to a write.
TExchangeOutcome Read(std::uint16_t start, std::vector<std::uint16_t> values,
                      std::uint64_t ms = 5) {
  TExchangeOutcome outcome;
  outcome.End = TRequestEnd::reAnswered;
  outcome.ElapsedMs = ms;
  for (std::size_t i = 0; i < values.size(); ++i)
    outcome.Values.push_back({static_cast<std::uint16_t>(start + i), values[i]});
  return outcome;
}

// For requests that ended without values; the answer's bytes matter only when the end is an
// exception.
TExchangeOutcome Ended(TRequestEnd end, TBytes answer = {}) {
  TExchangeOutcome outcome;
  outcome.End = end;
  outcome.Answer = std::move(answer);
  return outcome;
}

// Put before the checks' text, so it must end with a line break for the next section to start on
// its own line. Registers outside it, such as 3:5 and 3:9, are judged by their raw values.
constexpr const char* kMap = R"(
[register 3:0]
name = Temperature
scale = 0.1
enum = 999=Open
[register 3:2-3]
type = f32-abcd
)";

// A write becomes two exchanges, the write itself and a read of the same place, which is why four
// checks give six requests.
TEST(ProjectChecks, PlansTheRequestsOfEachCheck) {
  const TProject project = Project(std::string(kMap) + R"(
[check a]
read = 3:2
[check b]
write = 3:0 23.5
[check c]
write = 1:7 1
[check d]
request = 04 00 01 00 02
)");
  const TCheckPlan plan = PlanChecks(project);
  ASSERT_EQ(plan.Exchanges.size(), 6U);
  // Where each check's exchanges begin: a has 0, b has 1 and 2, c has 3 and 4, d has 5.
  EXPECT_EQ(plan.First, (std::vector<std::size_t>{0, 1, 3, 5}));
  // The map's f32 is read as two registers; 23.5 is written as 235 at scale 0.1.
  EXPECT_EQ(plan.Exchanges[0].Pdu, (TBytes{0x03, 0x00, 0x02, 0x00, 0x02}));
  EXPECT_EQ(plan.Exchanges[1].Pdu, (TBytes{0x06, 0x00, 0x00, 0x00, 0xEB}));
  EXPECT_EQ(plan.Exchanges[2].Pdu, (TBytes{0x03, 0x00, 0x00, 0x00, 0x01}));
  // Modbus writes a coil as FF 00 for on, so the 1 in the check does not appear as such.
  EXPECT_EQ(plan.Exchanges[3].Pdu, (TBytes{0x05, 0x00, 0x07, 0xFF, 0x00}));
  EXPECT_EQ(plan.Exchanges[4].Pdu, (TBytes{0x01, 0x00, 0x07, 0x00, 0x01}));
  // Taken from the raw request itself: after function 04 come the bytes 00 01.
  EXPECT_EQ(plan.Exchanges[5].Value, 1);  // the read's start numbers its values
}

// Each row is a project with one check. A write needs two outcomes, its own and the read back's;
// given one alone, the check fails as not run.
TEST(ProjectChecks, JudgesEachExpectationFromTheOutcomes) {
  struct TRow {
    const char* Name;
    const char* Check;
    std::vector<TExchangeOutcome> Outcomes;
    bool Passed;
    const char* Says;
  };
  // An exception answer: the unit, function 03 with its high bit set, then the code 02.
  const TExchangeOutcome exception02 = Ended(TRequestEnd::reException, {0x01, 0x83, 0x02});
  // Worked values: 0xAB1C masked with 0x00F0 leaves 0x0010 and passes, while 0xAB2C leaves 0x0020.
  // The words 3FC0 0000 make the float 1.5. A limit of 50 ms still admits 50 and refuses 51.
  const TRow rows[] = {
      {"scaled value equal", "read = 3:0\nexpect = 23.5", {Read(0, {235})}, true, "= 23.5"},
      {"scaled value differs",
       "read = 3:0\nexpect = 23.5",
       {Read(0, {236})},
       false,
       "expected 23.5"},
      {"within range, bounds inclusive",
       "read = 3:0\nexpect = 20..23.5",
       {Read(0, {235})},
       true,
       ""},
      {"below range", "read = 3:0\nexpect = 20..25", {Read(0, {199})}, false, "20..25"},
      {"enum name", "read = 3:0\nexpect = Open", {Read(0, {999})}, true, "Open"},
      {"mask matches", "read = 3:9\nexpect = mask 0x00F0 0x0010", {Read(9, {0xAB1C})}, true, ""},
      {"mask differs",
       "read = 3:9\nexpect = mask 0x00F0 0x0010",
       {Read(9, {0xAB2C})},
       false,
       "mask"},
      {"f32 over two registers", "read = 3:2\nexpect = 1.5", {Read(2, {0x3FC0, 0})}, true, ""},
      {"no answer", "read = 3:0", {Ended(TRequestEnd::reGivenUp)}, false, "no answer"},
      {"exception expected", "read = 3:200\nexception = 2", {exception02}, true, "02"},
      {"other exception", "read = 3:200\nexception = 3", {exception02}, false, "expected"},
      {"answered where an exception was expected",
       "request = 03 00 00 00 01\nexception = 2",
       {Read(0, {1})},
       false,
       "expected exception"},
      {"exception unexpected", "read = 3:0", {exception02}, false, "exception 02"},
      {"write read back", "write = 3:5 7", {Read(0, {}), Read(5, {7})}, true, "read back 7"},
      {"write not taken", "write = 3:5 7", {Read(0, {}), Read(5, {0})}, false, "read back 0"},
      {"write refused", "write = 3:5 7", {exception02, Read(5, {0})}, false, "exception"},
      {"coil read back from its bit",
       "write = 1:3 1",
       {Read(0, {}), Read(3, {0x0100})},
       true,
       "read back 1"},
      {"in time", "read = 3:0\nwithin = 50", {Read(0, {1}, 50)}, true, ""},
      {"too slow", "read = 3:0\nwithin = 50", {Read(0, {1}, 51)}, false, "took 51 ms"},
      {"not run", "write = 3:5 7", {Read(0, {})}, false, "not run"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const TProject project = Project(std::string(kMap) + "[check c]\n" + row.Check + "\n");
    const TCheckPlan plan = PlanChecks(project);
    const std::vector<TCheckResult> results = JudgeChecks(project, plan, row.Outcomes);
    ASSERT_EQ(results.size(), 1U);
    EXPECT_EQ(results[0].Passed, row.Passed) << results[0].Detail;
    // Only a part of the detail is looked for, so the words around it may change freely.
    EXPECT_NE(results[0].Detail.find(row.Says), std::string::npos) << results[0].Detail;
  }
}

TEST(ProjectChecks, ReportsEscapeWhatTheirFormatsReserve) {
  // The name holds the characters that XML reserves, the detail those that JSON must escape; 1234
  // ms must come out as 1.234 seconds.
  const std::vector<TCheckResult> results{{"a <\"&\">", false, "x\ty\n\"z\"", 1234},
                                          {"b", true, "ok", 5}};
  const std::string junit = ChecksJunit(results, {"dev", "2026-05-04T10:20:30", "bench"});
  EXPECT_NE(junit.find("timestamp=\"2026-05-04T10:20:30\" hostname=\"bench\""), std::string::npos);
  EXPECT_NE(junit.find("tests=\"2\" failures=\"1\""), std::string::npos);
  EXPECT_NE(junit.find("name=\"a &lt;&quot;&amp;&quot;&gt;\""), std::string::npos);
  EXPECT_NE(junit.find("time=\"1.234\""), std::string::npos);
  EXPECT_NE(junit.find("time=\"0.005\""), std::string::npos);
  const std::string json = ChecksJson(results);
  EXPECT_NE(json.find(R"("detail": "x\u0009y\u000A\"z\"")"), std::string::npos) << json;
  EXPECT_NE(ChecksText(results).find("2 checks, 1 passed, 1 failed"), std::string::npos);
}

}  // namespace
}  // namespace vorbel
