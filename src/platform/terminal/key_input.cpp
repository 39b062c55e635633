#include "platform/terminal/key_input.hpp"

#include <ncursesw/curses.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "platform/speaker/clock.hpp"
#include "platform/terminal/keymap.hpp"

namespace zwerpel::terminal::keys {

namespace {

// Empty reads in a row after which the input counts as ended.
constexpr int kEmptyReadLimit = 5;
// How soon after a wait that saw the input quiet a look for a key may be
// passed over.
constexpr std::int64_t kQuietNs = 1'000'000;

SCREEN* Screen = nullptr;
FILE* Output = nullptr;  // ncurses' own output: its start-up sequence only
WINDOW* Window = nullptr;
std::optional<KeyString> Held;
int EmptyReads = 0;
bool LastReadEmpty = false;  // ncurses had nothing more at the last read
std::int64_t QuietAt = -1;   // when a wait last saw the input quiet; -1 not since the last look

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

// One key from ncurses, skipping what has no PC counterpart; nothing when
// the terminal has sent no further key.
std::optional<KeyString> read_key() {
    if (Window == nullptr) return std::nullopt;
    wint_t ch = 0;
    int status = 0;
    while ((status = wget_wch(Window, &ch)) != ERR) {
        EmptyReads = 0;
        std::optional<KeyString> key;
        if (status == KEY_CODE_YES) {
            if (ch == KEY_RESIZE) continue;
            const char* name = keyname(static_cast<int>(ch));
            key = key_from_keycode(static_cast<int>(ch), name != nullptr ? name : "");
        } else {
            key = key_from_character(static_cast<char32_t>(ch));
        }
        if (key) return key;
    }
    return std::nullopt;
}

// A look for a key just after a wait that saw nothing to read, with nothing
// left in ncurses, is passed over once: a key that came since is seen by
// the next wait, which reads it. That saves ncurses' poll of the terminal
// at every frame; a second look without a wait between reads.
bool passed_over() {
    if (!LastReadEmpty || QuietAt < 0) return false;
    const bool soon = clock::monotonic_ns() - QuietAt < kQuietNs;
    QuietAt = -1;
    return soon;
}

}  // namespace

bool open() {
    if (Screen != nullptr) return true;
    Output = fdopen(dup(STDOUT_FILENO), "w");
    Screen = Output != nullptr ? newterm(nullptr, Output, stdin) : nullptr;
    if (Screen == nullptr) {
        if (Output != nullptr) std::fclose(Output);
        Output = nullptr;
        return false;
    }
    if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);  // a lone Esc is a key, not the start of a sequence
    cbreak();
    noecho();
    nonl();
    Window = newpad(1, 1);
    keypad(Window, TRUE);  // ncurses now enters the program's screen and keypad mode
    nodelay(Window, TRUE);
    define_common_keys();
    std::fflush(Output);
    return true;
}

void close() {
    if (Screen != nullptr) delscreen(Screen);
    Screen = nullptr;
    Window = nullptr;
    if (Output != nullptr) std::fclose(Output);
    Output = nullptr;
    Held.reset();
    LastReadEmpty = false;
    QuietAt = -1;
}

bool take(KeyString& key) {
    if (!hold_next()) return false;
    key = std::move(*Held);
    Held.reset();
    return true;
}

bool hold_next() {
    if (Held) return true;
    if (passed_over()) return false;
    Held = read_key();
    LastReadEmpty = !Held;
    return Held.has_value();
}

bool holding() { return Held.has_value(); }

void input_ready() {
    QuietAt = -1;
    if (!hold_next()) ++EmptyReads;
}

void input_quiet() { QuietAt = clock::monotonic_ns(); }

bool input_ended() { return EmptyReads >= kEmptyReadLimit; }

}  // namespace zwerpel::terminal::keys
