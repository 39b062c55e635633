/*
 * Turns terminfo entries into ready escape sequences, and tells beforehand whether the terminal
 * can be used at all. startup_problem loads the entry for TERM itself and frees it again, while
 * terminal_string and load_caps read whichever terminal is current, so one has to be loaded before
 * they are called. Capabilities that take numbers become functions holding their own copy of the
 * terminfo string, formatted anew at each call.
 */
#include "platform/terminal/capabilities.hpp"

#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "console/printable.hpp"

namespace zwerpel::terminal {

namespace {

// tigetstr gives null for a string the terminal lacks and -1 for a name that is no string
// capability; neither may be read as text.
bool valid(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1); }

// Terminfo strings may ask for padding, "$<5>"; a terminal emulator needs none.
std::string without_padding(const char* s) {
    std::string out;
    if (!valid(s)) return out;
    for (const char* p = s; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            // A "$<" that is never closed is kept as ordinary text.
            if (end != nullptr) {
                p = end;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

// A sequence with one number (hpa, vpa); an empty function when absent.
std::function<std::string(int)> one_parameter(const char* name) {
    const std::string cap = terminal_string(name);
    if (cap.empty()) return {};
    return [cap](int n) { return without_padding(tiparm(cap.c_str(), n)); };
}

// A move by a count of cells: the one-step form for one, else the counted
// form; a result is empty where the terminal has neither. A one-step form
// that is a line feed is left out: output processing may add a return.
std::function<std::string(int)> counted_move(const char* one_name, const char* counted_name) {
    std::string one = terminal_string(one_name);
    if (one == "\n") one.clear();
    const std::string counted = terminal_string(counted_name);
    if (one.empty() && counted.empty()) return {};
    return [one, counted](int count) {
        if (count == 1 && !one.empty()) return one;
        // Also reached for a single cell when there is no one-step form. Without a counted form, a
        // move of two or more cells comes out empty.
        std::string move = counted.empty() ? std::string{} : without_padding(tiparm(counted.c_str(), count));
        // ESC [ 1 B and the like: a missing count is one.
        if (count == 1 && move.size() == 4 && move.compare(0, 3, "\033[1") == 0) move.erase(2, 1);
        return move;
    };
}

}  // namespace

std::string terminal_string(const char* capability) { return without_padding(tigetstr(capability)); }

std::optional<std::string> startup_problem() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        return "zwerpel: invoer en uitvoer moeten een terminal zijn; start het spel in een terminalvenster";
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') return "zwerpel: TERM is niet gezet; zet TERM op het type van deze terminal";
    const std::string name = printable(term);  // shown in the messages below
    if (name == "dumb") return "zwerpel: terminaltype \"dumb\" kan geen scherm tekenen; zet TERM op het echte type";
    int status = 0;
    // Passing `status` makes setupterm return its errors; with a null pointer it would print its
    // own message and exit the program.
    if (setupterm(term, STDOUT_FILENO, &status) != OK) {
        if (status == -1)
            return "zwerpel: de terminfo-database is niet gevonden; installeer ncurses-base of zet TERMINFO";
        return "zwerpel: onbekend terminaltype \"" + name + "\"; zet TERM op een type dat terminfo kent";
    }
    // Read before del_curterm frees the entry. tigetflag gives 1 only for a flag that is set, so
    // `<= 0` accepts each terminal not marked as hardcopy.
    const bool usable = valid(tigetstr("cup")) && valid(tigetstr("clear")) && tigetflag("hc") <= 0;
    del_curterm(cur_term);
    if (!usable)
        return "zwerpel: terminaltype \"" + name + "\" kan de cursor niet plaatsen; zet TERM op het echte type";
    return std::nullopt;
}

TermCaps load_caps(bool autowrap_off) {
    TermCaps caps;
    caps.sgr0 = terminal_string("sgr0");
    caps.bold = terminal_string("bold");
    caps.blink = terminal_string("blink");
    caps.civis = terminal_string("civis");
    caps.cnorm = terminal_string("cnorm");
    caps.clear = terminal_string("clear");
    caps.ich1 = terminal_string("ich1");
    caps.smir = terminal_string("smir");
    caps.rmir = terminal_string("rmir");
    const std::string cup = terminal_string("cup");
    // `cup` is captured by value because the function outlives this local string. Row comes first,
    // and both count from 0: a terminal that counts from 1 has the increment in its terminfo
    // string.
    caps.cup = [cup](int row, int column) { return without_padding(tiparm(cup.c_str(), row, column)); };
    caps.cr = terminal_string("cr");
    caps.cuf = counted_move("cuf1", "cuf");
    caps.cub = counted_move("cub1", "cub");
    caps.cuu = counted_move("cuu1", "cuu");
    caps.cud = counted_move("cud1", "cud");
    caps.hpa = one_parameter("hpa");
    caps.vpa = one_parameter("vpa");

    // setaf/setab number colours the ANSI way; the older setf/setb the PC way.
    const int colours = tigetnum("colors");
    const std::string setaf = terminal_string("setaf");
    const std::string setab = terminal_string("setab");
    const std::string setf = terminal_string("setf");
    const std::string setb = terminal_string("setb");
    // Callers pass the colour in both numberings, and the capability that exists decides which one
    // is used; setaf wins where both are present.
    auto foreground = [&](int ansi, int pc) {
        if (!setaf.empty()) return without_padding(tiparm(setaf.c_str(), ansi));
        return setf.empty() ? std::string{} : without_padding(tiparm(setf.c_str(), pc));
    };
    auto background = [&](int ansi, int pc) {
        if (!setab.empty()) return without_padding(tiparm(setab.c_str(), ansi));
        return setb.empty() ? std::string{} : without_padding(tiparm(setb.c_str(), pc));
    };
    // Bright colours get numbers of their own only with 16 colours or more and the ANSI numbering;
    // otherwise the upper eight repeat the lower eight.
    const bool direct_bright = colours >= 16 && !setaf.empty();
    for (int pc = 0; pc < 16; ++pc) {
        const int base = pc & 7;
        // For pc 12, base is 4: the result is ANSI colour 8 + kAnsiForPc[4] where bright is
        // direct, and otherwise the same sequence as for pc 4. Below 8 colours each entry is
        // empty.
        caps.fg[pc] = direct_bright && pc >= 8 ? foreground(8 + kAnsiForPc[base], pc)
                      : colours >= 8           ? foreground(kAnsiForPc[base], base)
                                               : std::string{};
    }
    for (int pc = 0; pc < 8; ++pc) caps.bg[pc] = colours >= 8 ? background(kAnsiForPc[pc], pc) : std::string{};
    // fg[8] to fg[15] then equal fg[0] to fg[7], so bold is what can tell them apart; the flag
    // stays false where the terminal has no bold.
    caps.bright_is_bold = !direct_bright && !caps.bold.empty();

    caps.auto_margins = tigetflag("am") > 0 && !autowrap_off;
    caps.newline_glitch = tigetflag("xenl") > 0;
    return caps;
}

}  // namespace zwerpel::terminal
