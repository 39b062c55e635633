// The title screen: its picture, the scrolling credit, the sparkling banner and
// its keys.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "frontend/menu.hpp"
#include "frontend/title.hpp"
#include "highscores/stars.hpp"
#include "program/state.hpp"
#include "support/fixture.hpp"

namespace zwerpel::testing {
namespace {

using TitleTest = HeadlessTest;

const KeyString kEsc(1, '\x1b');
constexpr int kRndPerPass = 30;  // ten sparkle tries of three numbers

// Each pass of the key loop ends with a pause of two ticks, so pass n starts
// at tick 2(n-1); a key pressed then is read by that pass. Pass 1 cannot be
// reached this way: keys present when the loop starts are dropped.
std::int64_t pass_start(int pass) { return tick_start_ns(2 * static_cast<std::int64_t>(pass - 1)); }

// rnd values that send one sparkle try to row, column with colour.
void add_try(std::vector<double>& values, int row, int column, int colour) {
    values.push_back(std::min((row - 11) / 7.0, 0.99999));
    values.push_back(std::min((column - 1) / 80.0, 0.99999));
    values.push_back(std::min((colour - 1) / 14.0, 0.99999));
}

// Tries that repaint nothing (column 81), until `values` covers `passes` passes.
void pad_with_misses(std::vector<double>& values, int passes) {
    while (static_cast<int>(values.size()) < passes * kRndPerPass) add_try(values, 11, 81, 4);
}

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

const std::vector<std::string> kBannerRows = {
    "██████  ██   ██  █████  ████   ████   █████  ██   ",
    "    ██  ██   ██  ██     ██ ██  ██ ██  ██     ██   ",
    "   ██   ██   ██  ██     ██ ██  ██ ██  ██     ██   ",
    "  ██    ██ █ ██  ████   ████   ████   ████   ██   ",
    " ██     ██ █ ██  ██     ███    ██     ██     ██   ",
    "██      ███████  ██     ██ ██  ██     ██     ██   ",
    "██████   ██ ██   █████  ██ ██  ██     █████  █████",
};

TEST_F(TitleTest, TheScreenAfterItIsBuiltAndTwoPasses) {
    std::vector<double> values;
    pad_with_misses(values, 2);
    script_rnd(values);
    headless::press(" ", pass_start(2));

    title_screen();

    const ScreenModel title = Screen;
    draw_star_background();
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= kColumns; ++c) EXPECT_EQ(title.at(r, c), Screen.at(r, c)) << r << "," << c;
    Screen = title;

    const std::string double_line = cp437_to_utf8(std::string(80, '\xCD'));
    std::vector<std::string> expected(26, blanks(80));
    for (int i = 0; i < 7; ++i) expected[11 + i] = blanks(14) + kBannerRows[i] + blanks(16);
    expected[20] = double_line;
    // The two copies have moved one column on from 15 and 55.
    expected[21] = blanks(15) + " JOX Software " + blanks(26) + " JOX Software " + blanks(11);
    expected[22] = double_line;
    expected[24] = blanks(29) + "Druk op de spatiebalk" + blanks(30);
    expected[25] = blanks(33) + "[Esc] = Einde" + blanks(34);
    for (int r = 7; r <= kRows; ++r) EXPECT_EQ(headless::row_text(r), expected[r]) << "row " << r;

    for (int r = 7; r <= kRows; ++r)
        for (int c = 1; c <= kColumns; ++c)
            if (Screen.at(r, c).code != 32) {
                EXPECT_EQ(Screen.at(r, c).fg, r == 25 ? 7 : 15) << r << "," << c;
            }
    EXPECT_EQ(Screen.fg, 7) << "the title returns with light grey current";
    EXPECT_EQ(Screen.bg, 0);
    EXPECT_FALSE(Screen.cursor_visible);
}

TEST_F(TitleTest, TheBannerIsSevenLettersOfBlocksTwoBlankColumnsApart) {
    headless::press(" ", pass_start(2));
    std::vector<double> values;
    pad_with_misses(values, 2);
    script_rnd(values);
    title_screen();

    std::string blank_columns;  // per banner column: 'b' when all seven rows are blank
    for (int c = 15; c <= 64; ++c) {
        bool blank = true;
        for (int r = 11; r <= 17; ++r) {
            const int code = Screen.at(r, c).code;
            ASSERT_TRUE(code == 219 || code == 32) << r << "," << c;
            blank &= code == 32;
        }
        blank_columns += blank ? 'b' : '#';
    }
    for (int r = 11; r <= 17; ++r) {
        EXPECT_EQ(Screen.at(r, 14).code, 32);
        EXPECT_EQ(Screen.at(r, 65).code, 32);
    }
    // Letters are the runs of non-blank columns; between them exactly two blank ones.
    std::vector<int> widths;
    std::size_t pos = 0;
    while (pos < blank_columns.size()) {
        const std::size_t end = std::min(blank_columns.find('b', pos), blank_columns.size());
        widths.push_back(static_cast<int>(end - pos));
        if (end == blank_columns.size()) break;
        ASSERT_EQ(blank_columns.substr(end, 2), "bb") << blank_columns;
        pos = end + 2;
        ASSERT_NE(blank_columns[pos], 'b') << blank_columns;
    }
    EXPECT_EQ(widths.size(), 7u) << blank_columns;
}

TEST_F(TitleTest, TheCreditScrollsOneColumnAPassAndWrapsAtColumn80) {
    const std::string text = " JOX Software ";
    struct Case {
        int pass;
        std::string row21;
    };
    const std::vector<Case> cases = {
        // Second copy at 80: its blank at column 80, the rest in columns 1-13.
        {26, "JOX Software " + blanks(26) + text + blanks(26) + " "},
        // First copy at 75: six characters in columns 75-80, eight in 1-8.
        {61, "oftware " + blanks(26) + text + blanks(26) + " JOX S"},
        {66, "JOX Software " + blanks(26) + text + blanks(26) + " "},
        {67, text + blanks(26) + text + blanks(26)},
        // After 80 passes the copies are back at 15 and 55.
        {81, blanks(14) + text + blanks(26) + text + blanks(12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pass);
        fresh_start();
        headless::press(" ", pass_start(c.pass));
        title_screen();
        EXPECT_EQ(headless::row_text(21), c.row21);
    }
}

struct SparkleTry {
    const char* what;
    double row_rnd, column_rnd, colour_rnd;
    int row, column;  // the cell expected to change, 0 for none
    int colour;
};

TEST_F(TitleTest, SparkleRepaintsOnlyTheBlockItLandsOnInTheRoundedColour) {
    // Banner columns start at 15: (11,15) is the top-left block of the Z,
    // (12,15) the blank below it.
    const std::vector<SparkleTry> tries = {
        {"colour 1 becomes light grey", 0.0, 14 / 80.0, 0.0, 11, 15, 7},
        {"colour 8 becomes light grey", 0.0, 15 / 80.0, 0.5, 11, 16, 7},
        {"colour 9 becomes light grey", 0.0, 16 / 80.0, 8 / 14.0, 11, 17, 7},
        {"white", 0.0, 17 / 80.0, 0.99999, 11, 18, 15},
        {"14 x rnd + 1 = 2.6 rounds to 3", 0.0, 18 / 80.0, 1.6 / 14, 11, 19, 3},
        {"7 x rnd + 11 = 16.6 rounds to row 17", 0.8, 16 / 80.0, 4 / 14.0, 17, 17, 5},
        {"80 x rnd + 1 = 18.5 rounds to the even 18", 3 / 7.0, 7 / 32.0, 1 / 14.0, 14, 18, 2},
        {"a blank inside the banner stays as it is", 1 / 7.0, 14 / 80.0, 3 / 14.0, 0, 0, 0},
        {"column 81 is off the screen", 0.0, 0.99999, 3 / 14.0, 0, 0, 0},
        {"row 18 is always blank", 0.99999, 20 / 80.0, 3 / 14.0, 0, 0, 0},
    };
    std::vector<double> values;
    for (const SparkleTry& t : tries) values.insert(values.end(), {t.row_rnd, t.column_rnd, t.colour_rnd});
    pad_with_misses(values, 2);
    values.push_back(0.123);  // must be left over: every try draws exactly three numbers
    script_rnd(values);
    headless::press(" ", pass_start(2));
    ScreenModel built;
    bool have_built = false;
    headless::on_present([&](const ScreenModel& s) {
        if (!have_built) built = s, have_built = true;  // before the first pass
    });

    title_screen();
    headless::on_present(nullptr);

    EXPECT_EQ(rnd(), 0.123);
    for (const SparkleTry& t : tries) {
        if (t.row == 0) continue;
        EXPECT_EQ(Screen.at(t.row, t.column), (Cell{219, static_cast<std::uint8_t>(t.colour), 0, false})) << t.what;
    }
    // Every other cell of the banner keeps its look.
    for (int r = 11; r <= 18; ++r) {
        for (int c = 1; c <= kColumns; ++c) {
            const bool hit = std::any_of(tries.begin(), tries.end(),
                                         [&](const SparkleTry& t) { return t.row == r && t.column == c; });
            if (!hit) {
                EXPECT_EQ(Screen.at(r, c), built.at(r, c)) << r << "," << c;
            }
        }
    }
    EXPECT_EQ(Screen.at(12, 15).code, 32) << "the blank below the Z's top bar";
    EXPECT_EQ(Screen.at(14, 19).code, 32) << "the odd neighbour of the rounded 18.5";
    // The scroll step of the second pass prints in white again after the repaints.
    for (int c = 1; c <= kColumns; ++c)
        if (Screen.at(21, c).code != 32) {
            EXPECT_EQ(Screen.at(21, c).fg, 15) << c;
        }
}

TEST_F(TitleTest, SparkleOverEveryCellChangesOnlyBlocksAndNeverToBlueOrGrey) {
    // One try at each cell of rows 11-18, columns 1-81, with the colours going
    // round 1-15.
    std::vector<double> values;
    std::vector<int> colour_of_try;
    for (int r = 11; r <= 18; ++r) {
        for (int c = 1; c <= 81; ++c) {
            const int colour = 1 + static_cast<int>(colour_of_try.size()) % 15;
            colour_of_try.push_back(colour);
            add_try(values, r, c, colour);
        }
    }
    const int passes = static_cast<int>(values.size()) / kRndPerPass + 1;
    pad_with_misses(values, passes);
    script_rnd(values);
    headless::press(" ", pass_start(passes));
    ScreenModel built;
    bool have_built = false;
    headless::on_present([&](const ScreenModel& s) {
        if (!have_built) built = s, have_built = true;  // before the first pass
    });

    title_screen();
    headless::on_present(nullptr);

    std::set<int> colours_seen;
    for (int r = 11; r <= 18; ++r) {
        for (int c = 1; c <= kColumns; ++c) {
            const Cell& now = Screen.at(r, c);
            if (built.at(r, c).code != 219) {
                EXPECT_EQ(now, built.at(r, c)) << r << "," << c;
                continue;
            }
            int expected = colour_of_try[static_cast<std::size_t>((r - 11) * 81 + (c - 1))];
            if (expected == 1 || expected == 8 || expected == 9) expected = 7;
            EXPECT_EQ(now, (Cell{219, static_cast<std::uint8_t>(expected), 0, false})) << r << "," << c;
            colours_seen.insert(now.fg);
        }
    }
    EXPECT_EQ(colours_seen.count(1) + colours_seen.count(8) + colours_seen.count(9), 0u);
    EXPECT_EQ(colours_seen.size(), 12u) << "every other colour did turn up";
}

TEST_F(TitleTest, KeysTypedBeforeTheLoopAreDroppedWithoutATone) {
    headless::press("a", 0);
    headless::press(kEsc, 0);
    headless::press(" ", 0);
    headless::press(" ", pass_start(3));

    title_screen();

    EXPECT_TRUE(headless::tones().empty());
    EXPECT_EQ(headless::text_at(21, 17, 14), " JOX Software ") << "three passes ran";
}

TEST_F(TitleTest, WrongKeysToneOnceEachAndASpaceEndsTheTitleAfterItsPass) {
    struct Case {
        std::vector<KeyString> wrong;
    };
    const std::vector<Case> cases = {
        {{"a"}},
        {{"5", "\r", extended_key(scan::Left), extended_key(scan::F10)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wrong.size());
        fresh_start();
        for (const KeyString& key : c.wrong) headless::press(key, pass_start(3));
        headless::press(" ", pass_start(3));
        std::vector<double> values;
        pad_with_misses(values, 3);
        values.push_back(0.123);
        script_rnd(values);

        title_screen();

        const auto& tones = headless::tones();
        ASSERT_EQ(tones.size(), c.wrong.size());
        for (const Tone& tone : tones) {
            EXPECT_EQ(tone.frequency, 200);
            EXPECT_EQ(tone.units, 32);
        }
        EXPECT_EQ(tones.front().start_ns, pass_start(3));
        // The pass that read the space still scrolled (copy at 17), paused and
        // sparkled (all 90 numbers of three passes drawn), and then it ended.
        EXPECT_EQ(headless::text_at(21, 17, 14), " JOX Software ");
        EXPECT_EQ(rnd(), 0.123);
        EXPECT_EQ(headless::now(), pass_start(4));
    }
}

TEST_F(TitleTest, EscEndsTheProgramAtOnceOnAnEmptyLightGreyScreen) {
    for (const bool wrong_key_first : {false, true}) {
        SCOPED_TRACE(wrong_key_first);
        fresh_start();
        if (wrong_key_first) headless::press("q", pass_start(2));
        headless::press(kEsc, pass_start(2));
        headless::press(" ", pass_start(2));  // never read

        int status = -1;
        try {
            title_screen();
        } catch (const headless::ProgramEnded& ended) {
            status = ended.status;
        }
        EXPECT_EQ(status, 0) << "Esc on the title ends the program, status 0";

        EXPECT_EQ(headless::tones().size(), wrong_key_first ? 1u : 0u);
        if (wrong_key_first) {
            const Tone& tone = headless::tones().back();
            EXPECT_GE(headless::now(), tone.start_ns + tone.duration_ns) << "the tone is heard to its end";
        }
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kColumns; ++c)
                ASSERT_EQ(Screen.at(r, c), (Cell{32, 7, 0, false})) << "no scroll or sparkle after Esc, " << r << "," << c;
        EXPECT_FALSE(headless::display_open());
        EXPECT_EQ(inkey(), " ");
    }
}

}  // namespace
}  // namespace zwerpel::testing
