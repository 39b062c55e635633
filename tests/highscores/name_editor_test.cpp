// The name editor: every key of its table, the first-key rule, insert mode.
#include <string>
#include <vector>

#include "highscores/name_editor.hpp"
#include "support/fixture.hpp"

namespace zwerpel::testing {
namespace {

// A plain key is a string of one character, and its code is what the editor reports in last_key:
// 13 for Enter, 27 for Esc, 9 for Tab.
const KeyString kEnter = "\r";
const KeyString kEsc = "\x1b";
const KeyString kBackspace = "\b";
const KeyString kTab = "\t";
const KeyString kCtrlY = "\x19";
// These keys have no character code. They are built from a scan code and reported as its negative,
// so F5, scan code 63, comes out as -63 and can't be confused with a character.
const KeyString kHome = extended_key(scan::Home);
const KeyString kEnd = extended_key(scan::End);
const KeyString kLeft = extended_key(scan::Left);
const KeyString kRight = extended_key(scan::Right);
const KeyString kUp = extended_key(scan::Up);
const KeyString kDown = extended_key(scan::Down);
const KeyString kPageUp = extended_key(scan::PageUp);
const KeyString kPageDown = extended_key(scan::PageDown);
const KeyString kInsert = extended_key(scan::Insert);
const KeyString kDelete = extended_key(scan::Delete);
const KeyString kShiftTab = extended_key(scan::ShiftTab);
const KeyString kF1 = extended_key(scan::F1);
const KeyString kF5 = extended_key(63);
const KeyString kF10 = extended_key(scan::F10);
const KeyString kF11 = extended_key(133);

constexpr int kRow = 14;
constexpr int kColumn = 31;

// One run of the editor. The keys have to end with one that closes the field under the given
// exit_keys; otherwise the editor asks for another key and the headless keyboard throws OutOfKeys.
struct EditCase {
    const char* what;
    int width;
    std::string text;            // passed in
    std::vector<KeyString> keys;
    // A bit mask: bits 0, 4 and 9 let F1, F5 and F10 close the field, bit 10 cursor up and down,
    // bit 11 page up and down, bit 12 Tab and Shift+Tab. A key whose bit is clear is ignored.
    // Enter and Esc close it even with 0.
    int exit_keys;
    std::string result;          // text out
    int pos;                     // cursor position in the field, 1-based
    int last_key;
};

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The first-key rule: a character typed first clears the field, so "Jan" and K give "K". After any
// other key the text stays and characters overwrite it, so cursor right and K give "JKn".
// Overwriting stops moving at the last position, where further characters replace each other:
// sixteen letters in a field of 15 leave the sixteenth in place of the fifteenth.
const std::vector<EditCase>& edit_cases() {
    // Inserting shifts the rest right and drops what falls off. "ABCDE" with Insert, cursor right,
    // X and Y becomes "AXBCD", then "AXYBC", with the cursor on 4. Deleting pulls the rest left
    // and blanks the last position: Backspace on position 3 of "ABCDE" removes B and gives "ACDE "
    // with the cursor on 2.
    static const std::vector<EditCase> cases = {
        // Typing and closing.
        {"three letters into a blank field", 15, blanks(15), {"A", "B", "C", kEnter}, 0, "ABC" + blanks(12), 4, 13},
        {"an empty text is padded", 15, "", {kEnter}, 0, blanks(15), 1, 13},
        {"sixteen characters: the last replaces the fifteenth", 15, blanks(15),
         {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", kEnter}, 0,
         "ABCDEFGHIJKLMNP", 15, 13},
        {"Esc keeps what was typed", 15, blanks(15), {"P", "i", "e", "t", kEsc}, 0, "Piet" + blanks(11), 5, 27},
        {"every code from 32 to 255 is a character", 5, blanks(5), {" ", "\x7f", "\x89", "\xff", kEnter}, 0,
         " \x7f\x89\xff ", 5, 13},

        // The first-key rule.
        {"a character first replaces the whole text", 15, "Jan" + blanks(12), {"K", kEnter}, 0, "K" + blanks(14), 2, 13},
        {"cursor right first keeps the text, then overwrites", 15, "Jan" + blanks(12), {kRight, "K", kEnter}, 0,
         "JKn" + blanks(12), 3, 13},
        {"a key that does nothing still ends the first-key rule", 15, "Jan" + blanks(12), {"\x01", "K", kEnter}, 0,
         "Kan" + blanks(12), 2, 13},
        {"Enter at once keeps the text", 15, "Jan" + blanks(12), {kEnter}, 0, "Jan" + blanks(12), 1, 13},

        // Insert mode.
        {"Insert then X pushes the text right", 15, "ABC" + blanks(12), {kInsert, "X", kEnter}, 0,
         "XABC" + blanks(11), 2, 13},
        {"inserting into a full field drops the last character", 5, "ABCDE", {kInsert, kRight, "X", "Y", kEnter}, 0,
         "AXYBC", 4, 13},
        {"Insert twice is overwrite again", 15, "ABC" + blanks(12), {kInsert, kInsert, "X", kEnter}, 0,
         "XBC" + blanks(12), 2, 13},
        {"insert on the last position replaces it", 5, "ABCDE", {kInsert, kEnd, "X", "Y", kEnter}, 0, "ABCDY", 5, 13},

        // Moving.
        {"Home", 15, "Jan" + blanks(12), {kEnd, kHome, "P", kEnter}, 0, "Pan" + blanks(12), 2, 13},
        {"End goes just after the last character", 15, "Jan Klaassen" + blanks(3), {kEnd, kEnter}, 0,
         "Jan Klaassen" + blanks(3), 13, 13},
        {"End on a blank field goes to position 1", 15, blanks(15), {kRight, kRight, kEnd, kEnter}, 0, blanks(15), 1, 13},
        {"End on a full field stays on the last position", 15, "ABCDEFGHIJKLMNO", {kEnd, kEnter}, 0,
         "ABCDEFGHIJKLMNO", 15, 13},
        {"End skips inner blanks only from the right", 15, "A  B" + blanks(11), {kEnd, kEnter}, 0, "A  B" + blanks(11), 5, 13},
        {"cursor left stops at 1, right at the width", 3, "ABC",
         {kRight, kRight, kRight, kRight, "X", kLeft, kLeft, kLeft, kLeft, "Y", kEnter}, 0, "YBX", 2, 13},

        // Deleting.
        {"Delete removes the character under the cursor", 5, "ABCDE", {kRight, kDelete, kEnter}, 0, "ACDE ", 2, 13},
        {"Delete on the last position blanks it", 15, "ABCDEFGHIJKLMNO", {kEnd, kDelete, kEnter}, 0,
         "ABCDEFGHIJKLMN ", 15, 13},
        {"Backspace removes the character before the cursor", 5, "ABCDE", {kRight, kRight, kBackspace, kEnter}, 0,
         "ACDE ", 2, 13},
        {"Backspace at position 1 does nothing", 15, "Jan" + blanks(12), {kBackspace, kEnter}, 0, "Jan" + blanks(12), 1, 13},
        {"Ctrl+Y in the middle blanks the field and goes home", 15, "Jan" + blanks(12),
         {kRight, kRight, kCtrlY, kEnter}, 0, blanks(15), 1, 13},
        {"typing after Ctrl+Y starts at position 1", 15, "Jan" + blanks(12), {kEnd, kCtrlY, "P", kEnter}, 0,
         "P" + blanks(14), 2, 13},

        // Keys that close the field only when exit_keys allows them.
        {"with exit_keys 0 only Enter and Esc close", 15, "Jan" + blanks(12),
         {kF1, kF5, kF10, kUp, kDown, kPageUp, kPageDown, kTab, kShiftTab, kF11, kEnter}, 0, "Jan" + blanks(12), 1, 13},
        {"F1 is bit 0", 15, "Jan" + blanks(12), {kF5, kF1}, exitkey::F1, "Jan" + blanks(12), 1, -59},
        {"F5 is bit 4", 15, blanks(15), {kF1, kF5}, 16, blanks(15), 1, -63},
        {"F10 is bit 9", 15, blanks(15), {kF10}, 512, blanks(15), 1, -68},
        {"bit 10: cursor up", 15, blanks(15), {kPageUp, kUp}, exitkey::UpDown, blanks(15), 1, -72},
        {"bit 10: cursor down", 15, blanks(15), {kTab, kDown}, exitkey::UpDown, blanks(15), 1, -80},
        {"bit 11: page up", 15, blanks(15), {kUp, kPageUp}, exitkey::PageUpDown, blanks(15), 1, -73},
        {"bit 11: page down", 15, blanks(15), {kPageDown}, exitkey::PageUpDown, blanks(15), 1, -81},
        {"bit 12: Tab", 15, blanks(15), {kDown, kTab}, exitkey::Tabs, blanks(15), 1, 9},
        {"bit 12: Shift+Tab", 15, blanks(15), {kShiftTab}, exitkey::Tabs, blanks(15), 1, -15},
        {"an exit key keeps what was typed", 15, blanks(15), {"Z", kTab}, exitkey::Tabs, "Z" + blanks(14), 2, 9},
    };
    // End goes one past the last non-blank, but not beyond the width: 13 for the 12 characters of
    // "Jan Klaassen", 15 for a full field of 15, and 1 for a blank one.
    return cases;
}

class NameEditorTest : public HeadlessTest {};

TEST_F(NameEditorTest, EveryKeyOfTheTable) {
    for (const EditCase& c : edit_cases()) {
        SCOPED_TRACE(c.what);
        // Insert mode, screen contents or keys of one case must not leak into the next.
        fresh_start();
        // Queued in advance, because edit_name doesn't return until it has read a closing key.
        for (const KeyString& key : c.keys) headless::press(key);
        // A copy, since edit_name changes the string it is given and the table of cases is shared
        // and const.
        std::string text = c.text;
        int last_key = 0;
        edit_name(kRow, kColumn, c.width, text, last_key, c.exit_keys);
        EXPECT_EQ(text, c.result);
        EXPECT_EQ(last_key, c.last_key);
        EXPECT_EQ(Screen.row, kRow);
        // Position 1 is the field's first column, so position 4 is expected in column 31 + 4 - 1 =
        // 34.
        EXPECT_EQ(Screen.column, kColumn + c.pos - 1) << "cursor position " << c.pos;
        EXPECT_TRUE(Screen.cursor_visible);
        // An empty queue proves that the last key closed the field. Had an earlier one done so,
        // the keys after it would still be waiting.
        EXPECT_EQ(headless::keys_pending(), 0);
        // The field on the screen shows the text as it ended.
        for (int i = 0; i < c.width; ++i)
            EXPECT_EQ(Screen.at(kRow, kColumn + i).code, static_cast<unsigned char>(c.result[i])) << "column " << i + 1;
    }
}

// The width bounds the editing, not the text: with a field of 4, Enter at once returns all 15
// characters and leaves them visible past the field's edge.
TEST_F(NameEditorTest, ALongerTextIsKeptWholeAndShown) {
    std::string text = "Kees Kronkelaar";
    int last_key = 0;
    headless::press(kEnter);
    edit_name(kRow, kColumn, 4, text, last_key, 0);
    EXPECT_EQ(text, "Kees Kronkelaar");
    EXPECT_EQ(headless::text_at(kRow, kColumn, 15), "Kees Kronkelaar");
}

TEST_F(NameEditorTest, WritesInTheCallersColourWithTheCursorShownWhileEditing) {
    set_color(14, 1);
    // Starts the cursor outside the field's row, so that the presents collected below are those
    // made after the editor moved it there.
    locate(1, 1, 0);
    std::vector<bool> cursor_shown;
    headless::on_present([&](const ScreenModel& screen) {
        if (screen.row == kRow) cursor_shown.push_back(screen.cursor_visible);
    });
    headless::type("Ab");
    headless::press(kEnter);
    std::string text(15, ' ');
    int last_key = 0;
    edit_name(kRow, kColumn, 15, text, last_key, 0);
    // The callback holds a reference to cursor_shown, so it is removed before that vector goes out
    // of scope.
    headless::on_present(nullptr);

    for (int c = kColumn; c < kColumn + 15; ++c) {
        EXPECT_EQ(Screen.at(kRow, c).fg, 14);
        EXPECT_EQ(Screen.at(kRow, c).bg, 1);
    }
    // Without a single present in this row, the loop after it would pass while proving nothing.
    ASSERT_FALSE(cursor_shown.empty());
    for (const bool shown : cursor_shown) EXPECT_TRUE(shown);
    // The range takes in one column on either side of the field, 30 and 46, to show that the
    // editor writes nothing there.
    EXPECT_EQ(headless::text_at(kRow, kColumn - 1, 17), " Ab              ");
}

TEST_F(NameEditorTest, ReadKeyCodeWaitsForTheKeyAndGivesCodesOrMinusScanCodes) {
    // The keys are not available until this moment, so the first read has to wait and let the
    // clock run up to it.
    const std::int64_t later = tick_start_ns(40);
    headless::press("\x89", later);
    headless::press("a", later);
    headless::press(extended_key(scan::Delete), later);
    headless::press(extended_key(133), later);
    // Read as a signed char, 0x89 would be -119 and look like an extended key with scan code 119.
    EXPECT_EQ(read_key_code(), 0x89);  // upper half of the character set: positive
    EXPECT_GE(headless::now(), later);
    EXPECT_EQ(read_key_code(), 'a');
    EXPECT_EQ(read_key_code(), -83);
    EXPECT_EQ(read_key_code(), -133);
    EXPECT_THROW(read_key_code(), headless::OutOfKeys);  // blocks rather than returning nothing
}

}  // namespace
}  // namespace zwerpel::testing
