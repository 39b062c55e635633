/*
 * Pushes bytes to a non-blocking descriptor and gives up once the time limit has passed.
 * write_bounded calls write_some, which writes until the kernel takes no more, then sleeps in poll
 * for at most the time left; `done` carries the progress over, so each attempt resumes at the
 * first unsent byte.
 */
#include "platform/terminal/bounded_write.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace zwerpel::terminal::bounded {

namespace {

// Read here rather than through the program clock, so that the crash path
// depends on nothing but the kernel.
std::int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

Outcome write_some(int fd, std::string_view bytes, std::size_t& done) {
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return Outcome::Full;
        } else {
            return Outcome::Failed;
        }
    }
    return Outcome::Done;
}

void write_bounded(int fd, std::string_view bytes, std::int64_t limit_ns) {
    const std::int64_t until = monotonic_ns() + limit_ns;
    std::size_t done = 0;
    while (fd >= 0 && write_some(fd, bytes, done) == Outcome::Full) {
        const std::int64_t left = until - monotonic_ns();
        if (left <= 0) return;
        pollfd out{fd, POLLOUT, 0};
        // Rounded up to a whole millisecond: with 400'000 ns left this waits 0 + 1 = 1 ms, where a
        // timeout of 0 would make the loop spin until the limit.
        if (poll(&out, 1, static_cast<int>(left / 1'000'000) + 1) < 0 && errno != EINTR) return;
        if (out.revents & (POLLERR | POLLHUP | POLLNVAL)) return;
    }
}

}  // namespace zwerpel::terminal::bounded
