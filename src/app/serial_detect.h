// The serial settings that the detection of the "Поиск" page tries, and in which order: each
// chosen speed, slowest first, with each chosen parity in turn. The window chooses them in two
// check lists, the command-line tool with --speeds and --parities.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "view/main_view.h"

namespace vorbel {

// One setting to try: an entry of SpeedBox and one of ParityBox.
struct TLineSetting {
  int Speed = 0;
  int Parity = 0;
  friend bool operator==(const TLineSetting&, const TLineSetting&) = default;
};

// ParityBox entries in the order a detection tries them: none, even and odd first, since
// nearly every device uses one of them; mark and space only when chosen.
inline constexpr std::array<int, 5> kParityTryOrder{0, 2, 1, 3, 4};
// The parities tried unless others are chosen.
inline constexpr std::size_t kDefaultParityCount = 3;

// Speed by speed, each with every parity, in the order of the two lists.
std::vector<TLineSetting> DetectOrder(const std::vector<int>& speeds,
                                      const std::vector<int>& parities);

// The setting as the detection shows it: "19200 even".
std::string LineSettingText(std::int32_t bitsPerSecond, int parity);

// Fills DetectSpeedList with the speeds of SpeedBox, slowest first, and DetectParityList with
// the entries of ParityBox in kParityTryOrder, as the detection tries them: every speed and
// none, even and odd checked.
void FillDetectLists(IMainView& view);

// The settings checked in the two lists, in the order to try them; a checked speed that no
// SpeedBox entry has is left out.
std::vector<TLineSetting> CheckedDetectSettings(const IMainView& view);

}  // namespace vorbel
