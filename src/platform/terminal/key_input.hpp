// Keys from the terminal: ncurses reads them and recognises the escape
// sequences of the special keys; keymap turns them into KeyStrings.
//
// Keys stay in the terminal until the console takes them, except the one a
// wait has seen arrive, which is held here until it is taken.
#pragma once

#include <cstdio>

#include "console/types.hpp"

namespace zwerpel::terminal::keys {

// Starts ncurses on the terminal (its start-up sequence goes to the terminal
// now: keypad mode on) and loads the terminal's description. False when
// ncurses cannot start there.
bool open();
// Ends ncurses. Writes nothing.
void close();

// Takes the next key: the one held, else one read from the terminal without
// waiting. False when none has come.
bool take(KeyString& key);

// Makes sure a key is held, reading one without waiting when none is. False
// when none has come.
bool hold_next();
// Whether a key is held (a wait then need not watch the terminal's input).
bool holding();

// A wait saw the terminal's input ready: holds the key that came, and counts
// the times in a row that none did.
void input_ready();
// A wait watched the terminal's input and saw nothing to read: the next
// look for a key soon after (take, hold_next) may pass the terminal over,
// since a key that comes meanwhile is seen by the next wait.
void input_quiet();
// True once the input was ready again and again without anything to read:
// the terminal's input has ended.
bool input_ended();

}  // namespace zwerpel::terminal::keys
