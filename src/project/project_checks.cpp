/*
 * Turns a project's checks into Modbus exchanges and, once those have been carried out, judges
 * each check by its outcomes and renders the verdicts as plain text, JSON or JUnit XML. PlanChecks
 * comes first; JudgeChecks then finds a check's outcomes by position, through the index the plan
 * holds for its first exchange, so the outcomes must stand in the order of the plan's exchanges.
 * The project must not change between the two calls, because register counts and written values
 * are worked out from it again when judging. A write check takes two exchanges, the write and a
 * read back, and the others take one. The report functions need the results alone, and no state is
 * kept here between calls.
 */
#include "project/project_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/unit_numbers.h"
#include "engine/unit_utils.h"
#include "traffic/exception_text.h"

namespace vorbel {
namespace {

// Scaled values come out of a multiplication: 235 × 0.1 is 23.500000000000004.
bool Near(double a, double b) {
  // The tolerance grows with the larger magnitude but never falls below 1e-9, so that values
  // around zero can still match. For 23.5 against 23.500000000000004 it is about 2.35e-8, far
  // above the difference of 4e-15. A NaN on either side compares as not near.
  return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// The result refers either to the map's own entry or to plain, which is filled in as an unnamed
// one-address entry when the map has none. The caller must therefore keep plain alive for as long
// as it uses the result, which is why each caller declares it beside the call.
const TRegisterInfo& InfoOf(const TProject& project, TRegisterRef ref, TRegisterInfo& plain) {
  if (const TRegisterInfo* info = project.Map.Find(ref.Function, ref.Address)) return *info;
  plain = TRegisterInfo{};
  plain.Function = ref.Function;
  plain.First = plain.Last = ref.Address;
  return plain;
}

// A count of 0 in the check means one value: as many registers as the map entry gives to a value,
// or what a default entry gives when the address is not in the map.
std::uint16_t ReadCount(const TProject& project, const TCheck& check) {
  if (check.Count != 0) return check.Count;
  TRegisterInfo plain;
  const TRegisterInfo& info = InfoOf(project, check.Ref, plain);
  return static_cast<std::uint16_t>(info.RegistersPerValue());
}

// The registers the write check sends: a coil as 0 or 1, registers as the map scales them.
std::vector<std::uint16_t> WrittenRegisters(const TProject& project, const TCheck& check) {
  const double value = NumberOfText(check.ValueText).value_or(0);
  // Any value but zero switches the coil on: 5 and -1 both become 1. The 0 or 1 is also the form
  // in which ReadRegisters returns a coil, so the read back can be compared with it directly.
  if (check.Ref.Function == 1) return {static_cast<std::uint16_t>(value != 0 ? 1 : 0)};
  TRegisterInfo plain;
  return RawOfScaled(InfoOf(project, check.Ref, plain), value)
      .value_or(std::vector<std::uint16_t>{});
}

// Picks the request by what is written: function 5 for a coil, 6 for a single register, 16 (0x10)
// for several. Addresses and values go out high byte first, as Modbus has it: the value 300
// (0x012C) becomes 01 2C.
TExchange WriteExchange(const TCheck& check, const std::vector<std::uint16_t>& regs) {
  const std::uint16_t address = check.Ref.Address;
  const auto high = static_cast<std::uint8_t>(address >> 8);
  const auto low = static_cast<std::uint8_t>(address);
  if (check.Ref.Function == 1)
    return {{0x05, high, low, static_cast<std::uint8_t>(regs[0] ? 0xFF : 0x00), 0x00}, 0};
  if (regs.size() == 1) {
    return {{0x06, high, low, static_cast<std::uint8_t>(regs[0] >> 8),
             static_cast<std::uint8_t>(regs[0])},
            regs[0]};
  }
  // After the address come the register count in two bytes and the count of data bytes in one. Two
  // registers give 00 02 04. The byte count has to fit its single byte, which holds up to 127
  // registers.
  TBytes pdu{0x10,
             high,
             low,
             0,
             static_cast<std::uint8_t>(regs.size()),
             static_cast<std::uint8_t>(2 * regs.size())};
  for (const std::uint16_t reg : regs) {
    pdu.push_back(static_cast<std::uint8_t>(reg >> 8));
    pdu.push_back(static_cast<std::uint8_t>(reg));
  }
  return {pdu, 0};
}

std::string RegsText(const std::vector<std::uint16_t>& regs) {
  std::string text;
  for (const std::uint16_t reg : regs)
    text += (text.empty() ? "" : " ") + std::to_string(reg);
  return text;
}

std::string Described(const TRegisterInfo& info, TRegisterRef ref) {
  return RegisterRefText(ref) + (info.Name.empty() ? "" : " " + info.Name);
}

std::string JsonText(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    // The quote and the backslash would end or distort the JSON string, so each gets a backslash
    // in front.
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      quoted += "\\u00" + IntToHex(static_cast<unsigned char>(c), 2);
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

// Works on one character at a time, so the ampersand of an escape just written is not escaped
// again. The quote is escaped because the same text is put into attributes as well as between
// tags.
std::string XmlText(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        // Control characters are not allowed in XML 1.0.
        escaped += static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' ? ' ' : c;
    }
  }
  return escaped;
}

// JUnit's times are seconds: "1.234".
std::string Seconds(std::uint64_t ms) {
  char text[32];
  // Whole numbers only, so the locale's decimal comma cannot get in, and the padding keeps small
  // times right: 5 ms is 0.005, not 0.5. The longest 64-bit value takes 21 characters, well within
  // the buffer.
  std::snprintf(text, sizeof text, "%llu.%03llu", static_cast<unsigned long long>(ms / 1000),
                static_cast<unsigned long long>(ms % 1000));
  return text;
}

// Called for a read that was answered. The detail starts with the value as read whether the check
// passes or not, and a failure adds what was expected.
void JudgeRead(const TProject& project, const TCheck& check, const TExchangeOutcome& outcome,
               TCheckResult& result) {
  TRegisterInfo plain;
  const TRegisterInfo& info = InfoOf(project, check.Ref, plain);
  const std::uint16_t count = ReadCount(project, check);
  const std::vector<std::uint16_t> regs = ReadRegisters(check.Ref.Function, count, outcome.Values);
  const std::string shown = Described(info, check.Ref) + " = " + ValueText(info, regs);
  const std::optional<double> scaled = ScaledValue(info, regs);
  switch (check.Expect) {
    case TCheckExpect::ceAnswer:
      result.Passed = true;
      result.Detail = shown;
      return;
    case TCheckExpect::ceEquals:
      // Registers that give no scaled value fail here and in the range case, as there is nothing
      // to compare.
      result.Passed = scaled && Near(*scaled, check.Value);
      break;
    case TCheckExpect::ceRange:
      // Both limits belong to the range, and Near widens them by the rounding error: with a high
      // limit of 23.5, a reading of 23.500000000000004 passes.
      result.Passed = scaled && (*scaled >= check.Low || Near(*scaled, check.Low)) &&
                      (*scaled <= check.High || Near(*scaled, check.High));
      break;
    case TCheckExpect::ceMask:
      // Looks at the raw first register, before any scaling. With the mask 0x0005 and the value
      // 0x0005, a register of 0x0015 passes, since bit 4 lies outside the mask. A value with a bit
      // outside its mask can never match.
      result.Passed = !regs.empty() && (regs[0] & check.Mask) == check.MaskValue;
      break;
    case TCheckExpect::ceException:
      result.Passed = false;
      result.Detail = shown + ", expected exception " + IntToHex(check.Exception, 2);
      return;
  }
  result.Detail = shown + (result.Passed ? "" : ", expected " + check.ExpectText);
}

}  // namespace

// Gives one entry per coil or input (functions 1 and 2), each 0 or 1, and for other functions the
// register values as they came, in which case count is not used.
std::vector<std::uint16_t> ReadRegisters(std::uint8_t function, std::uint16_t count,
                                         const TRegArray& values) {
  std::vector<std::uint16_t> regs;
  if (function == 1 || function == 2) {
    // Eight items to a data byte, the first in the lowest bit; entry j holds data bytes 2j
    // (high) and 2j + 1 (low).
    for (std::uint16_t item = 0; item < count; ++item) {
      // Item 10 lies in data byte 1, which is the low half of entry 0, at bit 2. When the answer
      // holds fewer bits than asked for, the loop stops and the result is shorter than count.
      const std::size_t byte = item / 8U;
      if (byte / 2 >= values.size()) break;
      const std::uint16_t word = values[byte / 2].Value;
      const std::uint8_t data =
          byte % 2 == 0 ? static_cast<std::uint8_t>(word >> 8) : static_cast<std::uint8_t>(word);
      regs.push_back(static_cast<std::uint16_t>((data >> (item % 8U)) & 1U));
    }
    return regs;
  }
  for (const TRegEntry& entry : values)
    regs.push_back(entry.Value);
  return regs;
}

std::string EndText(const TExchangeOutcome& outcome) {
  switch (outcome.End) {
    case TRequestEnd::reAnswered:
      return "answered";
    case TRequestEnd::reEchoDiffers:
      return "the echo differs from the value written";
    case TRequestEnd::reShortAnswer:
      return "the answer is shorter than its byte count";
    case TRequestEnd::reException:
      // The exception code is the third byte of the answer; an answer too short to have one is
      // described without it.
      return "exception " +
             (outcome.Answer.size() > 2 ? ExceptionDescription(outcome.Answer[2]) : "");
    case TRequestEnd::reOtherDevice:
    case TRequestEnd::reOtherDeviceDeclined:
      return "another device answered";
    case TRequestEnd::reGivenUp:
      return "no answer within its attempts";
    case TRequestEnd::reBroadcast:
      return "a broadcast, which no device answers";
    case TRequestEnd::reCleared:
      return "not sent: the queue was emptied";
  }
  return {};
}

TCheckPlan PlanChecks(const TProject& project) {
  TCheckPlan plan;
  for (const TCheck& check : project.Checks) {
    // Noted before the check's exchanges are added, so it is the index of the first of them. A
    // read, a write and another read give 0, 1 and 3, over four exchanges.
    plan.First.push_back(plan.Exchanges.size());
    switch (check.Action) {
      case TCheckAction::caRead:
        plan.Exchanges.push_back(
            ReadExchange(check.Ref.Function, check.Ref.Address, ReadCount(project, check)));
        break;
      case TCheckAction::caWrite: {
        const std::vector<std::uint16_t> regs = WrittenRegisters(project, check);
        plan.Exchanges.push_back(WriteExchange(check, regs));
        // Reads back exactly as many items as were written, so that JudgeChecks can compare the
        // two lists whole.
        plan.Exchanges.push_back(ReadExchange(check.Ref.Function, check.Ref.Address,
                                              static_cast<std::uint16_t>(regs.size())));
        break;
      }
      case TCheckAction::caRequest: {
        const TBytes& pdu = check.Pdu;
        // The two bytes after the function code, high byte first: a request of 03 00 6B 00 03
        // starts at 0x006B, which is 107. A request too short to have them gets 0.
        const std::int32_t start = pdu.size() >= 3 ? (pdu[1] << 8 | pdu[2]) : 0;
        plan.Exchanges.push_back({pdu, start});
        break;
      }
    }
  }
  return plan;
}

std::vector<TCheckResult> JudgeChecks(const TProject& project, const TCheckPlan& plan,
                                      const std::vector<TExchangeOutcome>& outcomes) {
  std::vector<TCheckResult> results;
  for (std::size_t i = 0; i < project.Checks.size(); ++i) {
    const TCheck& check = project.Checks[i];
    TCheckResult result;
    result.Name = check.Name;
    const std::size_t first = plan.First[i];
    const std::size_t last =
        check.Action == TCheckAction::caWrite ? first + 1 : first;  // inclusive
    // The outcomes may end before the plan does. A write check needs both of its outcomes, so one
    // whose read back is absent counts as not run too.
    if (last >= outcomes.size()) {
      result.Detail = "not run";
      results.push_back(result);
      continue;
    }
    // The slowest exchange counts, not the sum: a write of 40 ms with a read back of 65 ms takes
    // 65 ms, and the time limit below is held against that.
    for (std::size_t k = first; k <= last; ++k)
      result.ElapsedMs = std::max(result.ElapsedMs, outcomes[k].ElapsedMs);
    const TExchangeOutcome& head = outcomes[first];
    const bool exception = head.End == TRequestEnd::reException;
    // Comes before the test for an unanswered request, because here an exception is the wanted
    // end. Only the first exchange decides, so for a write check it is the write itself that must
    // be refused, whatever the read back gave.
    if (check.Expect == TCheckExpect::ceException) {
      const std::uint8_t code = head.Answer.size() > 2 ? head.Answer[2] : 0;
      result.Passed = exception && code == check.Exception;
      result.Detail =
          (exception || head.End != TRequestEnd::reAnswered ? EndText(head)
                                                            : std::string("answered")) +
          (result.Passed ? "" : ", expected exception " + ExceptionDescription(check.Exception));
    } else if (head.End != TRequestEnd::reAnswered) {
      result.Detail = EndText(head);
    } else if (check.Action == TCheckAction::caRead) {
      JudgeRead(project, check, head, result);
    } else if (check.Action == TCheckAction::caWrite) {
      const TExchangeOutcome& back = outcomes[last];
      const std::vector<std::uint16_t> written = WrittenRegisters(project, check);
      if (back.End != TRequestEnd::reAnswered) {
        result.Detail = "read back: " + EndText(back);
      } else {
        const std::vector<std::uint16_t> read = ReadRegisters(
            check.Ref.Function, static_cast<std::uint16_t>(written.size()), back.Values);
        // Compares raw registers, exactly and without the tolerance of scaled values; a read back
        // of another length differs as well.
        result.Passed = read == written;
        result.Detail = "wrote " + RegsText(written) + " to " + RegisterRefText(check.Ref) +
                        ", read back " + RegsText(read);
      }
    } else {
      // A raw request passes on being answered; the content of the answer is not looked at.
      result.Passed = true;
      result.Detail = "answered";
    }
    // Applied after the verdict, so a late answer can turn a pass into a failure but a quick one
    // cannot rescue a failure. The limit itself is still in time: 500 ms passes within 500. The
    // note is added to the detail, which keeps the reason for an earlier failure.
    if (check.WithinMs) {
      const bool inTime = result.ElapsedMs <= static_cast<std::uint64_t>(*check.WithinMs);
      if (!inTime) {
        result.Passed = false;
        result.Detail += ", took " + std::to_string(result.ElapsedMs) + " ms, expected within " +
                         std::to_string(*check.WithinMs) + " ms";
      }
    }
    results.push_back(result);
  }
  return results;
}

std::string ChecksText(const std::vector<TCheckResult>& results) {
  std::string text;
  std::size_t failed = 0;
  for (const TCheckResult& result : results) {
    // Whatever has not passed counts as failed, with no third group, so the two numbers in the
    // last line add up to the total.
    failed += result.Passed ? 0 : 1;
    text += std::string(result.Passed ? "PASS " : "FAIL ") + result.Name + ": " + result.Detail +
            " (" + std::to_string(result.ElapsedMs) + " ms)\n";
  }
  return text + std::to_string(results.size()) + " checks, " +
         std::to_string(results.size() - failed) + " passed, " + std::to_string(failed) +
         " failed\n";
}

std::string ChecksJson(const std::vector<TCheckResult>& results) {
  std::string text = "{\"checks\": [";
  std::size_t failed = 0;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const TCheckResult& result = results[i];
    failed += result.Passed ? 0 : 1;
    // The comma goes before each entry but the first, so none is left dangling at the end, and an
    // empty list still gives valid JSON.
    text += std::string(i == 0 ? "\n" : ",\n") + "  {\"name\": " + JsonText(result.Name) +
            ", \"passed\": " + (result.Passed ? "true" : "false") +
            ", \"detail\": " + JsonText(result.Detail) +
            ", \"ms\": " + std::to_string(result.ElapsedMs) + "}";
  }
  return text + "\n], \"passed\": " + std::to_string(results.size() - failed) +
         ", \"failed\": " + std::to_string(failed) + "}\n";
}

std::string ChecksJunit(const std::vector<TCheckResult>& results, const TJunitSuite& suite) {
  // The cases are gathered first because the totals stand in the opening tags, ahead of them in
  // the document.
  std::size_t failed = 0;
  std::uint64_t totalMs = 0;
  std::string cases;
  for (const TCheckResult& result : results) {
    // The suite's time is the sum of the checks' times, each of which is that of its slowest
    // exchange, so it can be less than the run really took.
    totalMs += result.ElapsedMs;
    cases += "    <testcase name=\"" + XmlText(result.Name) + "\" classname=\"" +
             XmlText(suite.Name) + "\" time=\"" + Seconds(result.ElapsedMs) + "\"";
    if (result.Passed) {
      cases += "/>\n";
      continue;
    }
    ++failed;
    cases += ">\n      <failure message=\"" + XmlText(result.Detail) + "\" type=\"check\">" +
             XmlText(result.Detail) + "</failure>\n    </testcase>\n";
  }
  // Used twice, for the outer element and for its single suite, whose totals are the same.
  const std::string counts = "tests=\"" + std::to_string(results.size()) + "\" failures=\"" +
                             std::to_string(failed) + "\" errors=\"0\" skipped=\"0\" time=\"" +
                             Seconds(totalMs) + "\"";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites " + counts +
         ">\n  <testsuite name=\"" + XmlText(suite.Name) +
         "\" id=\"0\" package=\"vorbel\" timestamp=\"" + XmlText(suite.Timestamp) +
         "\" hostname=\"" + XmlText(suite.Hostname) + "\" " + counts + ">\n    <properties/>\n" +
         cases + "    <system-out/>\n    <system-err/>\n  </testsuite>\n</testsuites>\n";
}

}  // namespace vorbel
