/*
 * Offers the speeds and parities of the serial boxes in two check lists and turns the checked
 * items back into pairs of box entries to try. The check lists are ordered differently from the
 * boxes, so an item's place is not its box entry: a speed is found again by its value, a parity
 * through kParityTryOrder. FillDetectLists has to run first, since empty lists give no settings.
 */
#include "app/serial_detect.h"

#include <algorithm>
#include <numeric>

#include "app/main.h"

namespace vorbel {
namespace {

constexpr std::array<const char*, 5> kParityNames{"none", "odd", "even", "mark", "space"};

bool IsChecked(const std::vector<bool>& checks, std::size_t item) {
  return item < checks.size() && checks[item];
}

}  // namespace

// Speeds {3, 5} with parities {0, 2} give {3, 0}, {3, 2}, {5, 0}, {5, 2}; when either list is
// empty, so is the result.
std::vector<TLineSetting> DetectOrder(const std::vector<int>& speeds,
                                      const std::vector<int>& parities) {
  std::vector<TLineSetting> settings;
  settings.reserve(speeds.size() * parities.size());
  for (const int speed : speeds) {
    for (const int parity : parities)
      settings.push_back({speed, parity});
  }
  return settings;
}

std::string LineSettingText(std::int32_t bitsPerSecond, int parity) {
  const bool known = parity >= 0 && static_cast<std::size_t>(parity) < kParityNames.size();
  return std::to_string(bitsPerSecond) + " " +
         (known ? kParityNames[static_cast<std::size_t>(parity)] : "?");
}

void FillDetectLists(IMainView& view) {
  const std::vector<std::string> speedItems = view.Items(TControl::SpeedBox);
  // Entry numbers are sorted rather than texts, as a comparison by characters would put "115200"
  // before "9600".
  std::vector<int> bySpeed(speedItems.size());
  std::iota(bySpeed.begin(), bySpeed.end(), 0);
  std::stable_sort(bySpeed.begin(), bySpeed.end(), [&](int a, int b) {
    return SpeedOfEntry(speedItems, a) < SpeedOfEntry(speedItems, b);
  });
  std::vector<std::string> speeds;
  for (const int entry : bySpeed)
    speeds.push_back(std::to_string(SpeedOfEntry(speedItems, entry)));
  view.SetItems(TControl::DetectSpeedList, speeds);
  view.SetItemChecks(TControl::DetectSpeedList, std::vector<bool>(speeds.size(), true));

  const std::vector<std::string> parityItems = view.Items(TControl::ParityBox);
  std::vector<std::string> parities;
  for (const int entry : kParityTryOrder) {
    if (static_cast<std::size_t>(entry) < parityItems.size())
      parities.push_back(parityItems[static_cast<std::size_t>(entry)]);
  }
  std::vector<bool> checks(parities.size(), false);
  // The minimum keeps the fill inside the list when ParityBox has fewer entries than the default
  // count.
  std::fill_n(checks.begin(), std::min(kDefaultParityCount, checks.size()), true);
  view.SetItems(TControl::DetectParityList, parities);
  view.SetItemChecks(TControl::DetectParityList, checks);
}

std::vector<TLineSetting> CheckedDetectSettings(const IMainView& view) {
  const std::vector<std::string> speedItems = view.Items(TControl::SpeedBox);
  const std::vector<std::string> speedList = view.Items(TControl::DetectSpeedList);
  const std::vector<bool> speedChecks = view.ItemChecks(TControl::DetectSpeedList);
  std::vector<int> speeds;
  for (std::size_t item = 0; item < speedList.size(); ++item) {
    if (!IsChecked(speedChecks, item)) continue;
    const std::int32_t speed = SpeedOfEntry(speedList, static_cast<int>(item));
    for (int entry = 0; entry < static_cast<int>(speedItems.size()); ++entry) {
      // The first entry with the same speed is taken, so a checked item gives at most one setting
      // per parity; a speed of 0 matches nothing.
      if (speed != 0 && SpeedOfEntry(speedItems, entry) == speed) {
        speeds.push_back(entry);
        break;
      }
    }
  }
  const std::vector<bool> parityChecks = view.ItemChecks(TControl::DetectParityList);
  const std::size_t parityCount =
      std::min(view.Items(TControl::DetectParityList).size(), kParityTryOrder.size());
  std::vector<int> parities;
  for (std::size_t item = 0; item < parityCount; ++item) {
    // Item 1 of the list, for example, stands for ParityBox entry 2, even.
    if (IsChecked(parityChecks, item)) parities.push_back(kParityTryOrder[item]);
  }
  return DetectOrder(speeds, parities);
}

}  // namespace vorbel
