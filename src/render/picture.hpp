// The text screen as a VGA shows it: the 80x25 cell model drawn into a
// 720x400 picture of 9x16 cells in the 16 text colours, with blinking text
// and the underline cursor. Pure: no display, no clock of its own.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "console/types.hpp"
#include "render/font.hpp"

namespace zwerpel::render {

inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;
inline constexpr int kWidth = kColumns * kCellWidth;  // 720
inline constexpr int kHeight = kRows * kCellHeight;   // 400

// The text-mode palette, 0xRRGGBB, by colour number.
extern const std::array<std::uint32_t, 16> kPalette;

// A rectangle of the picture, in pixels.
struct Rect {
    int x, y, w, h;

    friend bool operator==(const Rect&, const Rect&) = default;
};

class Picture {
public:
    explicit Picture(const Font& font);

    // kWidth * kHeight pixels, 0x00RRGGBB, row by row from the top left.
    const std::vector<std::uint32_t>& pixels() const { return pixels_; }

    // Draws the cells whose look changed since the last update: blinking
    // text shows its foreground only while `blink_on`; the cursor, when the
    // model shows it, only while `cursor_on` (the phases come from the
    // console's blink rule, console/blink.hpp). Returns the changed areas: one
    // rectangle per run of neighbouring changed cells in a text row.
    std::vector<Rect> update(const ScreenModel& model, bool blink_on, bool cursor_on);

    // Forgets what was drawn, so the next update redraws every cell.
    void invalidate();

private:
    // What one cell looks like on the picture.
    struct Look {
        std::uint8_t code = 0;
        std::uint8_t fg = 0;
        std::uint8_t bg = 0;
        bool text = false;    // foreground shown
        bool cursor = false;  // underline shown

        friend bool operator==(const Look&, const Look&) = default;
    };

    void draw(int row, int column, const Look& look);

    const Font& font_;
    std::vector<std::uint32_t> pixels_;
    std::array<std::array<Look, kColumns>, kRows> drawn_{};
    bool valid_ = false;
};

}  // namespace zwerpel::render
