// Copying the selected cells of a register grid as text for the clipboard.
#pragma once

#include <string>

#include "registers/register_grid.h"

namespace vorbel {

// A block of cells, bounds included; a single current cell has Left == Right, Top == Bottom.
struct TGridRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

// Row by row, each cell as one blank and its text padded with blanks to 16 characters (a longer
// text whole), each row ended by CR LF.
std::string CopyCells(const TGridSnapshot& snapshot, const TGridRect& selection);

}  // namespace vorbel
