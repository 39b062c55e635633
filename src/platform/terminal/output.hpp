// Bytes to the terminal.
//
// The program writes through a descriptor of its own on the terminal, opened
// non-blocking, so that no write can hold it while the terminal does not
// read (a stopped terminal emulator, a stalled connection): a write that
// finds the terminal full waits in poll, where a signal that ends the
// program wakes it.
#pragma once

#include <cstdint>
#include <string_view>

namespace zwerpel::terminal::output {

// How long the last bytes before the program ends (the restore of the
// terminal) may wait for a terminal that does not read.
inline constexpr std::int64_t kRestoreLimitNs = 250'000'000;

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

// Writes as much of `bytes` to the non-blocking `fd` as the terminal takes
// within `limit_ns` nanoseconds, whatever is pending: the last bytes before
// the program ends. Async-signal-safe, for the crash path too.
void write_bounded(int fd, std::string_view bytes, std::int64_t limit_ns);

// Whether the terminal failed or hung up under a write.
bool lost();

}  // namespace zwerpel::terminal::output
