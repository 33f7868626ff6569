// The flash that confirms a written register, and the colour in which a register grid draws
// each cell: the chequer of register pairs, the flash, and the selected form of a colour.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/unit_types.h"

namespace vorbel {

// One flash for the whole program: the cells of the echoed register blink at the blink steps
// 1 and 3 after the echo, lime when the device echoed the written value, red otherwise.
struct TEchoFlash {
  bool FlashOn = false;
  std::int32_t FlashCount = 0;  // blink steps since the flash started, 0 to 4
  std::int32_t FlashCol = 0;    // address column of the flashed register
  std::int32_t FlashRow = 0;
  TColor FlashColor = colors::Lime;

  // Starts the flash anew (a running one is replaced). gridStart is the start address stored in
  // the grid at its last layout (-1 before the first), gridRows its row count; a grid without
  // rows colours no cell, and neither does an address outside the grid's cells.
  void Start(std::uint16_t address, bool matched, std::int32_t gridStart, std::int32_t gridRows);

  // One blink step; true when the grid is to be repainted.
  bool Blink();

  bool Covers(int column, int row) const;
};

// The colour of a selected cell: ((NOT c) OR 808080h) AND F0F0F0h on the 24-bit value.
TColor SelectedColour(TColor colour);

// The selected form of the grid's own colour, whatever colour the platform gives the grid.
inline constexpr TColor kSelectedWindowColour{240, 240, 240};

// The background of a cell; nothing means the grid's own colour (the window background).
std::optional<TColor> CellBackground(int column, int row, bool selected, const TEchoFlash& flash);

}  // namespace vorbel
