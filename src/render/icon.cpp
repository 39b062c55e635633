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

// Smaller than the cells (a 16, 22 or 24 pixel icon): the cells shrunk to
// fit, each pixel the mean of the picture's pixels it covers (a box filter
// that counts the covered fraction of each), centred on black.
std::vector<std::uint32_t> shrunk(const Font& font, int size) {
    Picture picture(font);
    picture.update(icon_cells(), true, false);
    const int width = kIconColumns * kCellWidth;
    const int height = kIconRows * kCellHeight;
    const double step = static_cast<double>(height) / size;  // the height decides: the cells are taller
    const int shown_width = static_cast<int>(width / step + 0.5);
    const int left = (size - shown_width) / 2;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(size) * size, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = left; x < left + shown_width; ++x) {
            const double x0 = (x - left) * step, x1 = std::min(x0 + step, static_cast<double>(width));
            const double y0 = y * step, y1 = y0 + step;
            double sum[3] = {0, 0, 0}, area = 0;
            for (int sy = static_cast<int>(y0); sy < height && sy < y1; ++sy) {
                const double h = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
                for (int sx = static_cast<int>(x0); sx < width && sx < x1; ++sx) {
                    const double w = std::min<double>(sx + 1, x1) - std::max<double>(sx, x0);
                    const std::uint32_t p = picture.pixels()[static_cast<std::size_t>(sy) * kWidth + sx];
                    for (int c = 0; c < 3; ++c) sum[c] += w * h * ((p >> (16 - 8 * c)) & 0xFF);
                    area += w * h;
                }
            }
            std::uint32_t pixel = 0;
            for (int c = 0; c < 3; ++c) pixel |= static_cast<std::uint32_t>(sum[c] / area + 0.5) << (16 - 8 * c);
            out[static_cast<std::size_t>(y) * size + x] = pixel;
        }
    }
    return out;
}

}  // namespace

std::vector<std::uint32_t> icon_pixels(const Font& font, int size) {
    if (size < kIconRows * kCellHeight) return shrunk(font, size);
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
