// The program's icon, drawn from its own screen: the snake's head and body,
// a deflector ahead, the monster between two dots.
#pragma once

#include <cstdint>
#include <vector>

#include "render/font.hpp"

namespace zwerpel::render {

// `size` x `size` pixels, 0x00RRGGBB row by row: the cells at the largest
// whole scale that fits, centred on black.
std::vector<std::uint32_t> icon_pixels(const Font& font, int size);

}  // namespace zwerpel::render
