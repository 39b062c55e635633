// What the terminal can do, as ready escape sequences (padding removed), for
// the renderer and the cursor moves.
#pragma once

#include <array>
#include <functional>
#include <string>

namespace zwerpel::terminal {

// An empty string or function means the terminal lacks the capability.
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
    std::string cr;       // carriage return
    std::function<std::string(int row, int column)> cup;  // 0-based
    // Relative moves by `count` cells; count 1 gives the one-step form.
    std::function<std::string(int count)> cuf;  // right
    std::function<std::string(int count)> cub;  // left
    std::function<std::string(int count)> cuu;  // up
    std::function<std::string(int count)> cud;  // down
    std::function<std::string(int column)> hpa;  // to a column of this row, 0-based
    std::function<std::string(int row)> vpa;     // to a row in this column, 0-based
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

}  // namespace zwerpel::terminal
