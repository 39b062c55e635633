#include "platform/terminal/key_input.hpp"

#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/terminal/keymap.hpp"

namespace zwerpel::terminal::keys {

namespace {

// Empty reads in a row after which the input counts as ended.
constexpr int kEmptyReadLimit = 5;

SCREEN* Screen = nullptr;
FILE* Output = nullptr;  // ncurses' own output: its start-up sequence only
WINDOW* Window = nullptr;
std::optional<KeyString> Held;
int EmptyReads = 0;
bool LastReadEmpty = false;  // ncurses had nothing more at the last read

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

// ncurses takes LINES and COLUMNS from the environment before the terminal's
// size. While it starts they say one cell: its keys come through a one-cell
// pad and it draws nothing, so its screens (three copies of the whole
// terminal otherwise, 168 KB at 80x25) need no more. The player's own values,
// if any, are back once it has started.
class OneCellScreen {
public:
    OneCellScreen() : lines_(saved("LINES")), columns_(saved("COLUMNS")) {
        setenv("LINES", "1", 1);
        setenv("COLUMNS", "1", 1);
    }
    ~OneCellScreen() {
        restore("LINES", lines_);
        restore("COLUMNS", columns_);
    }
    OneCellScreen(const OneCellScreen&) = delete;
    OneCellScreen& operator=(const OneCellScreen&) = delete;

private:
    static std::optional<std::string> saved(const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    std::optional<std::string> lines_;
    std::optional<std::string> columns_;
};

int put_to_output(int ch) { return std::fputc(ch, Output); }

// ncurses set the scroll region to its own screen, one line; this sets it to
// the whole terminal, as ncurses does for a screen of the terminal's size.
void scroll_whole_terminal() {
    const char* csr = tigetstr("csr");
    if (csr == nullptr || csr == reinterpret_cast<char*>(-1)) return;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return;
    if (const char* region = tiparm(csr, 0, size.ws_row - 1)) tputs(region, 1, put_to_output);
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

// ncurses had nothing left at its last read and the terminal has nothing to
// read now: there is no key, and ncurses' own look (its poll of the
// terminal and its bookkeeping, at every frame) is not needed to say so.
// Anything the terminal has, an end of input included, goes to ncurses.
bool nothing_to_read() {
    if (!LastReadEmpty) return false;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) == 0;
}

}  // namespace

bool open() {
    if (Screen != nullptr) return true;
    Output = fdopen(dup(STDOUT_FILENO), "w");
    if (Output != nullptr) {
        const OneCellScreen one_cell;
        Screen = newterm(nullptr, Output, stdin);
    }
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
    scroll_whole_terminal();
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
}

bool take(KeyString& key) {
    if (!hold_next()) return false;
    key = std::move(*Held);
    Held.reset();
    return true;
}

bool hold_next() {
    if (Held) return true;
    if (nothing_to_read()) return false;
    Held = read_key();
    LastReadEmpty = !Held;
    return Held.has_value();
}

bool holding() { return Held.has_value(); }

void input_ready() {
    if (!hold_next()) ++EmptyReads;
}

bool input_ended() { return EmptyReads >= kEmptyReadLimit; }

}  // namespace zwerpel::terminal::keys
