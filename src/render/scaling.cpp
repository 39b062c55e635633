/*
 * Fits the picture into a target of any size and copies parts of it there, enlarged by a whole
 * factor. place chooses the factor and the margins; copy_scaled maps a picture rectangle through
 * scaled and clipped, then works back from each target pixel to the picture pixel it shows.
 */
#include "render/scaling.hpp"

#include <algorithm>
#include <cstring>

namespace zwerpel::render {

Placement place(int width, int height) {
    Placement p;
    // At 1500x900 both quotients are 2, so the scale is 2 and the margins are 30 and 50.
    p.scale = std::max(1, std::min(width / kWidth, height / kHeight));
    // A window smaller than the picture shows its top left part.
    p.x = std::max(0, (width - kWidth * p.scale) / 2);
    p.y = std::max(0, (height - kHeight * p.scale) / 2);
    return p;
}

Rect scaled(const Rect& rect, const Placement& p) {
    return {p.x + rect.x * p.scale, p.y + rect.y * p.scale, rect.w * p.scale, rect.h * p.scale};
}

Rect clipped(const Rect& rect, int width, int height) {
    const int x0 = std::clamp(rect.x, 0, width), x1 = std::clamp(rect.x + rect.w, 0, width);
    const int y0 = std::clamp(rect.y, 0, height), y1 = std::clamp(rect.y + rect.h, 0, height);
    // A rectangle wholly outside gets size 0, never a negative one.
    if (x0 >= x1 || y0 >= y1) return {x0, y0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

namespace {

void store(std::uint8_t* at, std::uint32_t value, int bytes) {
    switch (bytes) {
        case 4: std::memcpy(at, &value, 4); break;
        case 2: {
            const auto v = static_cast<std::uint16_t>(value);
            std::memcpy(at, &v, 2);
            break;
        }
        default: {
            // Three bytes in the machine's order, as SDL keeps them.
            std::uint8_t b[4];
            std::memcpy(b, &value, 4);
            std::memcpy(at, b, 3);
            break;
        }
    }
}

}  // namespace

void copy_scaled(const std::vector<std::uint32_t>& pixels, const Rect& rect, const Placement& p,
                 const ColourMap& colours, const Target& target) {
    // Clipping is against the target only, so rect itself must lie inside the picture.
    const Rect out = clipped(scaled(rect, p), target.width, target.height);
    if (out.w == 0 || out.h == 0) return;
    const int x0 = out.x, x1 = out.x + out.w, y0 = out.y, y1 = out.y + out.h;
    const int bytes = target.bytes_per_pixel;
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* row = target.pixels + static_cast<std::size_t>(y) * target.pitch;
        const int source_y = (y - p.y) / p.scale;
        // The rows of one picture row are the same: build the first, copy it.
        if (y > y0 && source_y == (y - 1 - p.y) / p.scale) {
            // At scale 2 and p.y 50, rows 50 and 51 both show picture row 0. The y > y0 test
            // ensures that the row above was written in this call.
            std::memcpy(row + x0 * bytes, row - target.pitch + x0 * bytes, static_cast<std::size_t>(x1 - x0) * bytes);
            continue;
        }
        const std::uint32_t* source = pixels.data() + static_cast<std::size_t>(source_y) * kWidth;
        for (int x = x0; x < x1; ++x) {
            // The colour map holds values already in the target's pixel format; store writes their
            // low bytes.
            store(row + x * bytes, colours[colour_index(source[(x - p.x) / p.scale])], bytes);
        }
    }
}

}  // namespace zwerpel::render
