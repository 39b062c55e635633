# Shared by the end-to-end scripts: a tmux server of their own, an 80x25 pane
# with a shell in it, and helpers that type, read the screen and wait for it.
# Every wait polls the screen until the whole state it checks is there, with
# a deadline; nothing sleeps a fixed time. The deadlines only bound a failure,
# so they are generous (times E2E_PATIENCE): a loaded machine may take seconds
# to start a sanitizer build.
#
# The sourcing script sets BIN (the program) and HERE (this folder) first.
screen() { python3 "$HERE/screen.py" "$@"; }
command -v tmux >/dev/null || { echo "e2e: tmux is needed" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zwerpel-e2e.XXXXXX")
# The server's socket lies in WORK (tmux leaves its socket behind when the
# server ends), so it goes with WORK. TMUX_AS runs the server as another
# user (the package test's player); the clean-up ends the server it started.
SOCKET="$WORK/tmux.sock"
TMUX_AS=()
CAPTURE="$WORK/capture"

# Every tmux command's complaints go to TMUX_ERR, for tmux_last_words.
TMUX_ERR="$WORK/tmux.stderr"
tm() { "${TMUX_AS[@]}" tmux -S "$SOCKET" -f "$WORK/tmux.conf" "$@" 2>>"$TMUX_ERR"; }
tm_kill() { "${TMUX_AS[@]}" tmux -S "$SOCKET" -f "$WORK/tmux.conf" kill-server 2>/dev/null; }
cleanup() {
    tm_kill
    rm -rf "$WORK" 2>/dev/null || { sleep 0.2; rm -rf "$WORK"; }
}
trap cleanup EXIT

# tmux_last_words: what tmux said when it could not be started or reached:
# the last complaints of its commands; the server's messages while it still
# answers; when none answers, whether a new server starts, and if not what
# it says and the end of its log (-v).
tmux_last_words() {
    echo "  ---- tmux's last words ----"
    if [ -s "$TMUX_ERR" ]; then tail -n 8 "$TMUX_ERR" | sed 's/^/  | stderr: /'; else echo "  | stderr: nothing"; fi
    if tm has-session; then
        tm show-messages | tail -n 8 | sed 's/^/  | server: /'
    else
        local probe="$WORK/tmux-probe"
        "${TMUX_AS[@]}" mkdir -p "$probe"
        if (cd "$probe" && "${TMUX_AS[@]}" tmux -v -S "$probe/tmux.sock" -f "$WORK/tmux.conf" new-session -d -x 80 -y 25 true) \
            >"$probe/out" 2>&1; then
            echo "  | no server answers; a new one starts here (the old one ended)"
        else
            sed 's/^/  | a new server: /' "$probe/out"
            for log in "$probe"/tmux-server-*.log; do
                [ -f "$log" ] && tail -n 10 "$log" | sed 's/^/  | its log: /'
            done
        fi
        "${TMUX_AS[@]}" tmux -S "$probe/tmux.sock" kill-server 2>/dev/null
    fi
    echo "  ---------------------------"
}

cat >"$WORK/tmux.conf" <<'CONF'
set -g status off
# The pane's command goes through this shell, not the user's login shell
# (nobody's is nologin) nor $SHELL (which CI may not set).
set -g default-shell /bin/sh
set -g default-terminal tmux-256color
set -g history-limit 0
set -g remain-on-exit off
CONF

. "$HERE/../../drive/report.sh"
# A failure shows the screen it was seen on, or tmux's last words when tmux
# no longer answers.
fail_context() {
    if tm capture-pane -p -t e2e >"$WORK/fail-screen"; then
        echo "  ---- screen ----"
        sed 's/^/  | /' "$WORK/fail-screen"
        echo "  ----------------"
    else
        echo "  tmux does not answer"
        tmux_last_words
    fi
}

capture() { tm capture-pane -p -e -t e2e >"$CAPTURE"; }
plain() { tm capture-pane -p -t e2e; }

# eventually SECONDS COMMAND...: runs COMMAND until it succeeds; false if it
# has not within SECONDS (times PATIENCE).
PATIENCE=${E2E_PATIENCE:-4}
eventually() {
    local limit=$1 end
    shift
    end=$(($(date +%s%N) + limit * PATIENCE * 1000000000))
    while :; do
        "$@" && return 0
        [ "$(date +%s%N)" -lt "$end" ] || return 1
        sleep 0.03
    done
}
shows() { plain | grep -qF -- "$1"; }
hides() { ! shows "$1"; }
shows_line() { plain | grep -qxE -- "$1"; }

# wait_for TEXT [SECONDS]: polls the screen until TEXT shows on it.
wait_for() { eventually "${2:-5}" shows "$1"; }
# wait_for_line REGEX [SECONDS]: polls until a whole line of the screen
# matches the extended regular expression.
wait_for_line() { eventually "${2:-5}" shows_line "$1"; }
# wait_for_starry TEXT [SECONDS]: the same on a screen with twinkling stars,
# where any blank of TEXT may hold a star.
shows_starry() { plain | grep -qE -- "$(printf '%s' "$1" | sed 's/[][\.^$*+?(){}|/]/\\&/g; s/ /[ *]/g')"; }
wait_for_starry() { eventually "${2:-5}" shows_starry "$1"; }
# table_ready NAME: the high-score table with NAME at rank 1, waiting for
# its key (a key pressed before the prompt shows is dropped).
table_ready() { shows_starry " 1.  $1" && shows "Druk op een toets"; }
# wait_gone TEXT [SECONDS]: polls until TEXT has left the screen.
wait_gone() { eventually "${2:-5}" hides "$1"; }

# Commands whose status a test reads end in `$(exit_mark)`, which echoes
# "EXIT=<status> (run N)" with a new N each time; so a status line an earlier
# command left on the screen (or the typed command itself) is never taken
# for it. next_run starts the count for the next such command.
RUN=0
next_run() { RUN=$((RUN + 1)); }
exit_mark() { printf 'echo "EXIT=$? (run %d)"' "$RUN"; }
exit_line() { plain | sed -n "s/^EXIT=\([0-9]*\) (run $RUN)\$/\1/p" | tail -1; }
exited() { [ -n "$(exit_line)" ]; }
# wait_exit: until the shell has shown the status of the last marked command.
wait_exit() { eventually 5 exited; }

# check NAME ROW COL TEXT [FG [BG]]: polls fresh captures until TEXT stands
# there (in those colours). check_starry also lets a blank cell of the
# twinkle area hold a star, for the screens on which stars twinkle.
# check_capture looks at the last capture only, for a moment of a game.
WHY=""
capture_shows() { capture && WHY=$(screen "$CAPTURE" "$@"); }
check() {
    local name=$1
    shift
    if eventually 3 capture_shows check "$@"; then pass "$name"; else fail "$name" "$WHY"; fi
}
check_starry() {
    local name=$1
    shift
    if eventually 3 capture_shows check-starry "$@"; then pass "$name"; else fail "$name" "$WHY"; fi
}
check_capture() {
    local name=$1 why
    shift
    if why=$(screen "$CAPTURE" check "$@"); then pass "$name"; else fail "$name" "$why"; fi
}

keys() { tm send-keys -t e2e "$@"; }
type_line() { tm send-keys -t e2e -l "$1"; tm send-keys -t e2e Enter; }
cursor_shown() { [ "$(tm display -p -t e2e '#{cursor_flag}')" = 1 ]; }
cursor_hidden() { ! cursor_shown; }
zwerpel_pid() { pgrep -x zwerpel -s "$(ps -o sid= -p "$(tm display -p -t e2e '#{pane_pid}')" | tr -d ' ')" | head -1; }

# A fresh interactive shell with job control in an 80x25 pane, with the
# settings that follow (VAR=VALUE) in its environment.
start_shell() {
    tm_kill
    if ! tm new-session -d -s e2e -x 80 -y 25 \
        "env -i HOME='$WORK' PATH='$PATH' TERM=tmux-256color LANG=C.UTF-8 PS1='$ ' HISTFILE=/dev/null \
         ASAN_OPTIONS='${ASAN_OPTIONS:-}' UBSAN_OPTIONS='${UBSAN_OPTIONS:-}' $* bash --norc --noprofile -i"; then
        echo "e2e: tmux could not start its session"
        tmux_last_words
        exit 1
    fi
    if ! wait_for '$' 5; then
        echo "e2e: the shell did not start in the tmux pane"
        if tm capture-pane -p -t e2e >"$WORK/fail-screen"; then sed 's/^/  | pane: /' "$WORK/fail-screen"; fi
        tmux_last_words
        exit 1
    fi
}

# The terminal's modes, without its size (which a test may change meanwhile).
cat >"$WORK/modes.sh" <<'SCRIPT'
#!/bin/sh
stty -a | sed 's/rows [0-9]*; columns [0-9]*;//' >"$1"
SCRIPT
chmod +x "$WORK/modes.sh"

# Runs the game straight from the shell, as a person would, in directory $1
# with the settings that follow (VAR=VALUE) and, after a --, the program's
# arguments, after noting the terminal's modes and marking the shell's screen.
start_game() {
    local dir=$1 settings=""
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do settings="$settings $1"; shift; done
    [ $# -gt 0 ] && shift
    type_line "clear; cd '$dir'; '$WORK/modes.sh' '$WORK/stty.before'; echo SHELL-SCHERM; env $settings '$BIN' $*"
}

no_game() { [ -z "$(zwerpel_pid)" ]; }
wait_game_end() { eventually 5 no_game; }

# Waits for the game to end, then has the shell note the modes and show its
# status. The modes are noted before the status shows, so that a wait for
# the status also waits for them.
finish_game() {
    wait_game_end
    next_run
    type_line "status=\$?; '$WORK/modes.sh' '$WORK/stty.after'; (exit \$status); $(exit_mark)"
}

# After the game ended with status $2: the shell's screen, modes and cursor
# are back. The shell's status line comes after everything the game sent, so
# the screen is looked at once it shows.
expect_restored() {
    local name=$1 status=$2
    finish_game
    if wait_exit && [ "$(exit_line)" = "$status" ]; then pass "$name: exit status $status"
    else fail "$name: exit status $status" "EXIT=$(exit_line)"; return; fi
    if shows SHELL-SCHERM; then pass "$name: the shell's screen is back"; else fail "$name: the shell's screen is back"; fi
    if cmp -s "$WORK/stty.before" "$WORK/stty.after"; then pass "$name: stty -a as before"
    else fail "$name: stty -a as before" "$(diff "$WORK/stty.before" "$WORK/stty.after" | tr '\n' ' ')"; fi
    if cursor_shown; then pass "$name: cursor visible"; else fail "$name: cursor visible"; fi
}

to_menu() {
    wait_for "Druk op de spatiebalk" 5 || { fail "$1: title screen"; return 1; }
    keys Space
    wait_for "HOOFDMENU" 3 || { fail "$1: main menu"; return 1; }
}


# summary: the closing line, and the status for ctest.
summary() {
    echo "$1: $PASSED passed, $FAILED failed in $((($(date +%s%N) - START) / 1000000)) ms"
    [ "$FAILED" -eq 0 ]
}
START=$(date +%s%N)
