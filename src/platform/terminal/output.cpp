#include "platform/terminal/output.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/speaker/clock.hpp"
#include "platform/terminal/signals.hpp"

namespace zwerpel::terminal::output {

namespace {

int Fd = -1;
bool Lost = false;

// A new open of the terminal: its non-blocking flag is ours alone, where
// setting it on standard output would change the shell's descriptor too.
int open_terminal_again() {
    const std::string path = "/proc/self/fd/" + std::to_string(STDOUT_FILENO);
    int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const char* name = ttyname(STDOUT_FILENO);
        if (name != nullptr) fd = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd >= 0 && isatty(fd) == 0) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

enum class Outcome { Done, Full, Failed };

// Writes what the terminal takes without waiting; `done` counts on.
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

}  // namespace

void open() {
    if (Fd >= 0) return;
    Lost = false;
    Fd = open_terminal_again();
    if (Fd < 0) Fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
}

void close() {
    if (Fd >= 0) ::close(Fd);
    Fd = -1;
}

int fd() { return Fd; }

bool lost() { return Lost; }

void write_all(std::string_view bytes) {
    std::size_t done = 0;
    while (Fd >= 0 && !Lost) {
        const Outcome outcome = write_some(Fd, bytes, done);
        if (outcome == Outcome::Done) return;
        if (outcome == Outcome::Failed) {
            Lost = true;
            return;
        }
        // The terminal is full: wait for room or for a signal.
        if (signals::terminating_signal() != 0) return;
        pollfd fds[2] = {{Fd, POLLOUT, 0}, {signals::wake_fd(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents & POLLIN) signals::drain();  // the handlers' notes stay for the waits
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) Lost = true;
    }
}

void write_bounded(int fd, std::string_view bytes, std::int64_t limit_ns) {
    const std::int64_t until = clock::monotonic_ns() + limit_ns;
    std::size_t done = 0;
    while (fd >= 0 && write_some(fd, bytes, done) == Outcome::Full) {
        const std::int64_t left = until - clock::monotonic_ns();
        if (left <= 0) return;
        pollfd out{fd, POLLOUT, 0};
        if (poll(&out, 1, static_cast<int>(left / 1'000'000) + 1) < 0 && errno != EINTR) return;
        if (out.revents & (POLLERR | POLLHUP | POLLNVAL)) return;
    }
}

}  // namespace zwerpel::terminal::output
