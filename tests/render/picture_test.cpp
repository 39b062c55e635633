// The picture of the text screen: glyphs and colours against the font file's
// own bits, the ninth column, blinking text, the cursor, and which areas an
// update reports as changed.
#include <gtest/gtest.h>

#include <vector>

#include "render/picture.hpp"
#include "support/raw_font.hpp"

namespace zwerpel::render {
namespace {

using testing::raw_glyph_row;

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        raw_ = testing::raw_font_file();
        std::string error;
        auto font = load_font(default_font_path(), &error);
        ASSERT_TRUE(font) << error;
        font_ = *font;
    }

    // The pixel at (x, y) of the cell at 1-based row, column.
    std::uint32_t pixel(const Picture& picture, int row, int column, int x, int y) const {
        return picture.pixels()[static_cast<std::size_t>((row - 1) * 16 + y) * 720 + (column - 1) * 9 + x];
    }

    // The font file's bit for pixel (x, y) of `code`, x in 0-7, leftmost first.
    bool file_bit(int code, int x, int y) const { return (raw_glyph_row(raw_, code, y) >> (7 - x)) & 1; }

    void put(int row, int column, std::uint8_t code, std::uint8_t fg, std::uint8_t bg, bool blink = false) {
        model_.at(row, column) = Cell{code, fg, bg, blink};
    }

    std::vector<std::uint8_t> raw_;
    Font font_;
    ScreenModel model_;
};

TEST_F(PictureTest, TheScreenIs720By400InTheVgaTextColours) {
    EXPECT_EQ(kWidth, 720);
    EXPECT_EQ(kHeight, 400);
    const std::array<std::uint32_t, 16> vga = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                               0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                               0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    EXPECT_EQ(kPalette, vga);
    Picture picture(font_);
    EXPECT_EQ(picture.pixels().size(), 720u * 400u);
}

TEST_F(PictureTest, CellsShowTheFontsBitsInTheirColours) {
    // Letters, the monster's face and a shade, in several colour pairs and
    // corners of the screen.
    const struct {
        int row, column;
        std::uint8_t code, fg, bg;
    } cells[] = {{1, 1, 'A', 14, 1}, {1, 2, 'g', 7, 0}, {12, 40, 1, 12, 6}, {25, 80, 177, 15, 4}, {25, 1, 2, 9, 2}};
    for (const auto& c : cells) put(c.row, c.column, c.code, c.fg, c.bg);
    Picture picture(font_);
    picture.update(model_, true, true);
    for (const auto& c : cells) {
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 8; ++x) {
                ASSERT_EQ(pixel(picture, c.row, c.column, x, y), kPalette[file_bit(c.code, x, y) ? c.fg : c.bg])
                    << "code " << int(c.code) << " at " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(pixel(picture, 2, 1, 3, 3), kPalette[0]);  // an untouched blank cell
}

TEST_F(PictureTest, OnlyTheLineDrawingCodesRepeatTheirEighthColumnIntoTheNinth) {
    // Codes with their eighth column lit in some row, inside and outside 192-223.
    const int codes[] = {176, 177, 178, 191, 192, 196, 205, 219, 223, 241, 'M'};
    int column = 1;
    for (int code : codes) put(3, column++, static_cast<std::uint8_t>(code), 10, 1);
    Picture picture(font_);
    picture.update(model_, true, true);
    column = 1;
    for (int code : codes) {
        bool eighth_lit = false;
        for (int y = 0; y < 16; ++y) {
            eighth_lit = eighth_lit || file_bit(code, 7, y);
            const bool joins = code >= 192 && code <= 223 && file_bit(code, 7, y);
            EXPECT_EQ(pixel(picture, 3, column, 8, y), kPalette[joins ? 10 : 1]) << "code " << code << " row " << y;
        }
        if (code != 191) {
            EXPECT_TRUE(eighth_lit) << "fixture: code " << code;
        }
        ++column;
    }
    // A run of full blocks is one solid bar, seams and all.
    for (int x = 0; x < 9; ++x) EXPECT_EQ(pixel(picture, 3, 8, x, 0), kPalette[10]);
}

TEST_F(PictureTest, BlinkingTextShowsItsForegroundOnlyInTheOnPhase) {
    put(5, 10, 219, 14, 4, true);
    put(5, 11, 'B', 15, 0, false);
    Picture picture(font_);
    picture.update(model_, false, true);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 9; ++x) ASSERT_EQ(pixel(picture, 5, 10, x, y), kPalette[4]);
    }
    EXPECT_EQ(pixel(picture, 5, 11, 1, 5), kPalette[file_bit('B', 1, 5) ? 15 : 0]);
    picture.update(model_, true, true);
    EXPECT_EQ(pixel(picture, 5, 10, 4, 8), kPalette[14]);
}

TEST_F(PictureTest, TheVisibleCursorUnderlinesItsCellInTheForegroundWhileOn) {
    put(7, 20, 'a', 13, 1);
    model_.row = 7;
    model_.column = 20;
    model_.cursor_visible = true;
    Picture picture(font_);
    picture.update(model_, true, true);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 9; ++x) {
            const bool lit = y >= 14 || (x < 8 && file_bit('a', x, y));
            ASSERT_EQ(pixel(picture, 7, 20, x, y), kPalette[lit ? 13 : 1]) << x << "," << y;
        }
    }
    const struct {
        bool visible, on;
    } hidden[] = {{true, false}, {false, true}};
    for (const auto& h : hidden) {
        model_.cursor_visible = h.visible;
        picture.update(model_, true, h.on);
        for (int y = 14; y < 16; ++y) {
            for (int x = 0; x < 8; ++x) ASSERT_EQ(pixel(picture, 7, 20, x, y), kPalette[file_bit('a', x, y) ? 13 : 1]);
        }
    }
}

TEST_F(PictureTest, AnUpdateRedrawsAndReportsOnlyRunsOfChangedCells) {
    Picture picture(font_);
    std::vector<Rect> all;
    for (int row = 0; row < 25; ++row) all.push_back({0, row * 16, 720, 16});
    EXPECT_EQ(picture.update(model_, true, true), all);
    EXPECT_TRUE(picture.update(model_, true, true).empty());

    put(2, 5, 'x', 7, 0);
    put(2, 6, 'y', 7, 0);
    put(2, 7, 'z', 7, 0);
    put(2, 9, 'w', 7, 0);
    put(25, 80, ' ', 7, 3);  // a colour change alone
    put(9, 1, 219, 4, 0, true);
    put(9, 2, 219, 4, 0, true);
    model_.row = 20;
    model_.column = 3;
    model_.cursor_visible = true;
    const std::vector<Rect> changed = {{36, 16, 27, 16}, {72, 16, 9, 16}, {0, 128, 18, 16}, {18, 304, 9, 16},
                                       {711, 384, 9, 16}};
    EXPECT_EQ(picture.update(model_, true, true), changed);

    // The blink phase changes only blinking cells, the cursor phase only the cursor's.
    EXPECT_EQ(picture.update(model_, false, true), (std::vector<Rect>{{0, 128, 18, 16}}));
    EXPECT_EQ(picture.update(model_, false, false), (std::vector<Rect>{{18, 304, 9, 16}}));

    picture.invalidate();
    EXPECT_EQ(picture.update(model_, false, false), all);
}

}  // namespace
}  // namespace zwerpel::render
