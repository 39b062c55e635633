// For the renderer's tests: an xterm-like terminal's sequences and its
// variants, a screen to start from, and the check that a terminal shows the
// model exactly.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/cp437.hpp"
#include "platform/terminal/render/renderer.hpp"
#include "support/vt_screen.hpp"

namespace zwerpel::testing::renderer_check {

using terminal::TermCaps;

// The ANSI colour number of each PC colour 0-7: the PC counts blue, green,
// cyan, red, magenta, brown, grey; ANSI red, green, yellow, blue, magenta,
// cyan, white.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// An xterm-like terminal, with 16 or 8 colours.
inline TermCaps ansi_caps(int colours) {
    TermCaps caps;
    caps.sgr0 = "\033[0m";
    caps.bold = "\033[1m";
    caps.blink = "\033[5m";
    caps.civis = "\033[?25l";
    caps.cnorm = "\033[?25h";
    caps.clear = "\033[H\033[2J";
    caps.smir = "\033[4h";
    caps.rmir = "\033[4l";
    caps.ich1 = "\033[@";
    caps.cup = [](int r, int c) { return "\033[" + std::to_string(r + 1) + ";" + std::to_string(c + 1) + "H"; };
    auto relative = [](char final) {
        return [final](int n) { return n == 1 ? std::string("\033[") + final : "\033[" + std::to_string(n) + final; };
    };
    caps.cuf = relative('C');
    caps.cub = [](int n) { return n == 1 ? std::string("\b") : "\033[" + std::to_string(n) + "D"; };
    caps.cuu = relative('A');
    caps.cud = relative('B');
    caps.hpa = [](int c) { return "\033[" + std::to_string(c + 1) + "G"; };
    caps.vpa = [](int r) { return "\033[" + std::to_string(r + 1) + "d"; };
    caps.cr = "\r";
    for (int pc = 0; pc < 16; ++pc) {
        const int ansi = kAnsiOfPc[pc & 7];
        caps.fg[pc] = colours >= 16 && pc >= 8 ? "\033[" + std::to_string(90 + ansi) + "m"
                                               : "\033[" + std::to_string(30 + ansi) + "m";
    }
    for (int pc = 0; pc < 8; ++pc) caps.bg[pc] = "\033[" + std::to_string(40 + kAnsiOfPc[pc]) + "m";
    caps.bright_is_bold = colours < 16;
    caps.auto_margins = true;
    caps.newline_glitch = true;
    return caps;
}

inline int ansi_of(int pc) { return pc < 8 ? kAnsiOfPc[pc] : 8 + kAnsiOfPc[pc - 8]; }

// Checks every cell of the 80x25 area and the cursor against the model.
inline void expect_shows(const VtScreen& vt, const ScreenModel& model, bool blink_on, bool emulated_blink,
                  const std::string& context) {
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const Cell& cell = model.cells[r][c];
            const bool hidden = emulated_blink && cell.blink && !blink_on;
            const std::string glyph = hidden ? " " : cp437_glyph_utf8(cell.code);
            const auto& seen = vt.at(r, c);
            ASSERT_EQ(seen.glyph, glyph) << context << " at " << r + 1 << "," << c + 1;
            ASSERT_EQ(seen.bg, kAnsiOfPc[cell.bg]) << context << " background at " << r + 1 << "," << c + 1;
            if (glyph == " ") continue;  // a blank's foreground cannot be seen
            ASSERT_EQ(vt.seen_fg(r, c), ansi_of(cell.fg)) << context << " foreground at " << r + 1 << "," << c + 1;
            ASSERT_EQ(seen.blink, !emulated_blink && cell.blink) << context << " blink at " << r + 1 << "," << c + 1;
        }
    }
    ASSERT_EQ(vt.cursor_visible(), model.cursor_visible) << context;
    if (model.cursor_visible) {
        ASSERT_EQ(vt.cursor_row(), model.row - 1) << context;
        ASSERT_EQ(vt.cursor_column(), model.column - 1) << context;
    }
    ASSERT_EQ(vt.scrolls(), 0) << context;
}

struct TerminalKind {
    const char* name;
    int colours;
    bool blink_attribute;
    bool newline_glitch;
    int rows, columns;
    bool auto_margins = true;
    bool ansi_reset = true;      // false: a reset the renderer cannot combine with colours
    bool relative_moves = true;  // false: absolute moves only
};

// The terminal of `setup`, from the xterm-like one.
inline TermCaps caps_for(const TerminalKind& setup) {
    TermCaps caps = ansi_caps(setup.colours);
    if (!setup.blink_attribute) caps.blink.clear();
    caps.newline_glitch = setup.newline_glitch;
    caps.auto_margins = setup.auto_margins;
    if (!setup.ansi_reset) caps.sgr0 = "\033[0;10m";
    if (!setup.relative_moves) {
        caps.cuf = caps.cub = caps.cuu = caps.cud = caps.hpa = caps.vpa = nullptr;
        caps.cr.clear();
    }
    return caps;
}

inline ScreenModel sample_screen() {
    ScreenModel model;
    for (int c = 11; c <= 67; ++c)
        for (int r = 5; r <= 17; ++r) model.at(r, c) = Cell{249, 4, 0, false};
    const std::string status = cp437("║     Beurt :     1    ║     Puntjes :   581    ║");
    for (int i = 0; i < static_cast<int>(status.size()); ++i)
        model.at(22, 3 + i) = Cell{static_cast<std::uint8_t>(status[i]), 12, 0, false};
    return model;
}

}  // namespace zwerpel::testing::renderer_check
