// Writing to a terminal that may not read: the non-blocking writes shared by
// the program's output and the crash path's restore.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zwerpel::terminal::bounded {

// How long the last bytes before the program ends (the restore of the
// terminal) may wait for a terminal that does not read.
inline constexpr std::int64_t kRestoreLimitNs = 250'000'000;

enum class Outcome { Done, Full, Failed };

// Writes to the non-blocking `fd` what the terminal takes without waiting,
// from `bytes[done]` on; `done` counts on. Full: the terminal takes no more
// for now. Async-signal-safe.
Outcome write_some(int fd, std::string_view bytes, std::size_t& done);

// Writes as much of `bytes` to the non-blocking `fd` as the terminal takes
// within `limit_ns` nanoseconds, whatever is pending: the last bytes before
// the program ends. Async-signal-safe, for the crash path too.
void write_bounded(int fd, std::string_view bytes, std::int64_t limit_ns);

}  // namespace zwerpel::terminal::bounded
