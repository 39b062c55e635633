#include "platform/terminal/output.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/terminal/bounded_write.hpp"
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
        const bounded::Outcome outcome = bounded::write_some(Fd, bytes, done);
        if (outcome == bounded::Outcome::Done) return;
        if (outcome == bounded::Outcome::Failed) {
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

}  // namespace zwerpel::terminal::output
