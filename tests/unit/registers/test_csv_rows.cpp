// The texts of the CSV log: RFC 4180 fields, ISO times, the outcome of a poll from the ends of
// its reads, and the header and rows of a tab in each kind of value format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registers/csv_rows.h"
#include "registers/poll_outcome.h"

namespace vorbel {
namespace {

// A comma, a quote, a line feed or a carriage return makes a field quoted, and quotes inside are
// doubled. Blanks and UTF-8 bytes are no reason for quotes.
TEST(CsvRows, FieldsAreQuotedOnlyWhereRfc4180AsksForIt) {
  struct Row {
    const char* Name;
    std::string Text;
    std::string Field;
  };
  for (const Row& row : {
           Row{"plain", "-32768", "-32768"},
           Row{"empty", "", ""},
           Row{"comma", "1,5", "\"1,5\""},
           Row{"quote", "say \"hi\"", "\"say \"\"hi\"\"\""},
           Row{"line feed", "a\nb", "\"a\nb\""},
           Row{"carriage return", "a\rb", "\"a\rb\""},
           Row{"UTF-8 passes as it is", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
           Row{"blanks kept, unquoted", " 1 ", " 1 "},
       }) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(CsvField(row.Text), row.Field);
  }
  // The empty last field still gets its comma before the line end, so a reader counts three
  // fields.
  EXPECT_EQ(CsvRecord(std::vector<std::string>{"a", "b,c", ""}), "a,\"b,c\",\r\n");
}

TEST(CsvRows, TimesAreUtcWithMilliseconds) {
  struct Row {
    std::int64_t Ms;
    const char* Text;
  };
  // One millisecond before the epoch must fall on the previous day, at 23:59:59.999. Division that
  // cuts toward zero would put it on 1970-01-01.
  for (const Row& row : {
           Row{0, "1970-01-01T00:00:00.000Z"}, Row{1'798'221'725'123, "2026-12-25T18:02:05.123Z"},
           Row{951'782'400'999, "2000-02-29T00:00:00.999Z"},  // a leap day
           Row{-1, "1969-12-31T23:59:59.999Z"},               // floor, not toward zero
       }) {
    SCOPED_TRACE(row.Text);
    EXPECT_EQ(IsoUtcMs(row.Ms), row.Text);
  }
}

TEST(PollOutcome, TheWorstEndOfThePollsReadsDecides) {
  using E = TRequestEnd;
  struct End {
    E Kind;
    std::int64_t Ms;
    std::uint8_t Code;
  };
  struct Row {
    const char* Name;
    std::vector<End> Ends;  // for the poll's two reads, in order; fewer: the rest still wait
    TPollOutcome Outcome;
  };
  // The order of weight is exception, time-out, stale, ok. The time is the longest among the reads
  // that the device answered, an exception included: 1500 ms of waiting for a read given up never
  // becomes the poll's time, which stays 8 or 9. With no such read there is no time at all. Of two
  // exceptions the code of the first is kept, while the time may come from the second.
  for (const Row& row : {
           Row{"both answered: the longer time",
               {{E::reAnswered, 12, 0}, {E::reAnswered, 30, 0}},
               {TPollResult::prOk, 0, 30}},
           Row{"one still waits", {{E::reAnswered, 12, 0}}, {TPollResult::prStale, 0, 12}},
           Row{"nothing ended", {}, {TPollResult::prStale, 0, std::nullopt}},
           Row{"one timed out",
               {{E::reGivenUp, 1500, 0}, {E::reAnswered, 8, 0}},
               {TPollResult::prTimeOut, 0, 8}},
           Row{"an exception beats a time-out",
               {{E::reGivenUp, 1500, 0}, {E::reException, 9, 2}},
               {TPollResult::prException, 2, 9}},
           Row{"the first exception's code",
               {{E::reException, 4, 3}, {E::reException, 5, 2}},
               {TPollResult::prException, 3, 5}},
           Row{"a short answer brings no values",
               {{E::reShortAnswer, 4, 0}, {E::reAnswered, 5, 0}},
               {TPollResult::prStale, 0, 5}},
           Row{"cleared",
               {{E::reCleared, 0, 0}, {E::reCleared, 0, 0}},
               {TPollResult::prStale, 0, std::nullopt}},
       }) {
    SCOPED_TRACE(row.Name);
    TPollReads poll;
    // 200 registers split into 112 + 88. The second start is 0xFFF0 + 0x70 = 0x10060, which in 16
    // bits is 0x0060.
    const std::vector<TReadKey> reads = PollReads(3, 0xFFF0, 200);
    ASSERT_EQ(reads, (std::vector<TReadKey>{{3, 0xFFF0, 112}, {3, 0x0060, 88}}));
    poll.Start(reads);
    // Function and start are those of the first read, and the count alone differs. Were the count
    // not compared, this end would take the first read's place with 1 ms.
    poll.Take({3, 0xFFF0, 10}, E::reAnswered, 1, 0);  // another tab's read: not the poll's
    for (std::size_t i = 0; i < row.Ends.size(); ++i)
      poll.Take(reads[i], row.Ends[i].Kind, row.Ends[i].Ms, row.Ends[i].Code);
    // The first read has already ended here, so the 99 ms must not appear in the outcome. With no
    // ends in the row this call would be the read's first end and would spoil the "nothing ended"
    // case, so it is left out.
    if (!row.Ends.empty()) poll.Take(reads[0], E::reAnswered, 99, 0);  // a read ends once
    EXPECT_EQ(poll.Outcome(), row.Outcome);
    // A read that ended badly has ended too; what counts is that both reads have an end, not that
    // values came.
    EXPECT_EQ(poll.AllEnded(), row.Ends.size() == 2);
  }
  // The exception code is written as two hexadecimal digits.
  EXPECT_EQ(OutcomeText({TPollResult::prException, 0x0B, 3}), "exception 0B");
  EXPECT_EQ(OutcomeText({TPollResult::prTimeOut, 0, std::nullopt}), "time-out");
}

TEST(CsvRows, HeaderAndRowInTheTabsFormat) {
  struct Row {
    const char* Name;
    TGridFormats Formats;
    std::uint16_t Start;
    std::vector<std::uint16_t> Words;  // the range's registers
    std::string Header;                // the value columns
    std::string Values;
  };
  const TWideFormat f32{TWideKind::wkF32, TByteOrder::boABCD};
  const TWideFormat str{TWideKind::wkStrHi, TByteOrder::boABCD};
  // 0x40600000 is the float 3.5 and 0xBF800000 is -1; each takes two registers, so the columns are
  // 100 and 102 and the fifth register is dropped. 0x612C and 0x6200 hold the characters "a,b" and
  // a zero byte that ends the string. In reference notation address 0 of function 3 is 40001,
  // whatever the number base says.
  for (const Row& row : {
           Row{"signed, hex addresses",
               {TNumBase::nbHex, TValFormat::vfInt, {}},
               0x00FE,
               {1, 2, 0xFFFE},
               "00FE,00FF,0100",
               "1,2,-2"},
           Row{"a float per two registers, the odd last one has no column",
               {TNumBase::nbDec, TValFormat::vfHex, f32},
               100,
               {0x4060, 0x0000, 0xBF80, 0x0000, 7},
               "100,102",
               "3.5,-1"},
           Row{"a string as one column, quoted for its comma",
               {TNumBase::nbHex, TValFormat::vfHex, str},
               0,
               {0x612C, 0x6200},
               "0000",
               "\"a,b\""},
           Row{"reference notation of holding registers",
               {TNumBase::nbHex, TValFormat::vfWord, {}, TAddrNotation::anReference, 3},
               0,
               {5, 6},
               "40001,40002",
               "5,6"},
       }) {
    SCOPED_TRACE(row.Name);
    TRegArray values;
    for (std::size_t i = 0; i < row.Words.size(); ++i)
      values.push_back({static_cast<std::uint16_t>(row.Start + i), row.Words[i]});
    // The count is passed beside the values because it sets the number of columns; here the two
    // agree.
    const auto count = static_cast<std::uint16_t>(row.Words.size());
    const TGridSnapshot snapshot = CsvSnapshot(row.Formats, values, count);
    // The header is built from the same snapshot as the row below, which keeps the names and the
    // values in step when the format joins registers.
    EXPECT_EQ(CsvHeader(CsvValueColumns(snapshot, row.Start)),
              std::string(kCsvLeadColumns) + "," + row.Header + "\r\n");
    // The poll's fields come out in this order, then the outcome as its word and its time, then
    // the values.
    const TCsvPoll poll{1'798'221'725'123, 17, 3, {TPollResult::prOk, 0, 4}};
    EXPECT_EQ(CsvRow(poll, ValueTexts(snapshot)),
              "2026-12-25T18:02:05.123Z,17,3,ok,4," + row.Values + "\r\n");
  }
}

// Before the first answer a tab's values are fewer than its range: the row still has a column
// for each, so that every row has the header's columns.
TEST(CsvRows, ValuesNotYetReceivedAreZeroInTheirColumns) {
  // No values but a count of 3: the snapshot fills the gap with zeros. The default outcome is
  // written as "stale" with an empty time, which tells these zeros from zeros that were read.
  const TGridSnapshot snapshot = CsvSnapshot({TNumBase::nbHex, TValFormat::vfWord, {}}, {}, 3);
  EXPECT_EQ(CsvValueColumns(snapshot, 0).size(), 3u);
  EXPECT_EQ(CsvRow({0, 1, 3, {}}, ValueTexts(snapshot)),
            "1970-01-01T00:00:00.000Z,1,3,stale,,0,0,0\r\n");
}

}  // namespace
}  // namespace vorbel
