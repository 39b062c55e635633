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

// The cells at `scale`, centred in `size` x `size` pixels of black.
std::vector<std::uint32_t> icon_at_scale(const Font& font, int size, int scale) {
    Picture picture(font);
    picture.update(icon_cells(), true, false);
    const int width = kIconColumns * kCellWidth;
    const int height = kIconRows * kCellHeight;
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

}  // namespace

std::vector<std::uint32_t> icon_pixels(const Font& font, int size) {
    const int scale = std::max(1, std::min(size / (kIconColumns * kCellWidth), size / (kIconRows * kCellHeight)));
    return icon_at_scale(font, size, scale);
}

std::vector<std::uint32_t> maskable_icon_pixels(const Font& font, int size) {
    const int width = kIconColumns * kCellWidth;
    const int height = kIconRows * kCellHeight;
    // The largest whole scale whose corners stay inside the safe circle:
    // (width * scale)^2 + (height * scale)^2 <= (safe diameter)^2.
    const double safe = kMaskableSafeZone * size;
    int scale = 1;
    while (static_cast<double>((scale + 1) * (scale + 1)) * (width * width + height * height) <= safe * safe) ++scale;
    return icon_at_scale(font, size, scale);
}

}  // namespace zwerpel::render
