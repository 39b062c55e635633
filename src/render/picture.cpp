/*
 * Keeps a pixel buffer in step with the text screen by redrawing just the cells that look
 * different. update reduces each cell to a Look, compares it with the one stored in drawn_, and
 * calls draw where they differ. Blink and cursor phases are part of the Look, so a phase change
 * redraws the cells it affects and no others. While valid_ is false the stored looks are not
 * trusted and every cell is drawn.
 */
#include "render/picture.hpp"

namespace zwerpel::render {

const std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

// The VGA shows the line-drawing codes with their eighth column repeated in
// the ninth, so horizontal lines and blocks join across cells; every other
// code has a blank ninth column.
bool joins_next_cell(std::uint8_t code) { return code >= 192 && code <= 223; }

// Rows of the cell the underline cursor covers.
constexpr int kCursorTop = 14;
constexpr int kCursorBottom = 15;

}  // namespace

// The font is kept by reference, so it must outlive the picture.
Picture::Picture(const Font& font) : font_(font), pixels_(static_cast<std::size_t>(kWidth) * kHeight, 0) {}

void Picture::invalidate() { valid_ = false; }

std::vector<Rect> Picture::update(const ScreenModel& model, bool blink_on, bool cursor_on) {
    std::vector<Rect> changed;
    for (int row = 0; row < kRows; ++row) {
        int run_start = -1;
        // Runs one step past the last column, where differs stays false, so a run that reaches the
        // right edge is closed as well. Changed columns 3 to 5 of row 2 (counted from 0) give the
        // rectangle x 27, y 32, w 27, h 16.
        for (int column = 0; column <= kColumns; ++column) {
            bool differs = false;
            if (column < kColumns) {
                const Cell& cell = model.cells[row][column];
                Look look;
                look.code = cell.code;
                // The mask keeps the colour within the 16 entries of kPalette, which draw indexes
                // unchecked.
                look.fg = cell.fg & 15;
                look.bg = cell.bg & 15;
                look.text = !cell.blink || blink_on;
                // The model counts the cursor's row and column from 1, the loops from 0.
                look.cursor = model.cursor_visible && cursor_on && model.row == row + 1 &&
                              model.column == column + 1;
                differs = !valid_ || look != drawn_[row][column];
                if (differs) {
                    draw(row, column, look);
                    drawn_[row][column] = look;
                }
            }
            if (differs && run_start < 0) run_start = column;
            if (!differs && run_start >= 0) {
                changed.push_back({run_start * kCellWidth, row * kCellHeight,
                                   (column - run_start) * kCellWidth, kCellHeight});
                run_start = -1;
            }
        }
    }
    valid_ = true;
    return changed;
}

void Picture::draw(int row, int column, const Look& look) {
    const std::uint32_t fg = kPalette[look.fg];
    const std::uint32_t bg = kPalette[look.bg];
    const auto& glyph = font_.rows[look.code];
    std::uint32_t* top_left = pixels_.data() + static_cast<std::size_t>(row) * kCellHeight * kWidth +
                              static_cast<std::size_t>(column) * kCellWidth;
    for (int y = 0; y < kCellHeight; ++y) {
        std::uint32_t* out = top_left + static_cast<std::size_t>(y) * kWidth;
        // The cursor rows take the foreground over all nine columns, even while blinking text is
        // hidden.
        if (look.cursor && y >= kCursorTop && y <= kCursorBottom) {
            for (int x = 0; x < kCellWidth; ++x) out[x] = fg;
            continue;
        }
        const unsigned bits = look.text ? glyph[y] : 0u;
        for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80u >> x)) != 0 ? fg : bg;
        // Bit 0 is the glyph's eighth column. Hidden text has no bits set, so its ninth column
        // falls back to the background too.
        out[8] = joins_next_cell(look.code) && (bits & 1u) != 0 ? fg : bg;
    }
}

}  // namespace zwerpel::render
