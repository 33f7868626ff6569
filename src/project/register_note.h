// What the grid's tool tip tells of a register in the map: its name, its value as the map scales
// it with the unit, and its named bit fields, from the registers the grid holds.
#pragma once

#include <cstdint>
#include <string>

#include "engine/unit_types.h"
#include "project/register_map.h"

namespace vorbel {

// The note of the register at values[at] of a range read with the function: "Temperature:
// 23.5 °C", then a line per bit field ("Mode (4-7): 3"); empty when the map has no entry for
// it. A value over registers is told at each of its registers, from all of them once the grid
// holds them.
std::string RegisterNote(const TRegisterMap& map, std::uint8_t function, const TRegArray& values,
                         std::size_t at);

}  // namespace vorbel
