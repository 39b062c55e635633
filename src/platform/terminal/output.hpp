// Bytes to the terminal.
//
// The program writes through a descriptor of its own on the terminal, opened
// non-blocking, so that no write can hold it while the terminal does not
// read (a stopped terminal emulator, a stalled connection): a write that
// finds the terminal full waits in poll, where a signal that ends the
// program wakes it.
#pragma once

#include <string_view>

namespace zwerpel::terminal::output {

// Opens the descriptor on the terminal of standard output. Where the
// terminal cannot be opened again, it falls back to a copy of standard
// output, whose writes may block.
void open();
// Closes it; later writes go nowhere.
void close();
// The descriptor, for the crash path's restore; -1 when closed.
int fd();

// Writes all of `bytes`, waiting for the terminal to take them. Gives up,
// leaving the rest unwritten, once a signal that ends the program is
// pending. A terminal that fails or hangs up marks the output lost.
void write_all(std::string_view bytes);

// Whether the terminal failed or hung up under a write.
bool lost();

}  // namespace zwerpel::terminal::output
