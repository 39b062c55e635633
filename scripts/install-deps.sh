#!/bin/sh
# Installs the Debian packages that are missing for what is asked:
#   install-deps.sh build   to build and play (the default)
#   install-deps.sh web     + the browser build (make web)
#   install-deps.sh test    + the test tools (the browser build among them)
# As root it runs apt-get; otherwise it prints the command to run.
set -eu
build="g++ cmake make pkg-config libncurses-dev libsdl2-dev zlib1g-dev console-data libgtest-dev libbenchmark-dev tmux python3 python3-pyte ncurses-term"
web="emscripten nodejs console-data"
test="$web chromium"

packages=$build
for set in "${@:-build}"; do
  case $set in
    build) ;;
    web) packages="$packages $web" ;;
    test) packages="$packages $test" ;;
    *) echo "install-deps.sh: unknown set \"$set\" (build, web, test)" >&2; exit 2 ;;
  esac
done

missing=""
for p in $packages; do
  case " $missing " in *" $p "*) continue ;; esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt_get="apt-get -o DPkg::Lock::Timeout=300"
  $apt_get install -y --no-install-recommends $missing || { $apt_get update && $apt_get install -y --no-install-recommends $missing; }
else
  echo "Missing packages:$missing" >&2
  echo "Install them with: sudo apt-get install$missing" >&2
  exit 1
fi
