// The serial settings that the detection tries: the order of speeds and parities, the two check
// lists of the "Поиск" page as the window fills them, and the settings checked in them.
#include "app/serial_detect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_main_view.h"

namespace vorbel {
namespace {

using C = TControl;

TEST(DetectOrder, SpeedBySpeedEachWithEveryParity) {
  struct TRow {
    const char* Name;
    std::vector<int> Speeds;
    std::vector<int> Parities;
    std::vector<TLineSetting> Tried;
  };
  const std::vector<TRow> rows{
      {"two by two", {9, 6}, {0, 2}, {{9, 0}, {9, 2}, {6, 0}, {6, 2}}},
      {"as listed, not sorted", {6, 9}, {1}, {{6, 1}, {9, 1}}},
      {"no speed", {}, {0, 2, 1}, {}},
      {"no parity", {6}, {}, {}},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(DetectOrder(row.Speeds, row.Parities), row.Tried);
  }
}

TEST(DetectOrder, SettingTextAsTheLabelShowsIt) {
  EXPECT_EQ(LineSettingText(19200, 2), "19200 even");
  EXPECT_EQ(LineSettingText(1200, 0), "1200 none");
  EXPECT_EQ(LineSettingText(9600, 4), "9600 space");
}

class DetectLists : public ::testing::Test {
 protected:
  DetectLists() {
    View.SetDesignedState();
    FillDetectLists(View);
  }
  test::FakeMainView View;
};

// Every speed of SpeedBox, slowest first, whatever the order of the box; the parities in the
// order tried, none, even and odd checked.
TEST_F(DetectLists, HoldEverySpeedSlowestFirstAndTheParitiesInTheOrderTried) {
  EXPECT_EQ(View.Items(C::DetectSpeedList),
            (std::vector<std::string>{"1200", "2400", "4800", "9600", "19200", "38400", "57600",
                                      "115200", "128000", "230400", "256000", "460800", "921600"}));
  EXPECT_EQ(View.ItemChecks(C::DetectSpeedList), std::vector<bool>(13, true));
  EXPECT_EQ(View.Items(C::DetectParityList),
            (std::vector<std::string>{"NONE", "EVEN", "ODD", "MARK", "SPACE"}));
  EXPECT_EQ(View.ItemChecks(C::DetectParityList),
            (std::vector<bool>{true, true, true, false, false}));
}

// As the window tried them before the lists: every entry of SpeedBox by speed, with ParityBox
// entries 0, 2 and 1.
TEST_F(DetectLists, UntouchedTheyGiveEverySpeedWithNoneEvenOdd) {
  const std::vector<TLineSetting> tried = CheckedDetectSettings(View);
  ASSERT_EQ(tried.size(), 13U * 3U);
  const std::vector<int> bySpeed{9, 8, 7, 6, 5, 4, 3, 2, 1, 10, 0, 11, 12};
  for (std::size_t i = 0; i < tried.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tried[i].Speed, bySpeed[i / 3]);
    EXPECT_EQ(tried[i].Parity, (std::vector<int>{0, 2, 1})[i % 3]);
  }
}

TEST_F(DetectLists, OnlyTheCheckedItemsAreTried) {
  std::vector<bool> speeds(13, false);
  speeds[0] = speeds[12] = true;  // 1200 and 921600
  View.SetItemChecks(C::DetectSpeedList, speeds);
  View.SetItemChecks(C::DetectParityList, {false, false, true, false, true});
  EXPECT_EQ(CheckedDetectSettings(View),
            (std::vector<TLineSetting>{{9, 1}, {9, 4}, {12, 1}, {12, 4}}));
  View.SetItemChecks(C::DetectParityList, {});
  EXPECT_EQ(CheckedDetectSettings(View), std::vector<TLineSetting>{});
}

// A speed of the list that SpeedBox no longer has cannot be set, and is passed over.
TEST_F(DetectLists, ASpeedThatSpeedBoxDoesNotHaveIsPassedOver) {
  View.SetItems(C::DetectSpeedList, {"300", "9600"});
  View.SetItemChecks(C::DetectSpeedList, {true, true});
  View.SetItemChecks(C::DetectParityList, {true});
  EXPECT_EQ(CheckedDetectSettings(View), (std::vector<TLineSetting>{{6, 0}}));
}

}  // namespace
}  // namespace vorbel
