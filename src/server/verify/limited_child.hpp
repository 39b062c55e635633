// Runs a program in a child process under limits a hostile input cannot
// escape: processor seconds and address space (setrlimit, enforced by the
// kernel), a wall-time deadline after which the whole process group is
// killed, no new processes, no files written, and a bound on what is read
// back. The server's threads only wait; nothing of the input runs in them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zwerpel::server {

struct ChildLimits {
    int cpu_seconds = 5;                    // RLIMIT_CPU: SIGXCPU, then SIGKILL a second later
    std::uint64_t address_space = 512u << 20;  // RLIMIT_AS in bytes; 0 leaves it unset
    int wall_milliseconds = 10000;          // then SIGKILL to the group
    std::size_t output_bytes = 4096;        // more is cut off and the child killed
};

struct ChildResult {
    enum class End { Exited, Signalled, TimedOut, TooMuchOutput, NotStarted };
    End end = End::NotStarted;
    int status = 0;       // exit status, or the signal's number
    std::string output;   // its standard output, at most output_bytes
    std::string why;      // one line when it did not exit by itself
};

// Starts `argv` (argv[0] a path) with `input` as its standard input and the
// given limits, and waits for its end.
ChildResult run_limited(const std::vector<std::string>& argv, std::span<const std::uint8_t> input,
                        const ChildLimits& limits);

}  // namespace zwerpel::server
