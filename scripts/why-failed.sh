#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Prints the lines of a failed build's log that say why, whichever tool wrote
# them (the compiler, the linker, CMake): the log without its progress lines
# ("[ 42%] ...") and make's own "***" lines, from the first line that names an
# error, 30 lines on; without such a line the last 30; with none at all the
# log's own end.
#   why-failed.sh build/build.log
set -eu
log=${1:?gebruik: why-failed.sh LOG}
said=$(grep -v -e '^\[ *[0-9]*%\]' -e '^g\{0,1\}make\(\[[0-9]*\]\)\{0,1\}: \*\*\*' "$log" || true)
if [ -z "$said" ]; then
  tail -n 30 "$log"
elif printf '%s\n' "$said" | grep -q -i -E 'error|fatal|undefined|multiple definition|cannot|no such file|ld: '; then
  printf '%s\n' "$said" | sed -n '/[Ee][Rr][Rr][Oo][Rr]\|[Ff]atal\|undefined\|multiple definition\|[Cc]annot\|[Nn]o such file\|ld: /,$p' | head -n 30
else
  printf '%s\n' "$said" | tail -n 30
fi
