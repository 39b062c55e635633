// The seam on a Linux terminal: ncursesw for the keys and the terminal's
// description, our own renderer for the output, SDL2 for the speaker, the
// monotonic clock for time.
//
// Everything the terminal can throw at the program (signals, a resize, a
// hangup) is noted by a handler and dealt with in the waits, where the
// program is between two steps.
#include <ncursesw/curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "console/platform.hpp"
#include "platform/terminal/clock.hpp"
#include "platform/terminal/keymap.hpp"
#include "platform/terminal/renderer.hpp"
#include "platform/terminal/signals.hpp"
#include "platform/terminal/speaker.hpp"
#include "platform/terminal/terminal.hpp"
#include "platform/terminal/terminal_setup.hpp"

namespace zwerpel {

namespace {

using terminal::Renderer;
namespace clock = terminal::clock;
namespace signals = terminal::signals;
namespace speaker = terminal::speaker;

// The PC blinks text 16 frames on, 16 off, at 70 frames a second.
constexpr std::int64_t kBlinkHalfPeriodNs = 228'571'429;
// Keys kept for the program beyond this many are dropped, as a full keyboard
// buffer would.
constexpr std::size_t kKeyBufferSize = 256;
// How long start-up waits for the terminal to act on the resize request.
constexpr int kResizeWaitMs = 300;
constexpr const char* kResizeRequest = "\033[8;25;80t";

struct Terminal {
    bool open = false;
    SCREEN* screen = nullptr;
    FILE* output = nullptr;  // ncurses' own output: its start-up sequence only
    WINDOW* keys_window = nullptr;
    termios shell_modes{};
    termios program_modes{};
    std::string enter_bytes;  // after a suspension: back into the program's screen
    std::string leave_bytes;  // back to the shell's screen and modes
    Renderer renderer;
    ScreenModel last;  // the screen as last presented, for every redraw
    bool have_last = false;
    bool last_blinks = false;
    bool too_small = false;
    bool lost = false;  // the terminal hung up
    int empty_reads = 0;
    std::deque<KeyString> keys;
};

Terminal Term;

void close_display();

void write_all(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        } else {
            Term.lost = true;
            return;
        }
    }
}

termios program_modes_from(const termios& shell) {
    termios modes = shell;
    // No echo, no line editing, no flow control (Ctrl+S and Ctrl+Q are keys
    // too), Enter as 13; Ctrl+C and Ctrl+Z keep their signals.
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    modes.c_lflag |= ISIG;
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

// Sets the terminal's modes even from the background, where tcsetattr would
// otherwise stop the process with SIGTTOU: when the game is suspended or
// ended while its job is no longer in the foreground, the modes must still
// go back.
void set_modes(const termios& modes) {
    sigset_t block;
    sigset_t saved;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);
    sigprocmask(SIG_BLOCK, &block, &saved);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
    sigprocmask(SIG_SETMASK, &saved, nullptr);
}

bool in_foreground() {
    const pid_t owner = tcgetpgrp(STDIN_FILENO);
    return owner <= 0 || owner == getpgrp();
}

bool blink_visible() { return (clock::monotonic_ns() / kBlinkHalfPeriodNs) % 2 == 0; }

bool blinking_by_hand() { return Term.open && !Term.too_small && Term.last_blinks && Term.renderer.emulates_blink(); }

void draw() {
    if (!Term.open || Term.too_small || !Term.have_last) return;
    write_all(Term.renderer.update(Term.last, blink_visible()));
}

// The clock and the speaker stand still while the program cannot be seen.
void hold() {
    clock::hold();
    speaker::set_paused(true);
}

void release() {
    clock::release();
    speaker::set_paused(clock::held());
}

std::vector<std::string> small_notice(int rows, int columns) {
    return {"Maak het venster minstens 80 x 25 groot", "(nu " + std::to_string(columns) + " x " + std::to_string(rows) + ")"};
}

// Reads the size and shows either the whole screen or, on a terminal too
// small for it, the notice; redraws everything, since a resize may have
// moved or wrapped what was on the terminal.
void fit_to_size() {
    winsize size{};
    int rows = kRows;
    int columns = kColumns;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows = size.ws_row;
        columns = size.ws_col;
    }
    Term.renderer.set_size(rows, columns);
    const bool small = rows < kRows || columns < kColumns;
    if (small && !Term.too_small) hold();
    if (!small && Term.too_small) release();
    Term.too_small = small;
    Term.renderer.invalidate();
    if (small) write_all(Term.renderer.notice(small_notice(rows, columns)));
    else draw();
}

void read_keys() {
    if (!Term.open) return;
    wint_t ch = 0;
    int status = 0;
    while ((status = wget_wch(Term.keys_window, &ch)) != ERR) {
        std::optional<KeyString> key;
        if (status == KEY_CODE_YES) {
            if (ch == KEY_RESIZE) continue;
            const char* name = keyname(static_cast<int>(ch));
            key = terminal::key_from_keycode(static_cast<int>(ch), name != nullptr ? name : "");
        } else {
            key = terminal::key_from_character(static_cast<char32_t>(ch));
        }
        if (key && Term.keys.size() < kKeyBufferSize) Term.keys.push_back(std::move(*key));
        Term.empty_reads = 0;
    }
}

void suspend() {
    write_all(Term.leave_bytes);
    set_modes(Term.shell_modes);
    hold();
    signals::stop_process();
    // Continued in the background (bg): the terminal belongs to someone
    // else, so stop again until brought to the foreground.
    while (!in_foreground()) signals::stop_process();
    // The shell may have changed its modes meanwhile.
    tcgetattr(STDIN_FILENO, &Term.shell_modes);
    Term.program_modes = program_modes_from(Term.shell_modes);
    set_modes(Term.program_modes);
    signals::arm_crash_restore(STDOUT_FILENO, Term.leave_bytes, STDIN_FILENO, Term.shell_modes);
    write_all(Term.enter_bytes);
    signals::take_continue();
    release();
    fit_to_size();
}

// Acts on whatever the handlers noted. Ending by a signal restores the
// terminal and then dies by that signal, so the shell sees the usual status.
void handle_events() {
    if (!Term.open) return;
    int sig = signals::terminating_signal();
    if (sig == 0 && Term.lost) sig = SIGHUP;
    if (sig != 0) {
        close_display();
        signals::die_by(sig);
    }
    if (signals::take_suspend()) suspend();
    const bool continued = signals::take_continue();
    if (continued) {
        // Stopped and continued from outside: the modes may have been reset.
        set_modes(Term.program_modes);
    }
    if (signals::take_resize() || continued) fit_to_size();
}

// Sleeps until something happens: a signal, input (when `input`), the
// monotonic time `until` (-1: no limit), or the next change of the blink.
void wait_events(std::int64_t until, bool input) {
    std::int64_t limit = until;
    if (blinking_by_hand()) {
        const std::int64_t now = clock::monotonic_ns();
        const std::int64_t toggle = (now / kBlinkHalfPeriodNs + 1) * kBlinkHalfPeriodNs;
        if (limit < 0 || toggle < limit) limit = toggle;
    }
    pollfd fds[2] = {{signals::wake_fd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    timespec timeout{};
    timespec* timeout_ptr = nullptr;
    if (limit >= 0) {
        const std::int64_t wait = std::max<std::int64_t>(0, limit - clock::monotonic_ns());
        timeout.tv_sec = wait / 1'000'000'000;
        timeout.tv_nsec = wait % 1'000'000'000;
        timeout_ptr = &timeout;
    }
    const int ready = ppoll(fds, input ? 2 : 1, timeout_ptr, nullptr);
    if (ready > 0 && (fds[0].revents & POLLIN)) signals::drain();
    if (ready > 0 && input && fds[1].revents != 0) {
        if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) Term.lost = true;
        const std::size_t before = Term.keys.size();
        read_keys();
        // Readable but nothing to read, again and again: the input has ended.
        if (Term.keys.size() == before && Term.empty_reads++ > 3) Term.lost = true;
    }
    if (blinking_by_hand()) draw();
}

void close_at_exit() { close_display(); }

// Keys that terminals send in the cursor-key mode they were not asked for.
void define_common_keys() {
    struct Alias {
        const char* sequence;
        int code;
    };
    static constexpr Alias kAliases[] = {
        {"\033[A", KEY_UP},   {"\033[B", KEY_DOWN}, {"\033[C", KEY_RIGHT}, {"\033[D", KEY_LEFT},
        {"\033OA", KEY_UP},   {"\033OB", KEY_DOWN}, {"\033OC", KEY_RIGHT}, {"\033OD", KEY_LEFT},
        {"\033[H", KEY_HOME}, {"\033[F", KEY_END},  {"\033OH", KEY_HOME},  {"\033OF", KEY_END},
        {"\033[1~", KEY_HOME}, {"\033[4~", KEY_END}, {"\033[2~", KEY_IC},  {"\033[3~", KEY_DC},
        {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE}, {"\033[Z", KEY_BTAB},
    };
    for (const Alias& alias : kAliases)
        if (key_defined(alias.sequence) == 0) define_key(alias.sequence, alias.code);
}

bool open_display() {
    if (Term.open) return true;
    if (const auto problem = terminal::startup_problem()) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return false;
    }
    const terminal::GlyphMode glyphs = terminal::choose_locale();
    tcgetattr(STDIN_FILENO, &Term.shell_modes);
    signals::install();  // before ncurses, which would otherwise take the signals

    Term.output = fdopen(dup(STDOUT_FILENO), "w");
    Term.screen = Term.output != nullptr ? newterm(nullptr, Term.output, stdin) : nullptr;
    if (Term.screen == nullptr) {
        signals::uninstall();
        std::fprintf(stderr, "zwerpel: de terminal kan niet worden geopend\n");
        return false;
    }
    if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);  // a lone Esc is a key, not the start of a sequence
    cbreak();
    noecho();
    nonl();
    Term.keys_window = newpad(1, 1);
    keypad(Term.keys_window, TRUE);  // ncurses now enters the program's screen and keypad mode
    nodelay(Term.keys_window, TRUE);
    define_common_keys();
    std::fflush(Term.output);
    Term.program_modes = program_modes_from(Term.shell_modes);
    set_modes(Term.program_modes);

    const std::string rmam = terminal::terminal_string("rmam");
    const std::string smam = terminal::terminal_string("smam");
    const bool autowrap_off = !rmam.empty() && !smam.empty();
    const terminal::TermCaps caps = terminal::load_caps(autowrap_off);
    Term.enter_bytes = terminal::terminal_string("smcup") + terminal::terminal_string("smkx") + (autowrap_off ? rmam : "");
    Term.leave_bytes = caps.sgr0 + caps.clear + caps.cnorm + (autowrap_off ? smam : "") +
                       terminal::terminal_string("rmkx") + terminal::terminal_string("rmcup");
    Term.renderer = Renderer(caps, glyphs, kRows, kColumns);
    signals::arm_crash_restore(STDOUT_FILENO, Term.leave_bytes, STDIN_FILENO, Term.shell_modes);
    static bool registered = false;
    if (!registered) registered = std::atexit(close_at_exit) == 0;
    Term.open = true;
    if (autowrap_off) write_all(rmam);

    fit_to_size();
    if (Term.too_small) {
        // Many terminals open at 80x24 and obey xterm's request to resize.
        write_all(kResizeRequest);
        const std::int64_t until = clock::monotonic_ns() + kResizeWaitMs * 1'000'000LL;
        while (!signals::take_resize() && clock::monotonic_ns() < until) wait_events(until, false);
        fit_to_size();
    }
    return true;
}

void close_display() {
    if (!Term.open) return;
    Term.open = false;
    write_all(Term.leave_bytes);
    set_modes(Term.shell_modes);
    signals::disarm_crash_restore();
    signals::uninstall();
    if (Term.too_small) release();
    Term.too_small = false;
}

void present(const ScreenModel& screen) {
    Term.last = screen;
    Term.have_last = true;
    Term.last_blinks = false;
    for (const auto& row : screen.cells)
        for (const Cell& cell : row) Term.last_blinks = Term.last_blinks || cell.blink;
    handle_events();
    draw();
}

bool poll_key(KeyString& key) {
    handle_events();
    read_keys();
    if (Term.keys.empty()) return false;
    key = std::move(Term.keys.front());
    Term.keys.pop_front();
    return true;
}

void wait_for_input() {
    for (;;) {
        handle_events();
        read_keys();
        if (!Term.too_small && !Term.keys.empty()) return;
        if (!Term.open) {
            // No terminal, so no key can come; wait without spinning.
            poll(nullptr, 0, 1000);
            return;
        }
        wait_events(-1, true);
    }
}

std::int64_t now_ns() { return clock::now_ns(); }

void sleep_until(std::int64_t deadline_ns) {
    for (;;) {
        handle_events();
        std::int64_t until = -1;  // while the terminal is too small, the wait holds
        if (!Term.too_small) {
            if (clock::now_ns() >= deadline_ns) return;
            until = clock::monotonic_at(deadline_ns);
        }
        if (!Term.open) {
            // No terminal to watch: a plain sleep to the deadline.
            const timespec deadline{static_cast<time_t>(until / 1'000'000'000), static_cast<long>(until % 1'000'000'000)};
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
            continue;
        }
        wait_events(until, true);
    }
}

void play_tone(const Tone& tone) {
    const std::int64_t end = clock::monotonic_at(tone.start_ns + tone.duration_ns);
    speaker::play(tone, end);
}

void exit_program(int status) {
    close_display();
    speaker::shutdown();
    if (Term.screen != nullptr) {
        delscreen(Term.screen);
        Term.screen = nullptr;
    }
    if (Term.output != nullptr) std::fclose(Term.output);
    Term.output = nullptr;
    std::exit(status);
}

}  // namespace

namespace terminal {

const platform::Platform& terminal_platform() {
    static constexpr platform::Platform kTerminal{
        "terminal", open_display, close_display, present, poll_key, wait_for_input, now_ns, sleep_until, play_tone, exit_program,
    };
    return kTerminal;
}

}  // namespace terminal

}  // namespace zwerpel
