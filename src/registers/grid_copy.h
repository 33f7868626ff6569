// Copying the selected cells of a register grid as text for the clipboard.
#pragma once

#include <string>

#include "registers/register_grid.h"

namespace vorbel {

// Row by row, each cell as one blank and its text padded with blanks to 16 characters (a longer
// text whole), each row ended by CR LF.
std::string CopyCells(const TGridSnapshot& snapshot, const TGridRect& selection);

// The same cells as a spreadsheet takes them: the texts of a row separated by tabs, the rows by
// line feeds (the clipboard makes them CR LF where the platform wants that), nothing after the
// last, so that a single cell pastes into a field as its bare text.
std::string CopyCellsAsTable(const TGridSnapshot& snapshot, const TGridRect& selection);

}  // namespace vorbel
