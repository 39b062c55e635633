#!/usr/bin/env bash
# The window's module against the program that loads it: the module exports
# its one entry, defines nothing that the console, the program's state, the
# speaker or the clock define (so the process holds one copy of their
# state), and everything of the program's own that it takes, the program
# exports. The program holds none of the window's parts and needs neither
# the module, zlib nor SDL to start, so the terminal game maps none of them.
#
#   tests/scripts/window_module_test.sh PROGRAM MODULE LIBRARY...
# LIBRARY: the static libraries whose state must stay the program's.
set -u
program=${1:?usage: window_module_test.sh PROGRAM MODULE LIBRARY...}
module=${2:?usage: window_module_test.sh PROGRAM MODULE LIBRARY...}
shift 2
failed=0
check() {
    if [ "$1" = ok ]; then echo "  ok    $2"; else echo "  FAIL  $2: $3"; failed=1; fi
}

exports=$(nm -D --defined-only "$module" | awk '{print $3}')
[ "$exports" = zwerpel_window_module ] && r=ok || r=no
check $r "the module exports only zwerpel_window_module" "$(tr '\n' ' ' <<<"$exports")"

# Code and data the libraries define for good (not the inline and template
# copies every user of a header has), and what the module defines at all.
strong() { nm --defined-only "$@" 2>/dev/null | awk '$2 ~ /^[TDBRtdbr]$/ {print $3}' | sort -u; }
libraries=$(strong "$@")
copies=$(comm -12 <(echo "$libraries") <(strong "$module") | grep 7zwerpel)
# Libraries nm cannot read would leave nothing to compare: that is no pass.
[ -n "$libraries" ] && [ -z "$copies" ] && r=ok || r=no
check $r "the module holds no copy of the program's console, state, speaker or clock" \
    "$(c++filt <<<"$copies" | head -5 | tr '\n' ' ')"

taken=$(nm -D --undefined-only "$module" | awk '$2 !~ /@/ && $2 ~ /7zwerpel/ {print $2}' | sort -u)
lacking=$(comm -23 <(echo "$taken") <(nm -D --defined-only "$program" | awk '{print $3}' | sort -u))
[ -n "$taken" ] && [ -z "$lacking" ] && r=ok || r=no
check $r "the program exports the $(wc -l <<<"$taken") functions the module takes from it" \
    "$(c++filt <<<"$lacking" | tr '\n' ' ')"

# The window's parts are in the module alone: the program's own file, which
# the terminal game maps, holds none of them.
inside=$(nm -C --defined-only "$program" | grep -E ' zwerpel::(window|render|sdl)::' | sed 's/^[^ ]* . //')
[ -z "$inside" ] && r=ok || r=no
check $r "the program holds no part of the window, the renderer or the SDL loader" "$(head -3 <<<"$inside" | tr '\n' ' ')"

needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
grep -qE 'zwerpel-window|libz\.|libSDL2' <<<"$needed" && r=no || r=ok
check $r "the program needs neither the module, zlib nor SDL to start" "$(tr '\n' ' ' <<<"$needed")"

[ $failed = 0 ] && echo "window module: all passed" || echo "window module: some failed"
exit $failed
