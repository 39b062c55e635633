// The renderer: what it sends must leave the terminal showing the model, and
// it must send little more than the changed cells need.
#include "platform/terminal/render/renderer.hpp"

#include <gtest/gtest.h>

#include <random>

#include "console/cp437.hpp"
#include "support/renderer_check.hpp"
#include "support/vt_screen.hpp"

namespace zwerpel::terminal {
namespace {

using zwerpel::testing::VtScreen;
using namespace zwerpel::testing::renderer_check;

// Random edits shaped like the program's: single cells, short texts, now and
// then a cleared screen or the cursor shown for the name editor.
void random_edit(ScreenModel& model, std::mt19937& rng) {
    static const unsigned char kCodes[] = {32, 32, 32, '@', 249, '/', '\\', 1, 219, 205, 186, 'a', '7', 0, 255, 176};
    // Takes the generator's raw output modulo n, giving 0 to n - 1. The standard fixes what
    // mt19937 returns but not what its distributions make of it, so the same seed gives the same
    // edits with any library. n must be above zero.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int kind = pick(20);
    if (kind == 0) {
        // One edit in twenty wipes the whole screen. The fill's foreground is random too, although
        // a blank does not show it, so later updates meet blanks that differ only in an invisible
        // colour.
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
    // Kinds 2 to 9 change one to three cells, kinds 10 to 19 up to twelve.
    const int count = 1 + pick(kind < 10 ? 3 : 12);
    const int r = pick(kRows);
    int c = pick(kColumns);
    const auto fg = static_cast<std::uint8_t>(pick(16));
    const auto bg = static_cast<std::uint8_t>(pick(3) == 0 ? pick(8) : 0);
    const bool blink = pick(6) == 0;
    // The text is cut at the right edge and not continued on the next row: twelve cells starting
    // at c = 75 become five, 75 to 79. Runs that reach the last column exercise the point where
    // terminals differ in wrapping.
    for (int k = 0; k < count && c < kColumns; ++k, ++c)
        model.cells[r][c] = Cell{kCodes[pick(static_cast<int>(sizeof kCodes))], fg, bg, blink};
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
        // The emulated screen gets the same margin and wrapping behaviour as the capabilities
        // handed to the renderer; if the two disagreed, correct bytes would land in the wrong
        // cells.
        VtScreen vt(setup.rows, setup.columns, setup.auto_margins, setup.newline_glitch);
        // Seeded afresh for each setup, so all eight terminals go through the same 400 edits and a
        // failing step can be repeated.
        std::mt19937 rng(2024);
        ScreenModel model;
        for (int step = 0; step < 400; ++step) {
            random_edit(model, rng);
            const bool blink_on = step % 3 != 0;
            // Every result must be fed, and in order: an update holds only what differs from the
            // previous one, so a dropped string would leave the two out of step.
            vt.feed(renderer.update(model, blink_on));
            expect_shows(vt, model, blink_on, !setup.blink_attribute,
                         std::string(setup.name) + ", step " + std::to_string(step));
        }
    }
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
    // The score 581 fills columns 44 to 46 and becomes 480. Sending the middle 8 again takes one
    // byte, stepping over it with ESC [ C three.
    model.at(22, 46) = Cell{'0', 12, 0, false};
    EXPECT_EQ(renderer.update(model, true), "\033[22;44H\033[91m480");

    // Same colour further along the row: a move right, no colour again.
    model.at(22, 60) = Cell{'x', 12, 0, false};
    // The 0 went into column 46, so the cursor waits at 47 and 60 - 47 gives the 13. The pen is
    // still bright red.
    EXPECT_EQ(renderer.update(model, true), "\033[13Cx");
}

TEST(Renderer, EightColourTerminalsGetBrightColoursAsBold) {
    Renderer renderer(ansi_caps(8), GlyphMode::Unicode, 25, 80);
    ScreenModel model;
    renderer.update(model, true);
    // Colours 14 and 6 share their low three bits, so both use sequence 33 and only bold tells
    // them apart. That is why B needs 22, bold off, and no colour.
    model.at(1, 1) = Cell{'A', 14, 0, false};  // yellow: bold brown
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
    // Model row 12, column 35 is row 11, offset 34 here. The byte offset equals the column because
    // the cells before the text are one-byte blanks.
    EXPECT_EQ(vt.row_text(11).substr(34, 9), "Spel over");
    const std::string off = renderer.update(model, false);
    vt.feed(off);
    EXPECT_EQ(vt.row_text(11).substr(34, 9), "         ");
    EXPECT_LE(off.size(), 20u);  // one move and nine blanks
    // The model has not changed since the first call; only the phase brings the text back.
    vt.feed(renderer.update(model, true));
    EXPECT_EQ(vt.row_text(11).substr(34, 9), "Spel over");
}

TEST(Renderer, TheBottomRightCellNeverScrollsATerminalThatWrapsAtOnce) {
    ScreenModel model;
    model.at(25, 79) = Cell{'Y', 14, 0, false};
    model.at(25, 80) = Cell{'X', 15, 0, false};
    // A single scroll would push this top-row letter off the screen.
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
        // There is no full comparison with the model here, since its X at 25,80 is deliberately
        // not drawn; what counts is that nothing scrolled and the other letters are in place.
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
            ASSERT_EQ(vt.at(r, c).bg, -1) << r << "," << c;
        }
}

TEST(Renderer, ANoticeIsCentredAndTheNextUpdateRedrawsAll) {
    Renderer renderer(ansi_caps(16), GlyphMode::Unicode, 20, 60);
    VtScreen small(20, 60);
    const ScreenModel model = sample_screen();
    EXPECT_EQ(renderer.update(model, true), "");  // does not fit: nothing is drawn
    small.feed(renderer.notice({"Maak het venster minstens 80 x 25 groot", "(nu 60 x 20)"}));
    // The text has 39 characters, leaving 21 of 60: ten go left and eleven right. Two lines in 20
    // rows leave nine above.
    EXPECT_EQ(small.row_text(9), std::string(10, ' ') + "Maak het venster minstens 80 x 25 groot" + std::string(11, ' '));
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

}  // namespace
}  // namespace zwerpel::terminal
