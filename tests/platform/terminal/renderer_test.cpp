// The renderer: what it sends must leave the terminal showing the model, and
// it must send little more than the changed cells need.
#include "platform/terminal/renderer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "console/cp437.hpp"
#include "support/vt_screen.hpp"

namespace zwerpel::terminal {
namespace {

using zwerpel::testing::VtScreen;

// The ANSI colour number of each PC colour 0-7: the PC counts blue, green,
// cyan, red, magenta, brown, grey; ANSI red, green, yellow, blue, magenta,
// cyan, white.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// An xterm-like terminal, with 16 or 8 colours.
TermCaps ansi_caps(int colours) {
    // Callers take features away from the returned copy to describe a lesser terminal. An empty
    // string or an empty function stands for a capability the terminal lacks. The colour count
    // affects only the foreground strings and bright_is_bold.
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
    // Rows and columns come in counted from 0 and go out counted from 1: cup(5, 19) gives ESC [ 6
    // ; 20 H.
    caps.cup = [](int r, int c) { return "\033[" + std::to_string(r + 1) + ";" + std::to_string(c + 1) + "H"; };
    auto relative = [](char final) {
        // The final letter is captured by value because the returned function outlives this call.
        // A count of 1 is left out, as it is the default, which saves a byte: ESC [ C against ESC
        // [ 1 C.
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
        // The low three bits pick the hue and bit 3 means bright: 12 becomes 4, PC red, and so
        // ANSI 1.
        const int ansi = kAnsiOfPc[pc & 7];
        // With 16 colours, 12 gives 91. With 8 it gives 31, the same string as for 4, and
        // bright_is_bold tells the renderer that bold makes the difference.
        caps.fg[pc] = colours >= 16 && pc >= 8 ? "\033[" + std::to_string(90 + ansi) + "m"
                                               : "\033[" + std::to_string(30 + ansi) + "m";
    }
    for (int pc = 0; pc < 8; ++pc) caps.bg[pc] = "\033[" + std::to_string(40 + kAnsiOfPc[pc]) + "m";
    caps.bright_is_bold = colours < 16;
    caps.auto_margins = true;
    // A glyph in the last column leaves the cursor there until the next one arrives, as xterm
    // does. When this is false, the cursor wraps to the next row at once.
    caps.newline_glitch = true;
    return caps;
}

// Numbers the colours 0 to 15 as the emulated screen reports them: 12 gives 8 + 1 = 9. pc must lie
// in 0 to 15.
int ansi_of(int pc) { return pc < 8 ? kAnsiOfPc[pc] : 8 + kAnsiOfPc[pc - 8]; }

// Checks every cell of the 80x25 area and the cursor against the model.
void expect_shows(const VtScreen& vt, const ScreenModel& model, bool blink_on, bool emulated_blink,
                  const std::string& context) {
    // ASSERT_ leaves only this function, so a wrong frame is reported once, at its first wrong
    // cell, and the calling test goes on. The context then tells which terminal and step it was.
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const Cell& cell = model.cells[r][c];
            // Only a renderer that does the blinking itself has to replace the glyph; a terminal
            // with the attribute keeps the glyph in both phases.
            const bool hidden = emulated_blink && cell.blink && !blink_on;
            const std::string glyph = hidden ? " " : cp437_glyph_utf8(cell.code);
            const auto& seen = vt.at(r, c);
            ASSERT_EQ(seen.glyph, glyph) << context << " at " << r + 1 << "," << c + 1;
            // Backgrounds are checked for blanks as well, since they show there. cell.bg indexes
            // an eight-entry table and must stay below 8.
            ASSERT_EQ(seen.bg, kAnsiOfPc[cell.bg]) << context << " background at " << r + 1 << "," << c + 1;
            if (glyph == " ") continue;  // a blank's foreground cannot be seen
            // On 8 colours a cell of colour 12 was sent as 31 with bold and must still be seen as
            // 9.
            ASSERT_EQ(vt.seen_fg(r, c), ansi_of(cell.fg)) << context << " foreground at " << r + 1 << "," << c + 1;
            // When blinking is emulated the attribute must stay off even for cells that blink in
            // the model.
            ASSERT_EQ(seen.blink, !emulated_blink && cell.blink) << context << " blink at " << r + 1 << "," << c + 1;
        }
    }
    ASSERT_EQ(vt.cursor_visible(), model.cursor_visible) << context;
    // A hidden cursor may rest anywhere, which lets the renderer leave it where the last glyph
    // ended. Only a shown one must be at the model's place, which counts from 1.
    if (model.cursor_visible) {
        ASSERT_EQ(vt.cursor_row(), model.row - 1) << context;
        ASSERT_EQ(vt.cursor_column(), model.column - 1) << context;
    }
    ASSERT_EQ(vt.scrolls(), 0) << context;
}

// Random edits shaped like the program's: single cells, short texts, now and
// then a cleared screen or the cursor shown for the name editor.
void random_edit(ScreenModel& model, std::mt19937& rng) {
    static const unsigned char kCodes[] = {32, 32, 32, '@', 249, '/', '\\', 1, 219, 205, 186, 'a', '7', 0, 255, 176};
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int kind = pick(20);
    if (kind == 0) {
        const Cell fill{32, static_cast<std::uint8_t>(pick(16)), static_cast<std::uint8_t>(pick(8)), false};
        for (auto& row : model.cells) row.fill(fill);
        return;
    }
    if (kind == 1) {
        model.cursor_visible = !model.cursor_visible;
        model.row = 1 + pick(kRows);
        model.column = 1 + pick(kColumns);
        return;
    }
    const int count = 1 + pick(kind < 10 ? 3 : 12);
    const int r = pick(kRows);
    int c = pick(kColumns);
    const auto fg = static_cast<std::uint8_t>(pick(16));
    const auto bg = static_cast<std::uint8_t>(pick(3) == 0 ? pick(8) : 0);
    const bool blink = pick(6) == 0;
    // Glyphs vary within a run while colours and blink are shared. With c = 78 and count 5 only
    // columns 78 and 79 change.
    for (int k = 0; k < count && c < kColumns; ++k, ++c)
        model.cells[r][c] = Cell{kCodes[pick(static_cast<int>(sizeof kCodes))], fg, bg, blink};
}

// Tables fill this in by position, so the order of the fields matters. The last three have
// defaults and are given only where a terminal differs.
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
TermCaps caps_for(const TerminalKind& setup) {
    TermCaps caps = ansi_caps(setup.colours);
    if (!setup.blink_attribute) caps.blink.clear();
    caps.newline_glitch = setup.newline_glitch;
    caps.auto_margins = setup.auto_margins;
    if (!setup.ansi_reset) caps.sgr0 = "\033[0;10m";
    if (!setup.relative_moves) {
        // Leaves cup as the only way to move. An emptied std::function tests false, and calling it
        // would throw, so the renderer has to look before using one.
        caps.cuf = caps.cub = caps.cuu = caps.cud = caps.hpa = caps.vpa = nullptr;
        caps.cr.clear();
    }
    return caps;
}

TEST(Renderer, AfterEveryUpdateTheTerminalShowsTheModel) {
    const TerminalKind setups[] = {
        {"16 colours", 16, true, true, 25, 80},
        {"8 colours, bold for bright", 8, true, true, 25, 80},
        {"no blink attribute", 16, false, true, 25, 80},
        {"wraps at once at the last column", 16, true, false, 25, 80},
        {"larger terminal", 8, true, true, 30, 100},
        {"automatic margins off", 16, true, true, 25, 80, false},
        {"a reset of its own kind", 8, true, true, 25, 80, true, false},
        {"absolute moves only", 16, true, true, 25, 80, true, true, false},
    };
    for (const TerminalKind& setup : setups) {
        Renderer renderer(caps_for(setup), GlyphMode::Unicode, setup.rows, setup.columns);
        VtScreen vt(setup.rows, setup.columns, setup.auto_margins, setup.newline_glitch);
        std::mt19937 rng(2024);
        ScreenModel model;
        for (int step = 0; step < 400; ++step) {
            random_edit(model, rng);
            const bool blink_on = step % 3 != 0;
            // The renderer sends differences from its own record of the screen, so a cell it
            // wrongly takes for drawn would stay wrong until edited again. Comparing the whole
            // screen after each step catches that at the step where it happens.
            vt.feed(renderer.update(model, blink_on));
            expect_shows(vt, model, blink_on, !setup.blink_attribute,
                         std::string(setup.name) + ", step " + std::to_string(step));
        }
    }
}

ScreenModel sample_screen() {
    ScreenModel model;
    // These are 57 columns by 13 rows of red dots, 741 cells, on a screen otherwise blank. Nothing
    // blinks, which AnUnchangedScreenSendsNothing relies on.
    for (int c = 11; c <= 67; ++c)
        for (int r = 5; r <= 17; ++r) model.at(r, c) = Cell{249, 4, 0, false};
    // cp437 turns each glyph into one byte, so index plus 3 is the column. The 5 of 581 has index
    // 41 and lands in column 44, where the counter edits aim; changing the spacing breaks their
    // expected bytes.
    const std::string status = cp437("║     Beurt :     1    ║     Puntjes :   581    ║");
    for (int i = 0; i < static_cast<int>(status.size()); ++i)
        model.at(22, 3 + i) = Cell{static_cast<std::uint8_t>(status[i]), 12, 0, false};
    return model;
}

TEST(Renderer, AnUnchangedScreenSendsNothing) {
    Renderer renderer(ansi_caps(16), GlyphMode::Unicode, 25, 80);
    const ScreenModel model = sample_screen();
    EXPECT_FALSE(renderer.update(model, true).empty());
    EXPECT_EQ(renderer.update(model, true), "");
    EXPECT_EQ(renderer.update(model, false), "");  // nothing blinks
}

TEST(Renderer, AGameStepSendsOnlyMovesColoursAndGlyphs) {
    Renderer renderer(ansi_caps(16), GlyphMode::Unicode, 25, 80);
    ScreenModel model = sample_screen();
    renderer.update(model, true);

    // The snake's head moves on, its tail gives a dot back.
    model.at(6, 20) = Cell{'@', 15, 0, false};
    model.at(6, 15) = Cell{249, 4, 0, false};
    model.at(6, 15) = Cell{32, 7, 0, false};
    // The dots between are red, the pen is not: a move right is shortest.
    EXPECT_EQ(renderer.update(model, true), "\033[6;15H \033[4C\033[97m@");

    // Counters change in place: the unchanged digit between costs less than a move.
    model.at(22, 44) = Cell{'4', 12, 0, false};
    model.at(22, 46) = Cell{'0', 12, 0, false};
    EXPECT_EQ(renderer.update(model, true), "\033[22;44H\033[91m480");

    // Same colour further along the row: a move right, no colour again.
    model.at(22, 60) = Cell{'x', 12, 0, false};
    EXPECT_EQ(renderer.update(model, true), "\033[13Cx");
}

TEST(Renderer, EightColourTerminalsGetBrightColoursAsBold) {
    Renderer renderer(ansi_caps(8), GlyphMode::Unicode, 25, 80);
    ScreenModel model;
    renderer.update(model, true);
    model.at(1, 1) = Cell{'A', 14, 0, false};  // yellow: bold brown
    // A full reset would drop the colour and background too, and both would have to be sent again;
    // 22 removes bold alone and leaves 33 standing.
    model.at(1, 2) = Cell{'B', 6, 0, false};   // brown: bold must go, and only bold
    EXPECT_EQ(renderer.update(model, true), "\033[1;1H\033[33;1mA\033[22mB");
}

TEST(Renderer, WithoutABlinkAttributeTheCellsBlinkByThemselves) {
    TermCaps caps = ansi_caps(16);
    caps.blink.clear();
    Renderer renderer(caps, GlyphMode::Unicode, 25, 80);
    ASSERT_TRUE(renderer.emulates_blink());
    ScreenModel model;
    const std::string message = "Spel over";
    for (int i = 0; i < 9; ++i) model.at(12, 35 + i) = Cell{static_cast<std::uint8_t>(message[i]), 15, 0, true};
    VtScreen vt(25, 80);
    vt.feed(renderer.update(model, true));
    EXPECT_EQ(vt.row_text(11).substr(34, 9), "Spel over");
    const std::string off = renderer.update(model, false);
    vt.feed(off);
    EXPECT_EQ(vt.row_text(11).substr(34, 9), "         ");
    // ESC [ 12 ; 35 H takes eight bytes, so with nine blanks the whole makes 17. Redrawing the row
    // would not fit in the limit.
    EXPECT_LE(off.size(), 20u);  // one move and nine blanks
    vt.feed(renderer.update(model, true));
    EXPECT_EQ(vt.row_text(11).substr(34, 9), "Spel over");
}

TEST(Renderer, TheBottomRightCellNeverScrollsATerminalThatWrapsAtOnce) {
    ScreenModel model;
    model.at(25, 79) = Cell{'Y', 14, 0, false};
    model.at(25, 80) = Cell{'X', 15, 0, false};
    model.at(1, 1) = Cell{'T', 7, 0, false};
    {
        TermCaps caps = ansi_caps(16);
        caps.newline_glitch = false;
        Renderer renderer(caps, GlyphMode::Unicode, 25, 80);
        VtScreen vt(25, 80, true, false);
        vt.feed(renderer.update(model, true));
        expect_shows(vt, model, true, false, "with insert mode");
    }
    {
        // No way to insert: the cell is left as it is rather than scroll.
        TermCaps caps = ansi_caps(16);
        caps.newline_glitch = false;
        caps.smir.clear();
        caps.rmir.clear();
        caps.ich1.clear();
        Renderer renderer(caps, GlyphMode::Unicode, 25, 80);
        VtScreen vt(25, 80, true, false);
        vt.feed(renderer.update(model, true));
        EXPECT_EQ(vt.scrolls(), 0);
        EXPECT_EQ(vt.row_text(0).substr(0, 1), "T");
        EXPECT_EQ(vt.at(24, 78).glyph, "Y");
        EXPECT_EQ(vt.at(24, 79).glyph, " ");
    }
}

TEST(Renderer, ALargerTerminalShowsTheScreenAtTheTopLeftAndNothingElse) {
    Renderer renderer(ansi_caps(16), GlyphMode::Unicode, 40, 120);
    VtScreen vt(40, 120);
    vt.feed("\033[30;100Hjunk\033[3;90Hmore");  // left over from before
    const ScreenModel model = sample_screen();
    vt.feed(renderer.update(model, true));
    expect_shows(vt, model, true, false, "40x120");
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 120; ++c) {
            if (r < kRows && c < kColumns) continue;
            ASSERT_EQ(vt.at(r, c).glyph, " ") << r << "," << c;
            // Black painted inside the area reads 0, so -1 is something else: the margins must
            // show the terminal's own background and not a painted one.
            ASSERT_EQ(vt.at(r, c).bg, -1) << r << "," << c;
        }
}

TEST(Renderer, ANoticeIsCentredAndTheNextUpdateRedrawsAll) {
    Renderer renderer(ansi_caps(16), GlyphMode::Unicode, 20, 60);
    VtScreen small(20, 60);
    const ScreenModel model = sample_screen();
    EXPECT_EQ(renderer.update(model, true), "");  // does not fit: nothing is drawn
    small.feed(renderer.notice({"Maak het venster minstens 80 x 25 groot", "(nu 60 x 20)"}));
    EXPECT_EQ(small.row_text(9), std::string(10, ' ') + "Maak het venster minstens 80 x 25 groot" + std::string(11, ' '));
    // Two lines in 20 rows leave 18, so the first is at index 9. Twelve characters in 60 split
    // evenly into 24 and 24; the 39 above leave 21, with the odd blank on the right.
    EXPECT_EQ(small.row_text(10), std::string(24, ' ') + "(nu 60 x 20)" + std::string(24, ' '));
    EXPECT_FALSE(small.cursor_visible());

    renderer.set_size(25, 80);
    VtScreen large(25, 80);
    large.feed("\033[10;10Hstale notice\033[?25l");  // the same terminal, after the notice
    large.feed(renderer.update(model, true));
    expect_shows(large, model, true, false, "after the notice");
}

TEST(Renderer, AsciiStandInsWhereThereIsNoUtf8) {
    Renderer renderer(ansi_caps(16), GlyphMode::Ascii, 25, 80);
    ScreenModel model;
    const std::string text = cp437("╔═╗@∙☺█");
    for (int i = 0; i < static_cast<int>(text.size()); ++i)
        model.at(1, 1 + i) = Cell{static_cast<std::uint8_t>(text[i]), 7, 0, false};
    VtScreen vt(25, 80);
    vt.feed(renderer.update(model, true));
    EXPECT_EQ(vt.row_text(0).substr(0, 7), "+=+@.O#");
}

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
    // The casts are needed because braces refuse to narrow an int that is not a constant; with
    // them the cases can pass plain numbers.
    return Cell{static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(fg), static_cast<std::uint8_t>(bg), blink};
}

TEST(Renderer, EachFrameTakesTheShortestMovesColoursAndOrder) {
    const TerminalKind xterm{"xterm", 16, true, true, 25, 80};
    const TerminalKind eight{"8 colours", 8, true, true, 25, 80};
    const TerminalKind no_wrap{"margins off", 16, true, true, 25, 80, false};
    // After @ in column 20 the cursor stands in 21, so one backspace reaches 20; for the row
    // below, ESC [ B and a backspace take 4 bytes against 7 for ESC [ 7 ; 20 H. In the reset case
    // bold, blink and a blue background are on, and 0;32;40 is shorter than 22;25;32;40. With the
    // margins off the cursor stays in column 80, so a backspace gives 79.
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
             // The pen is green and the cursor at 10,11 after the a. So d goes first, one step
             // right, then c in the same green; b is on c's row, reached by column alone, and e
             // takes the same red. That is one colour change, where going row by row needs four.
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
        // Kept in a variable because a second call would find nothing to send.
        const std::string bytes = renderer.update(model, true);
        vt.feed(bytes);
        expect_shows(vt, model, true, false, test.name);
        EXPECT_EQ(bytes, test.bytes) << test.name;
        // The first case sends nothing either way, so a strictly shorter result is impossible
        // there; its empty string skips the comparison.
        if (*test.earlier != '\0') {
            EXPECT_LT(bytes.size(), std::string(test.earlier).size()) << test.name;
        }
    }
}

}  // namespace
}  // namespace zwerpel::terminal
