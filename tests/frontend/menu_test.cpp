// The main menu.
#include <array>
#include <set>
#include <string>
#include <vector>

#include "frontend/menu.hpp"
#include "program/state.hpp"
#include "support/fixture.hpp"

namespace zwerpel::testing {
namespace {

using MenuTest = HeadlessTest;

const KeyString kEsc(1, '\x1b');

// Both ends count, so a star may stand in row 7 or 23 and in column 1 or 78, but not in columns 79
// and 80 or rows 24 and 25.
bool in_twinkle_area(int row, int column) { return row >= 7 && row <= 23 && column >= 1 && column <= 78; }

// Looks at the global Screen from row 7 down to the last row. The six listed rows must match over
// their full 80 columns, and the rows between them must be blank, so a stray character beside or
// between the choices fails too. Rows 1 to 6 are not looked at.
void expect_menu_screen() {
    const std::vector<std::pair<int, std::string>> rows = {
        {11, std::string(32, ' ') + "HOOFDMENU" + std::string(39, ' ')},
        {14, std::string(29, ' ') + "1. Zwerpel spelen" + std::string(34, ' ')},
        {15, std::string(29, ' ') + "2. Instrukties" + std::string(37, ' ')},
        {16, std::string(29, ' ') + "3. Hoogste scores bekijken" + std::string(25, ' ')},
        {17, std::string(29, ' ') + "9. Einde programma" + std::string(33, ' ')},
        {20, std::string(32, ' ') + "Maak Uw keuze" + std::string(35, ' ')},
    };
    std::set<int> text_rows;
    for (const auto& [row, text] : rows) {
        text_rows.insert(row);
        EXPECT_EQ(headless::row_text(row), text) << "row " << row;
        for (int c = 1; c <= kColumns; ++c)
            if (Screen.at(row, c).code != 32) {
                EXPECT_EQ(Screen.at(row, c).fg, 15) << row << "," << c;
            }
    }
    for (int r = 7; r <= kRows; ++r)
        if (!text_rows.count(r)) {
            EXPECT_EQ(headless::row_text(r), std::string(80, ' ')) << "row " << r;
        }
}

TEST_F(MenuTest, AChoiceTypedAheadReturnsAtOnceWithoutATwinkle) {
    for (const char* key : {"1", "2", "3", "9"}) {
        SCOPED_TRACE(key);
        fresh_start();
        headless::type(key, 0);
        bool star_seen = false;
        // Watches each screen as it is shown, because a star drawn and wiped again before
        // main_menu returns would leave no trace on the final Screen.
        headless::on_present([&](const ScreenModel& s) {
            for (int r = 7; r <= 23; ++r)
                for (int c = 1; c <= 78; ++c) star_seen |= s.at(r, c).code == '*';
        });

        main_menu();
        // The hook holds star_seen by reference, so it has to go before that local ends with this
        // round of the loop.
        headless::on_present(nullptr);

        EXPECT_EQ(MenuChoice, key[0] - '0');
        EXPECT_FALSE(star_seen);
        EXPECT_EQ(Screen.fg, 15) << "no twinkle step ran, so the menu's white is still current";
        EXPECT_TRUE(headless::tones().empty());
        expect_menu_screen();
    }
}

TEST_F(MenuTest, WrongKeysAreTakenOnePerPassEachWithOneToneAndTheScreenIsLeftUnchanged) {
    for (const KeyString& key : {KeyString("a"), kEsc, KeyString(" "), KeyString("\r"), KeyString("0"),
                                 extended_key(scan::Left), extended_key(scan::F1)})
        headless::press(key, 0);
    headless::press("3", 0);

    main_menu();

    EXPECT_EQ(MenuChoice, 3);
    const auto& tones = headless::tones();
    ASSERT_EQ(tones.size(), 7u);
    for (std::size_t i = 0; i < tones.size(); ++i) {
        EXPECT_EQ(tones[i].frequency, 200);
        EXPECT_EQ(tones[i].units, 32) << "one clock tick";
        // Each pass ends with the twinkle's pause of two ticks, so a key per
        // pass means a tone every second tick.
        EXPECT_EQ(tones[i].start_ns, tick_start_ns(2 * static_cast<std::int64_t>(i))) << "tone " << i;
    }
    expect_menu_screen();
}

TEST_F(MenuTest, WhileTheMenuWaitsAtMostThreeStarsShowAndOnlyOnItsBlanks) {
    randomize(1234.5);
    // Two choices, so the second can be checked to be the one not taken.
    headless::press("1", tick_start_ns(600));
    // Both keys come at tick 600. At two ticks a pass that leaves the menu about 300 passes of
    // waiting, the number the lower bound of 250 below rests on.
    headless::press("2", tick_start_ns(600));
    ScreenModel menu_screen;
    bool drawn = false;
    int passes_with_stars = 0;
    headless::on_present([&](const ScreenModel& s) {
        if (!drawn) {  // the first present is the first pass's inkey
            menu_screen = s;
            drawn = true;
            return;
        }
        int stars = 0;
        for (int r = 1; r <= kRows; ++r) {
            for (int c = 1; c <= kColumns; ++c) {
                if (s.at(r, c).code == menu_screen.at(r, c).code) continue;
                ++stars;
                // An ASSERT inside the lambda leaves only the lambda, so main_menu runs on and the
                // next screen is checked again.
                ASSERT_TRUE(in_twinkle_area(r, c)) << r << "," << c;
                ASSERT_EQ(menu_screen.at(r, c).code, 32) << r << "," << c;
                ASSERT_EQ(s.at(r, c), (Cell{'*', 7, 0, false})) << r << "," << c;
            }
        }
        ASSERT_LE(stars, 3);
        // Goes up once for a screen with stars, however many it shows. Without this count the test
        // would also pass if no star ever appeared.
        if (stars > 0) ++passes_with_stars;
    });

    main_menu();
    headless::on_present(nullptr);

    EXPECT_EQ(MenuChoice, 1);
    // The menu took only the first of the two waiting keys.
    EXPECT_EQ(inkey(), "2");
    EXPECT_GE(passes_with_stars, 250) << "about 300 passes, each with its stars";
    // Only the characters are compared: a star may leave its colour behind on a blank, but not its
    // shape.
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kColumns; ++c)
            EXPECT_EQ(Screen.at(r, c).code, menu_screen.at(r, c).code) << "left behind at " << r << "," << c;
}

}  // namespace
}  // namespace zwerpel::testing
