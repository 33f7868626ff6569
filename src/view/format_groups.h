// The register page's format controls as radio groups, each in the order of its format numbers:
// the address items of the grid's menu PopupMenu3 (TNumBase), its value items and the value
// format buttons (TValFormat). The page, the settings, the command line and the window's state
// all take them from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/value_formats.h"
#include "view/main_view.h"

namespace vorbel {

inline constexpr std::array<TControl, 3> kAddrFormatItems{TControl::Bin2, TControl::Dec2,
                                                          TControl::Hex2};
inline constexpr std::array<TControl, 4> kValueFormatItems{TControl::Bin3, TControl::Dec3,
                                                           TControl::Hex3, TControl::Hex4};
inline constexpr std::array<TControl, 4> kValueFormatButtons{
    TControl::SpeedButton7, TControl::SpeedButton8, TControl::SpeedButton9,
    TControl::SpeedButton10};

// WideFormatBox: the designed formats first, then every value over registers by the command
// line's name, in the order of AllWideFormats, whose place is the item's index.
inline std::vector<std::string> WideFormatItems() {
  std::vector<std::string> items;
  for (const TWideFormat& format : AllWideFormats())
    items.push_back(format.Kind == TWideKind::wkNone ? "Bin/Word/Int/Hex" : WideFormatName(format));
  return items;
}

// AddrNoteBox, in the order of TAddrNotation: the tab's number base, from one, the reference
// notation.
inline std::vector<std::string> AddrNoteItems() {
  return {"от 0", "от 1", "4xxxx"};
}

// Checks the control of the number and clears the others of its group.
template <std::size_t N>
void CheckOneOf(IMainView& view, const std::array<TControl, N>& group, std::int32_t number) {
  for (std::size_t i = 0; i < N; ++i)
    view.SetChecked(group[i], static_cast<std::int32_t>(i) == number);
}

// The number of the group's checked control; nothing when none is checked.
template <std::size_t N>
std::optional<std::int32_t> CheckedOneOf(const IMainView& view,
                                         const std::array<TControl, N>& group) {
  for (std::size_t i = 0; i < N; ++i) {
    if (view.Checked(group[i])) return static_cast<std::int32_t>(i);
  }
  return std::nullopt;
}

}  // namespace vorbel
