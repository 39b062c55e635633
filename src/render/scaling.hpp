// Where the 720x400 picture goes in a window of any size, and copying parts
// of it there at a whole-number scale. Pure, checked without a display.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "render/picture.hpp"

namespace zwerpel::render {

struct Placement {
    int scale = 1;  // every picture pixel becomes scale x scale
    int x = 0;      // top left of the picture in the window
    int y = 0;
};

// The largest whole scale (at least 1) at which the picture fits `width` x
// `height`, centred; what is left is the black border.
Placement place(int width, int height);

// `rect` of the picture, in window pixels.
Rect scaled(const Rect& rect, const Placement& placement);

// The part of `rect` (window pixels) inside a window of `width` x `height`;
// w or h is 0 when none of it is. The window system refuses an update that
// reaches outside the window, which one smaller than the picture would get.
Rect clipped(const Rect& rect, int width, int height);

// A window surface in memory: `pitch` bytes a row, `bytes_per_pixel` 2, 3 or 4.
struct Target {
    std::uint8_t* pixels;
    int width, height, pitch, bytes_per_pixel;
};

// The picture's 16 colours in the target's pixel format, looked up by the
// two high bits of each of red, green and blue (the palette's channels are
// 00, 55, AA and FF, so those bits tell them apart).
using ColourMap = std::array<std::uint32_t, 64>;
inline int colour_index(std::uint32_t rgb) {
    return static_cast<int>((rgb >> 18 & 0x30) | (rgb >> 12 & 0x0C) | (rgb >> 6 & 0x03));
}

// Copies `rect` of `pixels` (kWidth wide) to `target` at `placement`,
// clipped to the target.
void copy_scaled(const std::vector<std::uint32_t>& pixels, const Rect& rect, const Placement& placement,
                 const ColourMap& colours, const Target& target);

}  // namespace zwerpel::render
