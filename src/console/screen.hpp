// The text screen and the keyboard: the 80x25 cell model, the cursor, the
// print rules, and the type-ahead buffer.
//
// Rows are 1-25 and columns 1-80 everywhere. An operation that refuses its
// arguments changes nothing, stores error 5 in LastError and returns false
// (see errors.hpp); the caller goes on with its next step. Output changes
// the model at once; the display shows it at the next point where time can
// pass or a key is read (inkey, key_waiting, wait_for_key, delay, a sound that
// waits for room, the end of the program), through present_screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/types.hpp"

namespace zwerpel {

// The one display.
extern ScreenModel Screen;

// `visible` argument of locate when the caller leaves the visibility alone.
inline constexpr int kKeepVisibility = -1;

// Keys that wait for inkey at most. A key that arrives while this many
// wait is dropped, as a full keyboard buffer drops it.
inline constexpr std::size_t kTypeAheadSize = 256;

// Takes over the display (cursor hidden) and shows the model. Called once,
// by run_program, before anything is drawn. With no usable display the
// platform has said why on stderr, and the program ends here with status 1.
void init_screen();
// Shows the model a last time and gives the display back as it was. Called
// by end_program only.
void restore_screen();

// Moves the cursor; `visible` 0 hides it, 1 shows it. False (error 5) for a
// row or column off the screen or another `visible`; nothing changes then.
bool locate(int row, int column, int visible = kKeepVisibility);
// Colours of later output: foreground 0-15, or 16-31 for colour - 16
// blinking; background 0-15, of which only 0-7 count (background & 7).
// False (error 5) outside those ranges. Cells on the screen keep theirs.
bool set_color(int foreground, int background);
// Blanks every cell in the current colours; the cursor to row 1, column 1.
void clear_screen();
// Writes `text` (code page 437 codes, one byte per character) at the cursor
// in the current colours. A text that does not fit in the rest of the row
// starts on the next row; past column 80 the cursor goes on in column 1 of
// the next row. From rows 24 and 25 the next row is 24, with rows 2-24
// moved up (row 1 is lost, row 25 never moves).
void print_text(std::string_view text);
// locate(row, column, 0), cursor hidden, then print_text(text): a text
// written at its place, as most of the screens write theirs.
void print_at(int row, int column, std::string_view text);
// The cursor to column 1 of the next row, by the same rule.
void print_newline();
// Prints `value` laid out by `picture`, a run of '#' (see format_using).
// False (error 5) for an empty picture or one with another character.
bool print_using(std::string_view picture, std::int32_t value);
// The text print_using would print: the digits right-aligned in the
// picture's width, or "%", the digits and a blank when they do not fit.
std::string format_using(std::string_view picture, std::int32_t value);
// The code shown at row, column; -1 (with error 5) outside the screen.
int char_at(int row, int column);

// Shows the screen, then takes the oldest waiting key, or returns the empty
// KeyString at once when none waits. Never blocks.
KeyString inkey();
// Shows the screen; true when a key waits. The key stays for inkey.
bool key_waiting();
// Shows the screen and blocks, without spinning, until a key waits (it stays
// for inkey). Stands in for the loops that call inkey or key_waiting until a
// key comes.
void wait_for_key();
// Takes and drops every key that is waiting: inkey until it returns nothing.
void discard_waiting_keys();

// Shows the model now. The console calls this wherever time can pass.
void present_screen();

// Puts the screen model and the type-ahead buffer back to their start-up
// state (tests, through reset_program_state).
void reset_screen_state();

}  // namespace zwerpel
