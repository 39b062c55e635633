// The program from start-up to its end, through the menu loop.
#include <gtest/gtest.h>

#include "frontend/entry.hpp"
#include "support/fixture.hpp"
#include "support/work_dir.hpp"

namespace zwerpel::testing {
namespace {

// Each test queues its keys with their times first and then calls run(), which plays the program
// through in one go; the checks look at the state left behind.
class EntryTest : public ::testing::Test {
protected:
    void SetUp() override { headless::reset(tick_start_ns(5000)); }

    // Runs the whole program until it ends and returns its exit status.
    static int run() {
        // The end of the program arrives here as an exception that carries the exit status. A
        // plain return is a failure, and the -1 then also fails a caller's check for 0.
        try {
            run_program();
        } catch (const headless::ProgramEnded& ended) {
            return ended.status;
        }
        ADD_FAILURE() << "run_program returned";
        return -1;
    }

    ScopedWorkDir dir;
};

// Looks for the text anywhere in one row, whatever its colours. An empty text is found at once,
// one wider than the row never.
bool screen_shows(const ScreenModel& screen, int row, std::string_view text) {
    const std::string codes = cp437(text);
    // Columns count from 1, and the last start still fits the whole text: 21 characters on 80
    // columns are tried up to column 60.
    for (int c = 1; c + static_cast<int>(codes.size()) - 1 <= kColumns; ++c) {
        bool match = true;
        // Without the cast a code above 127 could turn negative where char is signed, and would
        // never match.
        for (std::size_t i = 0; i < codes.size() && match; ++i)
            match = screen.at(row, c + static_cast<int>(i)).code == static_cast<unsigned char>(codes[i]);
        if (match) return true;
    }
    return false;
}

TEST_F(EntryTest, ChoiceNineLeavesAnEmptyLightGreyScreenAndGivesTheDisplayBack) {
    headless::press(" ", after_seconds(1));
    headless::press("9", after_seconds(2));
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(headless::display_open());
    EXPECT_EQ(PlayerCount, 1);
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kColumns; ++c) ASSERT_EQ(Screen.at(r, c), (Cell{32, 7, 0, false})) << r << "," << c;
    EXPECT_EQ(Screen.row, 1);
    EXPECT_EQ(Screen.column, 1);
}

TEST_F(EntryTest, TheProgramEndsOnlyAfterItsLastToneHasSounded) {
    headless::press(" ", after_seconds(1));
    // Both keys come at the same second, so the end is chosen while the tone is still due to
    // sound; a much later 9 would prove nothing.
    headless::press("x", after_seconds(2));  // a wrong key in the menu: one tone
    headless::press("9", after_seconds(2));
    EXPECT_EQ(run(), 0);
    // back() on an empty list is undefined, so the test must stop here if no tone was made.
    ASSERT_FALSE(headless::tones().empty());
    const Tone& last = headless::tones().back();
    EXPECT_GE(headless::now(), last.start_ns + last.duration_ns);
}

TEST_F(EntryTest, EveryScreenReturnsToTheMenuAndTheTitleIsShownOnce) {
    // Choice 3 without a high-score file shows the file-error box; choice 2 the
    // instructions; a key returns from each.
    int titles = 0, menus = 0, boxes = 0, instructions = 0;
    // The title is presented many times while it stands, so only a change from not showing to
    // showing counts. The other counters rise with every present, hence only "more than 0" below.
    bool title_showing = false;
    headless::on_present([&](const ScreenModel& s) {
        const bool title = screen_shows(s, 24, "Druk op de spatiebalk");
        if (title && !title_showing) ++titles;
        title_showing = title;
        if (screen_shows(s, 11, "HOOFDMENU")) ++menus;
        if (screen_shows(s, 16, "Bestand niet gevonden")) ++boxes;
        if (screen_shows(s, 8, "INSTRUKTIES")) ++instructions;
    });
    headless::press(" ", after_seconds(1));
    headless::press("3", after_seconds(2));
    headless::press("a", after_seconds(3));
    headless::press("2", after_seconds(4));
    headless::press("b", after_seconds(5));
    headless::press("9", after_seconds(6));
    EXPECT_EQ(run(), 0);
    // The callback holds references to the local counters and must be gone before they are.
    headless::on_present(nullptr);
    EXPECT_EQ(titles, 1);
    EXPECT_GT(boxes, 0);
    EXPECT_GT(instructions, 0);
    EXPECT_GT(menus, 0);
    EXPECT_FALSE(std::filesystem::exists("ZWERPEL.HS")) << "looking at the scores never creates the file";
}

}  // namespace
}  // namespace zwerpel::testing
