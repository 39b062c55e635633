// The text screen: print rules, row advance, pictures, refused arguments, keys.
#include <gtest/gtest.h>

#include "console/platform.hpp"
#include "support/fixture.hpp"

namespace zwerpel::testing {
namespace {

using ScreenTest = HeadlessTest;

TEST_F(ScreenTest, TextEndingInColumn80FitsAndLeavesTheCursorOnTheNextRow) {
    // Five characters from column 76 end at 76 + 5 - 1 = 80, so nothing is moved. The row advance
    // comes with the last column filled, not with the next print.
    locate(3, 76, 0);
    print_text("ABCDE");
    EXPECT_EQ(headless::text_at(3, 76, 5), "ABCDE");
    EXPECT_EQ(Screen.row, 4);
    EXPECT_EQ(Screen.column, 1);
}

TEST_F(ScreenTest, TextThatDoesNotFitStartsOnTheNextRow) {
    // One column further the text would end in column 81. It is moved as a whole instead of being
    // split, so columns 77-80 stay blank and the cursor ends at 1 + 5 = 6.
    locate(3, 77, 0);
    print_text("ABCDE");
    EXPECT_EQ(headless::text_at(3, 77, 4), "    ");
    EXPECT_EQ(headless::text_at(4, 1, 5), "ABCDE");
    EXPECT_EQ(Screen.row, 4);
    EXPECT_EQ(Screen.column, 6);
}

// Fills rows 1-25 with a letter each, so a scroll shows which rows moved.
void letter_rows() {
    for (int r = 1; r <= 25; ++r) {
        // Row r gets 'A' + r - 1: row 1 is A, row 2 is B, row 24 is X and row 25 is Y. The
        // expectations of the scroll tests below rest on these letters.
        Screen.cells[r - 1].fill(Cell{static_cast<std::uint8_t>('A' + r - 1), 7, 0, false});
    }
}

TEST_F(ScreenTest, RowAdvanceFromRows24And25ScrollsRows2To24AndKeepsRow25) {
    // Both starting rows must scroll the same way and leave the cursor on row 24, since row 25
    // lies outside the scrolled area.
    for (const int from : {24, 25}) {
        SCOPED_TRACE(from);
        letter_rows();
        set_color(14, 1);
        locate(from, 80, 0);
        print_text("z");
        // The letter is written before the scroll. Written on row 24 it travels up to row 23 with
        // the rest, but on row 25 it stays where it was put.
        EXPECT_EQ(headless::text_at(from == 24 ? 23 : 25, 80, 1), "z");
        EXPECT_EQ(headless::text_at(1, 1, 1), "B") << "row 2 moved up to row 1";
        EXPECT_EQ(headless::text_at(22, 1, 1), "W");
        EXPECT_EQ(headless::text_at(23, 1, 1), "X") << "row 24 moved up to row 23";
        EXPECT_EQ(headless::row_text(24), std::string(80, ' '));
        EXPECT_EQ(Screen.at(24, 1).fg, 14) << "the new row is blank in the current colours";
        EXPECT_EQ(Screen.at(24, 1).bg, 1);
        EXPECT_EQ(headless::text_at(25, 1, 1), "Y") << "row 25 never moves";
        EXPECT_EQ(Screen.row, 24);
        EXPECT_EQ(Screen.column, 1);
    }
}

TEST_F(ScreenTest, NewlineOnRow25ScrollsAndLandsOnRow24) {
    letter_rows();
    locate(25, 10, 0);
    print_newline();
    EXPECT_EQ(headless::text_at(1, 1, 1), "B") << "row 1 is lost, row 2 takes its place";
    EXPECT_EQ(headless::text_at(25, 1, 1), "Y");
    EXPECT_EQ(Screen.row, 24);
    EXPECT_EQ(Screen.column, 1);
}

TEST_F(ScreenTest, EmptyTextChangesNothing) {
    // Column 80 is the telling place: one real character here would advance the row, so an empty
    // text must be let through before the fit and wrap rules apply.
    locate(5, 80, 0);
    print_text("");
    EXPECT_EQ(Screen.row, 5);
    EXPECT_EQ(Screen.column, 80);
}

TEST_F(ScreenTest, PicturesRightAlignAndOverflowWithAPercentSign) {
    struct Case {
        const char* picture;
        std::int32_t value;
        const char* shown;
    };
    // A minus sign takes one of the picture's places, so -7 fills "##" while -10 needs three and
    // overflows. An overflowing number is shown in full, with a percent sign before it and a space
    // after it. The lowest 32-bit value is written as a subtraction because 2147483648 does not
    // fit an int literal.
    const Case cases[] = {
        {"#####", 0, "    0"},    {"##", 6, " 6"},         {"##", -7, "-7"},
        {"##", 100, "%100 "},      {"##", -10, "%-10 "},    {"#####", 99999, "99999"},
        {"#####", 100000, "%100000 "}, {"#######", 0, "      0"}, {"#####", -2147483647 - 1, "%-2147483648 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " " + std::to_string(c.value));
        locate(7, 20, 0);
        EXPECT_TRUE(print_using(c.picture, c.value));
        EXPECT_EQ(headless::text_at(7, 20, static_cast<int>(std::string(c.shown).size())), c.shown);
        // The cursor moves by what was shown, not by the picture's width: "##" with 100 moves it
        // five columns, to 25.
        EXPECT_EQ(Screen.column, 20 + static_cast<int>(std::string(c.shown).size()));
    }
}

TEST_F(ScreenTest, AnOverflowingPictureFollowsTheFitRuleAsAWhole) {
    locate(9, 76, 0);
    print_using("##", 100);  // "%100 " is five wide: it ends in column 80 and fits
    EXPECT_EQ(headless::text_at(9, 76, 5), "%100 ");
    // From column 77 the same five characters would reach column 81, so percent sign, digits and
    // trailing space go to row 10 together.
    locate(9, 77, 0);
    print_using("##", 100);
    EXPECT_EQ(headless::text_at(10, 1, 5), "%100 ");
}

TEST_F(ScreenTest, RefusedArgumentsChangeNothingAndLeaveError5) {
    struct Case {
        const char* what;
        bool (*call)();
    };
    // The arguments lie just outside their ranges, and some calls pair a bad argument with good
    // ones. locate(1, 1, 2), for instance, has a valid row and column, which must not be stored
    // before the third argument is checked. char_at reports refusal by a negative number, so its
    // case turns that into false.
    const Case cases[] = {
        {"locate(26, 1, 0)", [] { return locate(26, 1, 0); }},
        {"locate(1, 81, 0)", [] { return locate(1, 81, 0); }},
        {"locate(0, 1)", [] { return locate(0, 1); }},
        {"locate(1, 1, 2)", [] { return locate(1, 1, 2); }},
        {"set_color(32, 0)", [] { return set_color(32, 0); }},
        {"set_color(-1, 0)", [] { return set_color(-1, 0); }},
        {"set_color(7, 16)", [] { return set_color(7, 16); }},
        {"print_using(\"#x\", 1)", [] { return print_using("#x", 1); }},
        {"char_at(26, 1)", [] { return char_at(26, 1) >= 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_start();
        // These values differ from the valid arguments in the refused calls, so a call that stored
        // half of its arguments before refusing would be noticed below.
        locate(12, 34, 1);
        set_color(3, 2);
        const ScreenModel before = Screen;
        // Cleared last, just before the call, so that the 5 expected afterwards can only come from
        // the refused call itself.
        LastError = 0;
        EXPECT_FALSE(c.call());
        EXPECT_EQ(LastError, 5);
        EXPECT_EQ(Screen.row, 12);
        EXPECT_EQ(Screen.column, 34);
        EXPECT_TRUE(Screen.cursor_visible);
        EXPECT_EQ(Screen.fg, before.fg);
        EXPECT_EQ(Screen.bg, before.bg);
        EXPECT_TRUE(Screen.cells == before.cells);
    }
}

TEST_F(ScreenTest, AFailedLocateLeavesTheNextPrintAtTheOldPosition) {
    locate(5, 10, 0);
    locate(26, 1, 0);
    print_text("X");
    EXPECT_EQ(headless::text_at(5, 10, 1), "X");
    // The print that succeeded in between does not clear the error: LastError keeps the code of
    // the last refusal.
    EXPECT_EQ(LastError, 5);
}

TEST_F(ScreenTest, LocateVisibilityIsKeptWhenOmitted) {
    // Both states are tried, because a default that always showed or always hid the cursor would
    // pass one half of this test.
    locate(1, 1, 1);
    locate(2, 2);
    EXPECT_TRUE(Screen.cursor_visible);
    locate(3, 3, 0);
    locate(4, 4);
    EXPECT_FALSE(Screen.cursor_visible);
}

TEST_F(ScreenTest, ColoursApplyToLaterOutputOnly) {
    // Foreground 31 is colour 15 plus 16, and the 16 is stored as the cell's blink flag. That is
    // why both letters have fg 15 and only the first one blinks.
    set_color(31, 0);
    locate(1, 1, 0);
    print_text("B");
    set_color(15, 9);  // background 9 is 1: only the low three bits count
    print_text("W");
    EXPECT_EQ(Screen.at(1, 1).fg, 15);
    EXPECT_TRUE(Screen.at(1, 1).blink);
    EXPECT_EQ(Screen.at(1, 2).fg, 15);
    EXPECT_FALSE(Screen.at(1, 2).blink);
    EXPECT_EQ(Screen.at(1, 2).bg, 1);
    EXPECT_EQ(Screen.at(1, 1).bg, 0) << "cells already written keep their colours";
}

TEST_F(ScreenTest, ClearScreenBlanksInTheCurrentColoursAndHomesTheCursor) {
    locate(10, 10, 1);
    set_color(14, 0);
    clear_screen();
    // Row 25 is included because clearing reaches it, unlike a scroll, which leaves it alone.
    for (const int r : {1, 13, 25}) {
        EXPECT_EQ(Screen.at(r, 80).code, 32);
        EXPECT_EQ(Screen.at(r, 80).fg, 14);
    }
    EXPECT_EQ(Screen.row, 1);
    EXPECT_EQ(Screen.column, 1);
    EXPECT_TRUE(Screen.cursor_visible) << "visibility does not change";
    // The blanked cells hold colour 14; a later print replaces the colour along with the
    // character.
    set_color(10, 0);
    print_text("a");
    EXPECT_EQ(Screen.at(1, 1).fg, 10);
}

TEST_F(ScreenTest, EveryCodeIsStoredAsItStands) {
    std::string all;
    for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
    locate(1, 1, 0);
    // Pieces of 64 stay within the 80 columns, so no wrap or scroll disturbs the layout. Code 200
    // lands on row 1 + 200 / 64 = 4, column 1 + 200 % 64 = 9. Codes such as 10 and 13 must be
    // stored too, not acted on as line ends.
    for (std::size_t i = 0; i < all.size(); i += 64) {
        locate(1 + static_cast<int>(i / 64), 1, 0);
        print_text(std::string_view(all).substr(i, 64));
    }
    for (int code = 0; code < 256; ++code) EXPECT_EQ(char_at(1 + code / 64, 1 + code % 64), code);
}

TEST_F(ScreenTest, KeysComeOutInTheOrderPressedAndKeyWaitingDoesNotTakeThem) {
    headless::press(extended_key(scan::Left));
    headless::press("\x1b");
    headless::press("a");
    EXPECT_TRUE(key_waiting());
    // The length is given because the key begins with a zero byte, at which a plain C string would
    // end.
    EXPECT_EQ(inkey(), std::string("\0K", 2)) << "Left is code 0 and scan code 75";
    EXPECT_EQ(inkey(), "\x1b");
    EXPECT_TRUE(key_waiting());
    EXPECT_EQ(inkey(), "a");
    EXPECT_EQ(inkey(), "");
    EXPECT_FALSE(key_waiting());
}

TEST_F(ScreenTest, AFullTypeAheadBufferDropsArrivingKeysUntilInkeyMakesRoom) {
    // This leaves exactly one free place: the loop presses kTypeAheadSize - 1 keys.
    for (std::size_t i = 0; i + 1 < kTypeAheadSize; ++i) headless::press("a");
    EXPECT_TRUE(key_waiting());
    headless::type("bcd");  // "b" is the last that fits
    EXPECT_TRUE(key_waiting());
    EXPECT_EQ(inkey(), "a");  // room for one more
    headless::press("e");
    std::string rest;
    for (KeyString key = inkey(); !key.empty(); key = inkey()) rest += key;
    // One "a" was taken out above, which leaves kTypeAheadSize - 2 of them. "c" and "d" are lost
    // for good, and "e" gets the place that was freed.
    EXPECT_EQ(rest, std::string(kTypeAheadSize - 2, 'a') + "be");
}

TEST_F(ScreenTest, AKeyPressedLaterIsNotThereYet) {
    headless::press("x", tick_start_ns(3));
    EXPECT_EQ(inkey(), "");
    // 0.2 s is 3.64 ticks, rounded to 4, so the clock passes the start of tick 3, when the key is
    // pressed.
    delay(0.2);  // four ticks
    EXPECT_EQ(inkey(), "x");
}

TEST_F(ScreenTest, WaitForKeyBlocksUntilTheKeyIsPressedAndLeavesItWaiting) {
    headless::press("q", 5'000'000'000);
    wait_for_key();
    // The virtual clock stops at the very moment of the key press, not at a later polling step.
    EXPECT_EQ(headless::now(), 5'000'000'000);
    EXPECT_EQ(inkey(), "q");
    // With the key taken and no other one scripted, the wait could never end; the headless machine
    // throws instead of hanging the test.
    EXPECT_THROW(wait_for_key(), headless::OutOfKeys);
}

TEST_F(ScreenTest, TimePassingAndKeyReadsShowTheScreen) {
    const int before = headless::present_count();
    print_text("x");
    EXPECT_EQ(headless::present_count(), before) << "printing alone sends nothing";
    inkey();
    key_waiting();
    delay(0.1);
    // One for each of the three calls: key_waiting shows the screen although it takes no key.
    EXPECT_EQ(headless::present_count(), before + 3);
}

TEST(InitScreen, WithoutAUsableDisplayTheProgramEndsWithStatus1) {
    // A machine whose display cannot be taken over; nothing else may be used.
    static constexpr platform::Platform kNoDisplay{
        "no display", [] { return false; }, [] {}, [](const ScreenModel&) { FAIL() << "nothing is shown"; },
        [](KeyString&) { return false; }, [] {}, [] { return std::int64_t{0}; }, [](std::int64_t) {}, [](const Tone&) {},
        [](int status) { throw headless::ProgramEnded{status}; },
    };
    headless::reset();
    platform::use(kNoDisplay);
    try {
        init_screen();
        ADD_FAILURE() << "init_screen returned";
    } catch (const headless::ProgramEnded& ended) {
        EXPECT_EQ(ended.status, 1);
    }
    headless::reset();
}

TEST(Cp437Text, LiteralsConvertToTheirCodes) {
    EXPECT_EQ(cp437("╔═╗║╚╝"), "\xC9\xCD\xBB\xBA\xC8\xBC");
    // The two UTF-8 bytes of ï become the single code 8B. The "n" after it is no hexadecimal
    // digit, so it ends the escape.
    EXPECT_EQ(cp437("beïnvloeden"), "be\x8Bnvloeden");
    EXPECT_EQ(cp437("∙█░☺ ┌─┐│└┘"), std::string("\xF9\xDB\xB0\x01 \xDA\xC4\xBF\xB3\xC0\xD9"));
    // The three UTF-8 bytes of the sign give one question mark, not three.
    EXPECT_EQ(cp437("€"), "?") << "no glyph in the PC character set";
    std::string all;
    for (int code = 1; code < 256; ++code) all += static_cast<char>(code);
    EXPECT_EQ(cp437(cp437_to_utf8(all)), all) << "every glyph but code 0 converts back to its code";
}

}  // namespace
}  // namespace zwerpel::testing
