/*
 * Draws a small scene through the same Picture as the game screen, then enlarges its top left
 * corner into a square icon. Each icon pixel is looked up backwards from its place in the square,
 * so whole-number scales repeat pixels without blending.
 */
#include "render/icon.hpp"

#include <algorithm>

#include "render/picture.hpp"

namespace zwerpel::render {

namespace {

// Three columns by two rows of cells: 27 x 32 pixels.
constexpr int kIconColumns = 3;
constexpr int kIconRows = 2;

ScreenModel icon_cells() {
    ScreenModel model;
    model.at(1, 1) = Cell{'@', 15, 0, false};   // the snake
    model.at(1, 2) = Cell{'@', 15, 0, false};
    model.at(1, 3) = Cell{'\\', 14, 0, false};  // a deflector ahead of it
    model.at(2, 1) = Cell{249, 4, 0, false};    // a dot
    model.at(2, 2) = Cell{2, 10, 0, false};     // the monster
    model.at(2, 3) = Cell{249, 4, 0, false};
    return model;
}

}  // namespace

std::vector<std::uint32_t> icon_pixels(const Font& font, int size) {
    Picture picture(font);
    picture.update(icon_cells(), true, false);
    const int width = kIconColumns * kCellWidth;
    const int height = kIconRows * kCellHeight;
    // For size 64 both quotients are 2, so the cells fill 54 x 64 pixels with left 5 and top 0.
    // Below 32 the scale stays 1 and an offset can turn negative; the loop bounds then crop the
    // scene.
    const int scale = std::max(1, std::min(size / width, size / height));
    const int left = (size - width * scale) / 2;
    const int top = (size - height * scale) / 2;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(size) * size, 0);
    for (int y = std::max(top, 0); y < std::min(top + height * scale, size); ++y) {
        for (int x = std::max(left, 0); x < std::min(left + width * scale, size); ++x) {
            out[static_cast<std::size_t>(y) * size + x] =
                picture.pixels()[static_cast<std::size_t>((y - top) / scale) * kWidth + (x - left) / scale];
        }
    }
    return out;
}

}  // namespace zwerpel::render
