#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the Debian packages that are missing for what is asked:
#   install-deps.sh build   to build and play (the default)
#   install-deps.sh deb     + what `make deb` needs (debian/control's Build-Depends
#                           are the build set less g++ and make, which belong to
#                           build-essential, the tools every package build has,
#                           and the unit tests' GoogleTest and python3, run at
#                           build time)
#   install-deps.sh web     + the browser build (make web)
#   install-deps.sh test    + the test tools (the package and browser builds among them)
#   install-deps.sh bench   + the benchmark tools
#   install-deps.sh format  + clang-format (make format)
# As root it runs apt-get; otherwise it prints the command to run as root.
set -eu
build="g++ cmake make pkgconf libncurses-dev libasound2-dev libsdl2-dev libx11-dev zlib1g-dev console-data libmicrohttpd-dev nlohmann-json3-dev libsqlite3-dev libpq-dev"
deb="build-essential dpkg-dev debhelper libgtest-dev python3"
web="emscripten nodejs console-data"
test="$deb lintian devscripts appstream $web chromium firefox-esr libgtest-dev tmux python3 python3-pyte ncurses-term locales groff-base desktop-file-utils xvfb xdotool imagemagick openbox x11-utils strace"
# The server's tests start a PostgreSQL server of their own.
test="$test postgresql-15"
# The 32-bit compile check needs the compiler's 32-bit libraries, which
# amd64 has as g++-multilib.
[ "$(dpkg --print-architecture 2>/dev/null)" = amd64 ] && test="$test g++-multilib"
format="clang-format"
bench="libbenchmark-dev python3 python3-pyte xvfb xdotool imagemagick $web chromium moon-buggy"

packages=$build
for set in "${@:-build}"; do
  case $set in
    build) ;;
    deb) packages="$packages $deb" ;;
    web) packages="$packages $web" ;;
    test) packages="$packages $test" ;;
    bench) packages="$packages $bench" ;;
    format) packages="$packages $format" ;;
    *) echo "install-deps.sh: onbekende groep \"$set\" (build, deb, web, test, bench, format)" >&2; exit 2 ;;
  esac
done

missing=""
for p in $packages; do
  case " $missing " in *" $p "*) continue ;; esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" = 0 ]; then
  echo "Wordt geïnstalleerd:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt_get="apt-get -o DPkg::Lock::Timeout=300"
  # shellcheck disable=SC2086
  $apt_get install -y --no-install-recommends $missing || { $apt_get update && $apt_get install -y --no-install-recommends $missing; }
else
  command="apt-get update && apt-get install -y --no-install-recommends$missing"
  echo "Ontbrekende pakketten:$missing" >&2
  if command -v sudo >/dev/null 2>&1; then
    echo "Installeer ze met: sudo sh -c '$command'" >&2
  else
    echo "Installeer ze als root met: su -c '$command'" >&2
  fi
  exit 1
fi
