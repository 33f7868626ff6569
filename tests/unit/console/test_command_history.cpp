// The history list on its own: case-blind equality and the rules of insertion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/command_history.h"

namespace vorbel {
namespace {

TEST(SameTextIgnoringCase, FoldsLatinAndCyrillicLettersOnly) {
  struct TRow {
    const char* A;
    const char* B;
    bool Same;
  };
  const std::vector<TRow> rows{
      {"01 03 00 00 00 0a", "01 03 00 00 00 0A", true},
      {"abcdef", "ABCDEF", true},
      {"", "", true},
      {"01 03", "0103", false},  // blanks count
      {"0A", "0A ", false},
      {"Привет ЁЖ", "пРИВЕТ ёж", true},  // U+0410.. and U+0401 with their small letters
      {"Ѐ", "ѐ", true},                  // U+0400, the first of the 50h-apart block
      {"Я", "я", true},                  // U+042F, the last capital
      {"а", "б", false},
      {"[", "{", false},  // 20h apart, yet no letters
      {"@", "`", false},
      {"\xD0", "\xD0", true},  // a cut UTF-8 sequence compares as bytes
      {"\xD0", "\xF0", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(SameTextIgnoringCase(row.A, row.B), row.Same) << row.A << " / " << row.B;
    EXPECT_EQ(SameTextIgnoringCase(row.B, row.A), row.Same) << row.B << " / " << row.A;
  }
}

TEST(AddToHistory, SixteenthLinePushesTheOldestOut) {
  std::vector<std::string> history;
  for (int i = 1; i <= 16; ++i)
    EXPECT_TRUE(AddToHistory(history, "line " + std::to_string(i)));
  ASSERT_EQ(history.size(), kMaxHistoryLines);
  EXPECT_EQ(history.front(), "line 16");
  EXPECT_EQ(history.back(), "line 2");
}

TEST(AddToHistory, OverlongHandEditedHistoryIsCutAtTheNextInsertionOnly) {
  std::vector<std::string> history;
  for (int i = 1; i <= 20; ++i)
    history.push_back("line " + std::to_string(i));
  EXPECT_FALSE(AddToHistory(history, "LINE 20"));
  EXPECT_EQ(history.size(), 20U);
  EXPECT_TRUE(AddToHistory(history, "new"));
  ASSERT_EQ(history.size(), kMaxHistoryLines);
  EXPECT_EQ(history.front(), "new");
  EXPECT_EQ(history.back(), "line 14");
}

TEST(AddToHistory, KnownLineNeitherDuplicatesNorMoves) {
  std::vector<std::string> history{"c", "01 03 00 00 00 0a", "a"};
  const std::vector<std::string> before = history;
  EXPECT_FALSE(AddToHistory(history, "a"));
  EXPECT_FALSE(AddToHistory(history, "01 03 00 00 00 0A"));
  EXPECT_FALSE(AddToHistory(history, "C"));
  EXPECT_EQ(history, before);
}

TEST(AddToHistory, EmptyLineIsAnEntryLikeAnyOther) {
  std::vector<std::string> history{"a"};
  EXPECT_TRUE(AddToHistory(history, ""));
  EXPECT_FALSE(AddToHistory(history, ""));
  EXPECT_EQ(history, (std::vector<std::string>{"", "a"}));
}

}  // namespace
}  // namespace vorbel
