/*
 * Keeps the state of the one flash and picks cell backgrounds from it. Start places the flash,
 * each Blink advances it, and CellBackground asks Covers while the grid is painted.
 */
#include "registers/echo_flash.h"

namespace vorbel {

namespace {
constexpr std::int32_t kBlinkSteps = 4;
}

void TEchoFlash::Start(std::uint16_t address, bool matched, std::int32_t gridStart,
                       std::int32_t gridRows) {
  if (gridRows > 0) {
    // Truncated towards zero like the grid's own arithmetic: an address below the start gives a
    // negative row, which no cell has.
    const std::int32_t d = static_cast<std::int32_t>(address) - gridStart;
    // Registers run down the rows, then into the next pair of columns: with start 100 and 10 rows,
    // address 123 gives 23, so column 4 and row 3.
    FlashCol = d / gridRows * 2;
    FlashRow = d % gridRows;
  } else {
    FlashCol = -2;
    FlashRow = -1;
  }
  FlashColor = matched ? colors::Lime : colors::Red;
  FlashCount = 0;
  FlashOn = true;
}

bool TEchoFlash::Blink() {
  if (!FlashOn) return false;
  ++FlashCount;
  // The fourth step ends the flash but still returns true, so that the colour of step 3 is painted
  // over.
  FlashOn = FlashCount < kBlinkSteps;
  return true;
}

bool TEchoFlash::Covers(int column, int row) const {
  return FlashOn && FlashCount % 2 == 1 && row == FlashRow &&
         (column == FlashCol || column == FlashCol + 1);
}

TColor SelectedColour(TColor colour) {
  // Worked per channel: 00h becomes F0h and FFh becomes 80h.
  const auto select = [](std::uint8_t c) { return static_cast<std::uint8_t>((~c | 0x80) & 0xF0); };
  return {select(colour.R), select(colour.G), select(colour.B)};
}

std::optional<TColor> CellBackground(int column, int row, bool selected, const TEchoFlash& flash) {
  std::optional<TColor> colour;
  if ((column / 2 + row) % 2 == 0) colour = colors::SkyBlue;
  if (flash.Covers(column, row)) colour = flash.FlashColor;
  if (!selected) return colour;
  return colour ? SelectedColour(*colour) : kSelectedWindowColour;
}

}  // namespace vorbel
