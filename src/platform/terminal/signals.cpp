#include "platform/terminal/signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/terminal/bounded_write.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace zwerpel::terminal::signals {

namespace {

constexpr std::array kTerminating = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::array kFatal = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr std::array kNoted = {SIGTSTP, SIGCONT, SIGWINCH};

int WakePipe[2] = {-1, -1};
volatile sig_atomic_t PendingTerminate = 0;
volatile sig_atomic_t PendingSuspend = 0;
volatile sig_atomic_t PendingContinue = 0;
volatile sig_atomic_t PendingResize = 0;

// The crash path's copy of what to write and which modes to set.
char RestoreBytes[512];
std::size_t RestoreLength = 0;
int RestoreFd = -1;
int RestoreTtyFd = -1;
termios RestoreModes{};
volatile sig_atomic_t RestoreArmed = 0;

void wake() {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = write(WakePipe[1], &byte, 1);
    errno = saved;
}

void on_terminating(int sig) {
    // A second request while the first still waits for the program to reach
    // a wait means the program is stuck: restore and end right here.
    if (PendingTerminate != 0) {
        crash_restore();
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    PendingTerminate = sig;
    wake();
}

void on_noted(int sig) {
    if (sig == SIGTSTP) PendingSuspend = 1;
    else if (sig == SIGCONT) PendingContinue = 1;
    else PendingResize = 1;
    wake();
}

void on_fatal(int sig) {
    crash_restore();
    // The handler was installed to reset itself; raising again now takes the
    // default action (core dump, status of the signal).
    raise(sig);
}

#if defined(__SANITIZE_ADDRESS__)
void on_sanitizer_death() { crash_restore(); }

// The report went to the program's screen, which the restore takes away:
// show it again on the shell's.
void on_sanitizer_report(const char* report) {
    if (RestoreArmed == 0) return;
    crash_restore();
    [[maybe_unused]] const auto written = write(STDERR_FILENO, report, std::strlen(report));
}
#endif

void set_handler(int sig, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(sig, &action, nullptr);
}

}  // namespace

void install() {
    if (WakePipe[0] < 0 && pipe2(WakePipe, O_NONBLOCK | O_CLOEXEC) != 0) WakePipe[0] = WakePipe[1] = -1;
    PendingTerminate = 0;
    PendingSuspend = 0;
    PendingContinue = 0;
    PendingResize = 0;
    for (const int sig : kTerminating) set_handler(sig, on_terminating, SA_RESTART);
    for (const int sig : kNoted) set_handler(sig, on_noted, SA_RESTART);
    for (const int sig : kFatal) set_handler(sig, on_fatal, SA_RESETHAND | SA_NODEFER);
    // A write past the file size limit (ulimit -f) then fails with EFBIG,
    // which the high-score save reports, instead of killing the program with
    // the terminal raw. Stays ignored after uninstall.
    signal(SIGXFSZ, SIG_IGN);
#if defined(__SANITIZE_ADDRESS__)
    // A sanitizer report ends the process without a signal; restore first.
    __sanitizer_set_death_callback(on_sanitizer_death);
    __asan_set_error_report_callback(on_sanitizer_report);
#endif
}

void uninstall() {
    for (const int sig : kTerminating) signal(sig, SIG_DFL);
    for (const int sig : kNoted) signal(sig, SIG_DFL);
    for (const int sig : kFatal) signal(sig, SIG_DFL);
}

int wake_fd() { return WakePipe[0]; }

void drain() {
    char buffer[64];
    while (WakePipe[0] >= 0 && read(WakePipe[0], buffer, sizeof buffer) > 0) {
    }
}

int terminating_signal() { return PendingTerminate; }

bool take_suspend() {
    const bool pending = PendingSuspend != 0;
    PendingSuspend = 0;
    return pending;
}

bool take_continue() {
    const bool pending = PendingContinue != 0;
    PendingContinue = 0;
    return pending;
}

bool take_resize() {
    const bool pending = PendingResize != 0;
    PendingResize = 0;
    return pending;
}

void stop_process() {
    signal(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);
    // Continued: take suspension requests again.
    set_handler(SIGTSTP, on_noted, SA_RESTART);
}

void die_by(int sig) {
    uninstall();
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);  // only if the signal's default action does not end the process
}

void arm_crash_restore(int fd, std::string_view bytes, int tty_fd, const termios& modes) {
    RestoreArmed = 0;
    RestoreLength = bytes.size() < sizeof RestoreBytes ? bytes.size() : sizeof RestoreBytes;
    std::memcpy(RestoreBytes, bytes.data(), RestoreLength);
    RestoreFd = fd;
    RestoreTtyFd = tty_fd;
    RestoreModes = modes;
    RestoreArmed = 1;
}

void disarm_crash_restore() { RestoreArmed = 0; }

void crash_restore() {
    if (RestoreArmed == 0) return;
    RestoreArmed = 0;
    bounded::write_bounded(RestoreFd, std::string_view(RestoreBytes, RestoreLength), bounded::kRestoreLimitNs);
    // From the background tcsetattr would stop the process instead.
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);
    sigprocmask(SIG_BLOCK, &block, nullptr);
    tcsetattr(RestoreTtyFd, TCSANOW, &RestoreModes);
}

}  // namespace zwerpel::terminal::signals
