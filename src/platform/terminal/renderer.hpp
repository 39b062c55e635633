// Turns the 80x25 cell model into terminal output, sending only what changed.
//
// The renderer remembers what the terminal shows (cells, colours, where the
// cursor stands) and produces the bytes that bring it to the next model:
// changed cells only, no colour change the terminal already has, and the
// cheapest cursor move. It does no I/O; the platform writes its bytes, and
// the tests read them.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/types.hpp"
#include "platform/terminal/glyphs.hpp"

namespace zwerpel::terminal {

// What the terminal can do, as ready escape sequences (padding removed).
// An empty string means the terminal lacks the capability.
struct TermCaps {
    std::string sgr0;     // all attributes off
    std::string bold;
    std::string blink;    // empty: the renderer blinks the cells itself
    std::string civis;    // cursor hidden
    std::string cnorm;    // cursor as normal
    std::string clear;    // clear the screen and home the cursor
    std::string ich1;     // insert one blank
    std::string smir;     // insert mode on / off
    std::string rmir;
    std::function<std::string(int row, int column)> cup;  // 0-based
    std::function<std::string(int count)> cuf;            // move right; may be empty
    // Foreground sequence per PC colour 0-15. On a terminal with 8 colours
    // entries 8-15 repeat 0-7 and `bright_is_bold` is set.
    std::array<std::string, 16> fg;
    std::array<std::string, 8> bg;  // background per PC colour 0-7
    bool bright_is_bold = false;
    bool auto_margins = false;      // writing the last column wraps
    bool newline_glitch = false;    // ... but only at the next character (xenl)
};

// The terminal's ANSI colour number for each PC colour 0-7: the PC counts
// blue, green, red as bits 0, 1, 2; ANSI counts red, green, blue.
inline constexpr std::array<int, 8> kAnsiForPc = {0, 4, 2, 6, 1, 5, 3, 7};

class Renderer {
public:
    Renderer() = default;
    Renderer(TermCaps caps, GlyphMode mode, int rows, int columns);

    // The terminal's current size; the model is drawn at its top left.
    void set_size(int rows, int columns);

    // Bytes that make the terminal show `screen`. `blink_on` is the phase of
    // the blink the renderer does itself where the terminal has none: cells
    // that blink show their glyph when it is true and a blank when false.
    std::string update(const ScreenModel& screen, bool blink_on);

    // Forgets what the terminal shows; the next update clears the terminal
    // and draws every cell. For a resize, a resume, or anything else that may
    // have disturbed the terminal.
    void invalidate();

    // Bytes that clear the terminal and show `lines` centred on it, in its
    // own colours, cursor hidden. The next update redraws everything.
    std::string notice(const std::vector<std::string>& lines);

    // True when the terminal has no blink attribute, so update's `blink_on`
    // matters.
    bool emulates_blink() const { return caps_.blink.empty(); }

private:
    struct Pen {
        bool known = false;
        int fg = -1;  // index into caps_.fg, -1 the terminal's default
        int bg = -1;
        bool bold = false;
        bool blink = false;
    };

    Cell visible_cell(const Cell& cell, bool blink_on) const;
    bool looks_same(const Cell& a, const Cell& b) const;
    bool pen_draws(const Cell& cell) const;
    void set_pen(const Cell& cell);
    void move_to(int row, int column);
    void put(int row, int column, const Cell& cell);
    void put_bottom_right(const ScreenModel& screen, bool blink_on);
    bool bottom_right_trap() const;

    TermCaps caps_;
    GlyphMode mode_ = GlyphMode::Unicode;
    int rows_ = kRows;
    int columns_ = kColumns;

    std::array<std::array<Cell, kColumns>, kRows> shown_{};
    bool shown_valid_ = false;
    int cursor_row_ = -1;  // where the terminal's cursor stands; -1 unknown
    int cursor_column_ = -1;
    int cursor_shown_ = -1;  // 0 hidden, 1 shown, -1 unknown
    Pen pen_;
    std::string out_;
};

}  // namespace zwerpel::terminal
