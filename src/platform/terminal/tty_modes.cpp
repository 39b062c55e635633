#include "platform/terminal/tty_modes.hpp"

#include <unistd.h>

#include <csignal>

namespace zwerpel::terminal::tty {

namespace {

termios Shell{};
termios Program{};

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

// From the background tcsetattr would otherwise stop the process with
// SIGTTOU. The modes differ in input handling only, so they take effect at
// once (TCSANOW) rather than after the output has drained.
void set_modes(const termios& modes) {
    sigset_t block;
    sigset_t saved;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);
    sigprocmask(SIG_BLOCK, &block, &saved);
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    sigprocmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace

void take_shell_modes() {
    tcgetattr(STDIN_FILENO, &Shell);
    Program = program_modes_from(Shell);
}

void use_program_modes() { set_modes(Program); }
void use_shell_modes() { set_modes(Shell); }

const termios& shell_modes() { return Shell; }

bool in_foreground() {
    const pid_t owner = tcgetpgrp(STDIN_FILENO);
    return owner <= 0 || owner == getpgrp();
}

}  // namespace zwerpel::terminal::tty
