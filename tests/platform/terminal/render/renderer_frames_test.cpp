// The renderer's bytes for frames that tempt it to send too many: each must
// show the model exactly and take the shortest cursor moves, colour changes
// and order of the runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/terminal/render/renderer.hpp"
#include "support/renderer_check.hpp"
#include "support/vt_screen.hpp"

namespace zwerpel::terminal {
namespace {

using zwerpel::testing::VtScreen;
using namespace zwerpel::testing::renderer_check;

// Frames whose bytes a careless renderer inflates: each case draws a screen,
// makes a first change (which leaves the cursor and the colours somewhere),
// then a second, whose bytes are checked, and the terminal must show the
// model exactly. `earlier` is what the renderer sent before it chose cursor
// moves, colour changes and the order of the runs with care.
struct FrameCase {
    const char* name;
    TerminalKind terminal;
    std::function<void(ScreenModel&)> first, second;
    const char* bytes;
    const char* earlier;
};

Cell glyph(char ch, int fg, int bg = 0, bool blink = false) {
    return Cell{static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(fg), static_cast<std::uint8_t>(bg), blink};
}

TEST(Renderer, EachFrameTakesTheShortestMovesColoursAndOrder) {
    const TerminalKind xterm{"xterm", 16, true, true, 25, 80};
    const TerminalKind eight{"8 colours", 8, true, true, 25, 80};
    const TerminalKind no_wrap{"margins off", 16, true, true, 25, 80, false};
    const FrameCase cases[] = {
        {"a blank whose foreground changes is left alone", xterm,
         [](ScreenModel& m) { m.at(6, 20) = Cell{32, 4, 0, false}; },
         [](ScreenModel& m) { m.at(6, 20) = Cell{32, 12, 0, false}; }, "", ""},
        {"the cell just drawn again: a backspace", xterm,
         [](ScreenModel& m) { m.at(6, 20) = glyph('@', 15); },
         [](ScreenModel& m) { m.at(6, 20) = glyph('*', 15); }, "\b*", "\033[6;20H*"},
        {"a row down and a column back", xterm,
         [](ScreenModel& m) { m.at(6, 20) = glyph('@', 15); },
         [](ScreenModel& m) { m.at(7, 20) = glyph('@', 15); }, "\033[B\b@", "\033[7;20H@"},
        {"to the first column: a carriage return", xterm,
         [](ScreenModel& m) { m.at(6, 20) = glyph('@', 15); },
         [](ScreenModel& m) { m.at(6, 1) = glyph('<', 15); }, "\r<", "\033[6;1H<"},
        {"foreground and background in one sequence", xterm,
         [](ScreenModel& m) { m.at(6, 20) = glyph('@', 15); },
         [](ScreenModel& m) { m.at(6, 21) = glyph('x', 14, 1); }, "\033[93;44mx", "\033[93m\033[44mx"},
        {"a reset where it is shorter than switching off", eight,
         [](ScreenModel& m) { m.at(6, 20) = glyph('!', 11, 1, true); },
         [](ScreenModel& m) { m.at(6, 21) = glyph('.', 2); }, "\033[0;32;40m.", "\033[0m\033[32m\033[40m."},
        {"after the last column, with the margins off, the cursor is known", no_wrap,
         [](ScreenModel& m) { m.at(6, 80) = glyph('>', 15); },
         [](ScreenModel& m) { m.at(6, 79) = glyph('-', 15); }, "\b-", "\033[6;79H-"},
        {"runs of one colour go out together, the nearest first", xterm,
         [](ScreenModel& m) { m.at(10, 10) = glyph('a', 2); },
         [](ScreenModel& m) {
             m.at(3, 5) = glyph('b', 4);
             m.at(3, 40) = glyph('c', 2);
             m.at(10, 12) = glyph('d', 2);
             m.at(9, 12) = glyph('e', 4);
         },
         "\033[Cd\033[3;40Hc\033[5G\033[31mb\033[9;12He",
         "\033[3;5H\033[31mb\033[34C\033[32mc\033[9;12H\033[31me\033[10;12H\033[32md"},
    };
    for (const FrameCase& test : cases) {
        Renderer renderer(caps_for(test.terminal), GlyphMode::Unicode, 25, 80);
        VtScreen vt(25, 80, test.terminal.auto_margins, test.terminal.newline_glitch);
        ScreenModel model = sample_screen();
        vt.feed(renderer.update(model, true));
        test.first(model);
        vt.feed(renderer.update(model, true));
        test.second(model);
        const std::string bytes = renderer.update(model, true);
        vt.feed(bytes);
        expect_shows(vt, model, true, false, test.name);
        EXPECT_EQ(bytes, test.bytes) << test.name;
        if (*test.earlier != '\0') {
            EXPECT_LT(bytes.size(), std::string(test.earlier).size()) << test.name;
        }
    }
}

}  // namespace
}  // namespace zwerpel::terminal
