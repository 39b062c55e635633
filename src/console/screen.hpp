// The text screen and the keyboard: the 80x25 cell model, the cursor, the
// print rules, and the type-ahead buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/types.hpp"

namespace zwerpel {

// The one display. Changes here are shown by platform::present at the next
// point where time can pass or a key is read.
extern ScreenModel Screen;

// `visible` argument of locate when the caller leaves the visibility alone.
inline constexpr int kKeepVisibility = -1;

void init_screen();
void restore_screen();
bool locate(int row, int column, int visible = kKeepVisibility);
bool set_color(int foreground, int background);
void clear_screen();
// `text` holds code page 437 codes, one byte per character.
void print_text(std::string_view text);
void print_newline();
// `picture` is a run of '#'.
bool print_using(std::string_view picture, std::int32_t value);
// The code shown at row, column; -1 (with error 5) outside the screen.
int char_at(int row, int column);
KeyString inkey();
bool key_waiting();

// Blocks until a key is in the type-ahead buffer (it stays there for inkey).
// Stands in for the loops that call inkey or key_waiting until a key comes.
void wait_for_key();

// The text print_using would print, without printing it.
std::string format_using(std::string_view picture, std::int32_t value);

// Takes and drops every key that is waiting: inkey until it returns nothing.
void discard_waiting_keys();

// Shows the model now; the console calls this wherever time can pass.
void present_screen();

// Puts the screen model and the type-ahead buffer back to their start-up state.
void reset_screen_state();

}  // namespace zwerpel
