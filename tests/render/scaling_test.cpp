// Placing the picture in the window: the scale, the black border, and the
// copy of changed areas at that scale.
#include <gtest/gtest.h>

#include "render/scaling.hpp"

namespace zwerpel::render {
namespace {

// The scale is the smaller of the two whole quotients. For 1439x1200 they are 1439 / 720 = 1 and
// 1200 / 400 = 3, so the scale is 1, and the offset is half the rest rounded down: (1439 - 720) /
// 2 = 359. A window smaller than the picture keeps scale 1 and offset 0, not scale 0 or a negative
// offset.
TEST(Scaling, TheLargestWholeScaleThatFitsCentredInTheWindow) {
    const struct {
        int width, height, scale, x, y;
    } cases[] = {
        {720, 400, 1, 0, 0},      {1440, 800, 2, 0, 0},  {1600, 900, 2, 80, 50},
        {1920, 1080, 2, 240, 140}, {2200, 800, 2, 380, 0}, {1439, 1200, 1, 359, 400},
        {500, 300, 1, 0, 0},  // too small: the top left part shows
    };
    for (const auto& c : cases) {
        const Placement p = place(c.width, c.height);
        EXPECT_EQ(p.scale, c.scale) << c.width << "x" << c.height;
        EXPECT_EQ(p.x, c.x) << c.width << "x" << c.height;
        EXPECT_EQ(p.y, c.y) << c.width << "x" << c.height;
    }
}

TEST(Scaling, AChangedAreaIsCopiedAsWholeBlocksInTheTargetFormat) {
    std::vector<std::uint32_t> picture(static_cast<std::size_t>(render::kWidth) * render::kHeight, 0);
    picture[1 * render::kWidth + 10] = 0xFFFF55;  // yellow at (10, 1)
    picture[2 * render::kWidth + 11] = 0xAA5500;  // brown at (11, 2)
    ColourMap colours{};
    // The slots hold values that are no palette colour, so a pixel copied without the lookup would
    // show. Yellow is entry 14 and becomes 114, brown is entry 6 and becomes 106, black becomes
    // 100.
    for (int i = 0; i < 16; ++i) colours[colour_index(render::kPalette[i])] = 100 + i;
    const Placement p{3, 5, 7};
    const int width = 60, height = 40;
    // A pixel that still holds 0xDEAD afterwards was not written, which catches a copy that spills
    // over its area.
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height, 0xDEAD);
    const Target target{reinterpret_cast<std::uint8_t*>(out.data()), width, height, width * 4, 4};
    copy_scaled(picture, {9, 0, 4, 3}, p, colours, target);  // x 9-12, y 0-2
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Picture columns 9 to 12 at scale 3 cover 27 up to 39, moved right by the offset 5.
            // Rows 0 to 2 cover 9 pixels, moved down by 7.
            const bool inside = x >= 5 + 27 && x < 5 + 39 && y >= 7 && y < 7 + 9;
            std::uint32_t expected = 0xDEAD;
            if (inside) {
                const int px = (x - 5) / 3, py = (y - 7) / 3;
                expected = px == 10 && py == 1 ? 114 : px == 11 && py == 2 ? 106 : 100;
            }
            ASSERT_EQ(out[static_cast<std::size_t>(y) * width + x], expected) << x << "," << y;
        }
    }
}

TEST(Scaling, AnAreaSentToTheWindowIsCutToTheWindow) {
    const struct {
        render::Rect rect;
        int width, height;
        render::Rect expected;
    } cases[] = {
        {{0, 0, 720, 400}, 720, 400, {0, 0, 720, 400}},    // fits
        {{0, 384, 720, 16}, 600, 500, {0, 384, 600, 16}},  // the right end cut off
        {{630, 352, 90, 48}, 720, 380, {630, 352, 90, 28}}, // the bottom cut off
        {{0, 0, 720, 400}, 1, 1, {0, 0, 1, 1}},            // a 1x1 window
        {{702, 0, 18, 16}, 300, 200, {300, 0, 0, 0}},      // wholly outside
        {{0, 384, 9, 16}, 1000, 300, {0, 300, 9, 0}},      // wholly below
    };
    for (const auto& c : cases) {
        const render::Rect got = clipped(c.rect, c.width, c.height);
        // An area without width or height shows nothing, so there the test asks only for emptiness
        // and leaves the position open.
        const bool empty = c.expected.w == 0 || c.expected.h == 0;
        EXPECT_TRUE(empty ? got.w == 0 || got.h == 0 : got == c.expected)
            << c.rect.x << "," << c.rect.y << " " << c.rect.w << "x" << c.rect.h << " in " << c.width << "x" << c.height;
    }
}

TEST(Scaling, TheSixteenColoursHaveSixteenSlots) {
    std::vector<int> seen;
    for (std::uint32_t rgb : render::kPalette) {
        const int index = colour_index(rgb);
        // Two colours in one slot would overwrite each other's value in the colour map, and one
        // would be drawn as the other.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), index), 0) << std::hex << rgb;
        seen.push_back(index);
    }
}

}  // namespace
}  // namespace zwerpel::render
