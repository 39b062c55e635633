#include "platform/speaker/quiet_stderr.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace zwerpel::speaker {

namespace {
// Threads take turns: two that swapped stderr at the same time could restore
// each other's /dev/null. The same thread may nest them.
std::recursive_mutex& quiet_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}
int quiet_depth = 0;  // guarded by quiet_mutex
}  // namespace

QuietStderr::QuietStderr() {
    quiet_mutex().lock();
    if (quiet_depth++ > 0) return;
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDERR_FILENO);
        close(null);
    }
}

QuietStderr::~QuietStderr() {
    if (--quiet_depth == 0) {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    quiet_mutex().unlock();
}

}  // namespace zwerpel::speaker
