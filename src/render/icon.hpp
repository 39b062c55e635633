// The program's icon, drawn from its own screen: the snake's head and body,
// a deflector ahead, the monster between two dots.
#pragma once

#include <cstdint>
#include <vector>

#include "render/font.hpp"

namespace zwerpel::render {

// `size` x `size` pixels, 0x00RRGGBB row by row: the cells at the largest
// whole scale that fits, centred on black; below their height (32 pixels),
// shrunk to fit.
std::vector<std::uint32_t> icon_pixels(const Font& font, int size);

// A platform may cut a maskable icon to any shape that keeps the centred
// circle of this share of its width (a phone's round or rounded launcher
// icons).
inline constexpr double kMaskableSafeZone = 0.8;

// The same cells for a maskable icon: at the largest whole scale whose
// every corner lies inside that circle, on black to the edges.
std::vector<std::uint32_t> maskable_icon_pixels(const Font& font, int size);

}  // namespace zwerpel::render
