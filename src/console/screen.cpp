/*
 * Keeps the text display as cells in the global Screen and queues typed keys in TypeAhead.
 * Printing, colour and cursor functions change only that model; present_screen hands it to the
 * platform, and the functions that read or await a key call it first, so the latest output is
 * shown before the program looks for an answer. Keys move from the platform into TypeAhead and
 * leave it through inkey. init_screen has to open the display first, and restore_screen closes it
 * last.
 */
#include "console/screen.hpp"

#include <deque>

#include "console/errors.hpp"
#include "console/platform.hpp"
#include "program/state.hpp"

namespace zwerpel {

ScreenModel Screen;

namespace {

// Keys the platform has delivered and inkey has not yet taken, oldest first;
// never more than kTypeAheadSize.
std::deque<KeyString> TypeAhead;

// Takes every key the platform has read; those that find the buffer full
// are lost.
void take_platform_keys() {
    KeyString key;
    while (platform::poll_key(key))
        if (TypeAhead.size() < kTypeAheadSize) TypeAhead.push_back(std::move(key));
}

// The blanks take the current colours, so a row scrolled in at 24 shows the background in force at
// that moment.
void blank_row(int row) {
    for (Cell& cell : Screen.cells[row - 1]) cell = Cell{32, Screen.fg, Screen.bg, Screen.blink};
}

// Moves the cursor to column 1 of the next row. Rows 24 and 25 both advance to
// row 24 by moving rows 2-24 up; row 1 is lost and row 25 never moves.
void advance_row() {
    Screen.column = 1;
    if (Screen.row < 24) {
        ++Screen.row;
        return;
    }
    // Copies from the top down, so each row is read before it is overwritten; the reverse order
    // would fill the area with row 24.
    for (int r = 1; r <= 23; ++r) Screen.cells[r - 1] = Screen.cells[r];
    blank_row(24);
    Screen.row = 24;
}

}  // namespace

void init_screen() {
    if (!platform::open_display()) platform::exit_program(1);
    Screen.cursor_visible = false;
    present_screen();
}

void restore_screen() {
    present_screen();
    platform::close_display();
}

bool locate(int row, int column, int visible) {
    if (row < 1 || row > kRows || column < 1 || column > kColumns) return fail(error::IllegalFunctionCall);
    if (visible != kKeepVisibility && visible != 0 && visible != 1) return fail(error::IllegalFunctionCall);
    Screen.row = row;
    Screen.column = column;
    if (visible != kKeepVisibility) Screen.cursor_visible = visible == 1;
    return true;
}

bool set_color(int foreground, int background) {
    if (foreground < 0 || foreground > 31 || background < 0 || background > 15)
        return fail(error::IllegalFunctionCall);
    // Foreground 20 becomes colour 4 with blink on; background 12 becomes 4.
    Screen.fg = static_cast<std::uint8_t>(foreground & 15);
    Screen.blink = foreground >= 16;
    Screen.bg = static_cast<std::uint8_t>(background & 7);
    return true;
}

void clear_screen() {
    for (int r = 1; r <= kRows; ++r) blank_row(r);
    Screen.row = 1;
    Screen.column = 1;
}

void print_text(std::string_view text) {
    if (text.empty()) return;
    // Five characters at column 76 end in column 80 and stay; at column 77 they would reach 81, so
    // the row advances first.
    if (Screen.column + static_cast<int>(text.size()) - 1 > kColumns) advance_row();
    for (const char ch : text) {
        Screen.at(Screen.row, Screen.column) =
            Cell{static_cast<std::uint8_t>(ch), Screen.fg, Screen.bg, Screen.blink};
        if (++Screen.column > kColumns) advance_row();
    }
}

void print_at(int row, int column, std::string_view text) {
    locate(row, column, 0);
    print_text(text);
}

void print_newline() { advance_row(); }

// A minus sign takes a place like a digit: with "###", -42 just fits, 7 gets two blanks before it,
// and -420 gives "%-420 ".
std::string format_using(std::string_view picture, std::int32_t value) {
    const std::string digits = std::to_string(value);
    const std::size_t width = picture.size();
    if (digits.size() > width) return "%" + digits + " ";
    return std::string(width - digits.size(), ' ') + digits;
}

bool print_using(std::string_view picture, std::int32_t value) {
    if (picture.empty() || picture.find_first_not_of('#') != std::string_view::npos)
        return fail(error::IllegalFunctionCall);
    print_text(format_using(picture, value));
    return true;
}

int char_at(int row, int column) {
    if (row < 1 || row > kRows || column < 1 || column > kColumns) {
        fail(error::IllegalFunctionCall);
        return -1;
    }
    return Screen.at(row, column).code;
}

KeyString inkey() {
    present_screen();
    take_platform_keys();
    if (TypeAhead.empty()) return {};
    KeyString key = std::move(TypeAhead.front());
    TypeAhead.pop_front();
    return key;
}

bool key_waiting() {
    present_screen();
    take_platform_keys();
    return !TypeAhead.empty();
}

void wait_for_key() {
    present_screen();
    take_platform_keys();
    // Keys already read are taken before the first wait, so a waiting key never leads to blocking;
    // the loop does not rely on a wake-up bringing a key.
    while (TypeAhead.empty()) {
        platform::wait_for_input();
        take_platform_keys();
    }
}

void discard_waiting_keys() {
    while (!inkey().empty()) {
    }
}

void present_screen() { platform::present(Screen); }

void reset_screen_state() {
    Screen = ScreenModel{};
    TypeAhead.clear();
}

namespace {
const ResetHook ScreenReset(reset_screen_state);
}  // namespace

}  // namespace zwerpel
