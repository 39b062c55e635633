// The high-score table screen and the file-error box.
#include <string>

#include "highscores/display.hpp"
#include "highscores/highscore_file.hpp"
#include "program/state.hpp"
#include "support/fixture.hpp"

namespace zwerpel::testing {
namespace {

// Fills the whole screen with "x", so the tests see what a screen blanks and
// what it leaves.
void fill_screen() {
    for (int row = 1; row <= kRows; ++row)
        for (int column = 1; column <= kColumns; ++column) Screen.at(row, column) = Cell{'x', 4, 0, false};
}

// Rows 10 to 22 are blanked from column 5 to 75 and nothing else is touched.
void expect_only_middle_redrawn() {
    // The three reads cover a whole row of 80 columns: 4 at the left edge, 71 in the middle, 5 at
    // the right edge.
    for (int row = 1; row <= kRows; ++row) {
        const bool middle_row = row >= 10 && row <= 22;
        EXPECT_EQ(headless::text_at(row, 1, 4), "xxxx") << "row " << row;
        EXPECT_EQ(headless::text_at(row, 76, 5), "xxxxx") << "row " << row;
        // For rows 10 to 22 only the edges are compared here. Blanks and text in the middle differ
        // per screen, so the caller has to check those itself.
        if (!middle_row) {
            EXPECT_EQ(headless::text_at(row, 5, 71), std::string(71, 'x')) << "row " << row;
        }
    }
}

void expect_blank_row(int row) { EXPECT_EQ(headless::text_at(row, 5, 71), std::string(71, ' ')) << "row " << row; }

// A key typed before the screen is complete, and the one that closes it later.
constexpr std::int64_t kLaterNs = 1'000'000'000;
void press_early_and_late_keys(const KeyString& closing_key) {
    headless::press("a");
    headless::press(closing_key, kLaterNs);
}

// If the early key had closed the screen, the closing key would still be pending and the clock
// would stand before one second. Both checks together show that the screen waited.
void expect_closed_by_the_later_key() {
    EXPECT_EQ(headless::keys_pending(), 0);
    EXPECT_GE(headless::now(), kLaterNs);
}

class HighScoreDisplayTest : public HeadlessTest {};

TEST_F(HighScoreDisplayTest, TheTableShowsRankNameAndScoreInTheirColumns) {
    // A name takes 15 characters. The scores below are deliberately out of order, 0 and -5 above
    // 50, because showing the table must not sort it.
    HighScoreTable[1] = {"Kees Kronkel   ", 1234567};
    HighScoreTable[2] = {"---------------", 500};
    HighScoreTable[3] = {"               ", 80};
    // The hex escape ends at the l, which is no hex digit. Byte 0x89 is the ë of DOS code page
    // 437.
    HighScoreTable[4] = {"Ga\x89l           ", 0};
    // The name is padded with NUL bytes instead of spaces, and row 18 must still show blanks
    // there.
    HighScoreTable[5] = {"Jo" + std::string(13, '\0'), -5};
    HighScoreTable[6] = {"Zwerver Zeeland", 50};
    fill_screen();
    press_early_and_late_keys(extended_key(scan::F1));
    show_high_scores();
    expect_closed_by_the_later_key();

    // Columns 26 to 54.
    const char* expected[] = {
        "     HOOGSTE SCORES          ",  // 11
        "                             ",  // 12
        "                             ",  // 13
        " 1.  Kees Kronkel     1234567",  // 14
        " 2.  ---------------      500",  // 15
        " 3.                        80",  // 16
        " 4.  Gaël                   0",  // 17
        " 5.  Jo                    -5",  // 18
        " 6.  Zwerver Zeeland       50",  // 19
        "                             ",  // 20
        "                             ",  // 21
        "     Druk op een toets       ",  // 22
    };
    // Rank r stands in row 13 + r. The name starts in column 31, and the score is right-aligned in
    // columns 48 to 54.
    for (int row = 11; row <= 22; ++row) EXPECT_EQ(headless::text_at(row, 26, 29), expected[row - 11]) << "row " << row;
    for (int row : {10, 12, 13, 20, 21}) expect_blank_row(row);
    expect_only_middle_redrawn();
    // The comparison above sees converted text. This one makes sure the cell still holds the
    // original byte, the third character of a name that starts in column 31.
    EXPECT_EQ(Screen.at(17, 33).code, 0x89);
    // Only a score of seven digits reaches column 48, so this cell is a digit and not padding.
    EXPECT_EQ(Screen.at(14, 48).fg, 15);
    EXPECT_EQ(Screen.at(11, 31).fg, 15);
    EXPECT_FALSE(Screen.cursor_visible);
}

TEST_F(HighScoreDisplayTest, TheTableTwinklesUntilAKeyAndLeavesNoStar) {
    for (int rank = 1; rank <= 6; ++rank) HighScoreTable[rank] = {"Kees Kronkel   ", 100};
    press_early_and_late_keys("\x1b");
    bool star_seen = false;
    // The hook sees the frames presented while the call below is still running, which is the only
    // time a star can be caught. It refers to a local variable, so it is removed before the test
    // ends.
    headless::on_present([&](const ScreenModel& screen) {
        for (int row = 7; row <= 23; ++row)
            for (int column = 1; column <= 78; ++column) star_seen = star_seen || screen.at(row, column).code == '*';
    });
    show_high_scores();
    headless::on_present(nullptr);
    expect_closed_by_the_later_key();
    EXPECT_TRUE(star_seen);
    for (int row = 1; row <= kRows; ++row) EXPECT_EQ(headless::row_text(row).find('*'), std::string::npos);
}

TEST_F(HighScoreDisplayTest, TheTableBeforeNameEntryLeavesThePlaceholderNamesOut) {
    HighScoreTable[1] = {"---------------", 900};
    HighScoreTable[2] = {"Kees Kronkel   ", 800};
    for (int rank = 3; rank <= 6; ++rank) HighScoreTable[rank] = {"--------------", 10};  // 14 hyphens: a name
    draw_high_score_table(false);
    // Only the name is left out: the rank and the score of a 15-hyphen entry stay in place.
    EXPECT_EQ(headless::text_at(14, 26, 29), " 1.                       900");
    EXPECT_EQ(headless::text_at(15, 26, 29), " 2.  Kees Kronkel         800");
    EXPECT_EQ(headless::text_at(16, 26, 29), " 3.  --------------        10");
}

TEST_F(HighScoreDisplayTest, TheBoxShowsTheMessageOfTheFileErrorCode) {
    // Codes 53 and 70 have their own message. The other codes here, -1 included, share the general
    // one.
    const struct {
        int code;
        const char* message;
    } cases[] = {
        {53, "║   Bestand niet gevonden   ║ "},
        {70, "║   Disk schrijfbeveiligd   ║ "},
        {71, "║         Disk fout         ║ "},
        {57, "║         Disk fout         ║ "},
        {54, "║         Disk fout         ║ "},
        {-1, "║         Disk fout         ║ "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("FileErrorCode " + std::to_string(c.code));
        // With the clock of the previous case already past one second, the check on the closing
        // time would prove nothing.
        fresh_start();
        fill_screen();
        FileErrorCode = static_cast<std::int16_t>(c.code);
        press_early_and_late_keys(" ");
        show_file_error();
        expect_closed_by_the_later_key();

        EXPECT_EQ(headless::text_at(11, 31, 16), " HOOGSTE SCORES ");
        EXPECT_EQ(headless::text_at(14, 25, 30), "╔═══════════════════════════╗ ");
        EXPECT_EQ(headless::text_at(15, 25, 30), "║                           ║ ");
        EXPECT_EQ(headless::text_at(16, 25, 30), c.message);
        EXPECT_EQ(headless::text_at(17, 25, 30), "║                           ║ ");
        EXPECT_EQ(headless::text_at(18, 25, 30), "║    (Druk op een toets)    ║ ");
        EXPECT_EQ(headless::text_at(19, 25, 30), "║                           ║ ");
        EXPECT_EQ(headless::text_at(20, 25, 30), "╚═══════════════════════════╝ ");
        // The box text read above takes columns 25 to 54. Columns 5 to 24 and 55 to 75 complete
        // the blanked area: 20 + 30 + 21 = 71.
        for (int row = 14; row <= 20; ++row) {
            EXPECT_EQ(headless::text_at(row, 5, 20), std::string(20, ' ')) << "row " << row;
            EXPECT_EQ(headless::text_at(row, 55, 21), std::string(21, ' ')) << "row " << row;
        }
        for (int row : {10, 12, 13, 21, 22}) expect_blank_row(row);
        expect_only_middle_redrawn();
        // This is the first letter of the two long messages but a padding blank before "Disk
        // fout", so the padding must carry the colour too.
        EXPECT_EQ(Screen.at(16, 29).fg, 15);
        EXPECT_TRUE(headless::tones().empty());
    }
}

}  // namespace
}  // namespace zwerpel::testing
