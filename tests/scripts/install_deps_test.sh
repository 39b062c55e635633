#!/usr/bin/env bash
# scripts/install-deps.sh as a user who is not root meets it: which packages
# each set asks for, and a command they can paste, with sudo where there is
# one and su -c where there is none. dpkg-query is a stand-in that knows only
# the packages of $INSTALLED; PATH holds nothing else but grep and id.
#
#   tests/scripts/install_deps_test.sh
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/zwerpel-deps.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
. "$ROOT/drive/report.sh"

cp "$ROOT/scripts/install-deps.sh" "$WORK/"
mkdir "$WORK/bin" "$WORK/bin-sudo"
cat >"$WORK/bin/dpkg-query" <<'STUB'
#!/bin/sh
case " $INSTALLED " in *" $3 "*) printf 'install ok installed' ;; *) exit 1 ;; esac
STUB
printf '#!/bin/sh\nexit 1\n' >"$WORK/bin-sudo/sudo"
chmod +x "$WORK/bin/dpkg-query" "$WORK/bin-sudo/sudo"
ln -s "$(command -v grep)" "$WORK/bin/grep"
ln -s "$(command -v id)" "$WORK/bin/id"
if [ "$(id -u)" = 0 ]; then
    AS=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
    chown -R nobody:nogroup "$WORK"
else
    AS=()
fi

# run INSTALLED PATH SETS...: the script's status, stdout and stderr.
run() {
    local installed=$1 path=$2
    shift 2
    "${AS[@]}" env -i INSTALLED="$installed" PATH="$path" /bin/sh "$WORK/install-deps.sh" "$@" \
        >"$WORK/out" 2>"$WORK/err"
    status=$?
}

build_set="g++ cmake make pkgconf libncurses-dev libasound2-dev libsdl2-dev libx11-dev zlib1g-dev console-data libmicrohttpd-dev nlohmann-json3-dev libsqlite3-dev libpq-dev"
run "" "$WORK/bin" build
command=$(sed -n "s/^Installeer ze als root met: su -c '\(.*\)'$/\1/p" "$WORK/err")
if [ "$status" = 1 ] && [ "$command" = "apt-get update && apt-get install -y --no-install-recommends $build_set" ] \
    && [ ! -s "$WORK/out" ] && sh -n -c "$command"; then
    pass "build set, no sudo: su -c with apt-get update and --no-install-recommends"
else
    fail "build set, no sudo: su -c with apt-get update and --no-install-recommends" "$status: $(tr '\n' '|' <"$WORK/err")"
fi

run "" "$WORK/bin:$WORK/bin-sudo"
if [ "$status" = 1 ] && grep -qxF "Installeer ze met: sudo sh -c 'apt-get update && apt-get install -y --no-install-recommends $build_set'" "$WORK/err"; then
    pass "no set named is the build set; with sudo: sudo sh -c"
else
    fail "no set named is the build set; with sudo: sudo sh -c" "$(tr '\n' '|' <"$WORK/err")"
fi

run "$build_set" "$WORK/bin" build
if [ "$status" = 0 ] && [ ! -s "$WORK/out" ] && [ ! -s "$WORK/err" ]; then pass "all there: silent, 0"
else fail "all there: silent, 0" "$status"; fi

run "$build_set" "$WORK/bin" build test
missing=$(sed -n 's/^Ontbrekende pakketten: //p' "$WORK/err")
all_named() {
    local p
    for p in "$@"; do grep -qw -- "$p" <<<"$missing" || return 1; done
}
if [ "$status" = 1 ] && all_named libgtest-dev tmux python3-pyte locales dpkg-dev debhelper lintian devscripts appstream \
    && ! grep -qw "libsdl2-dev" <<<"$missing"; then
    pass "test set: only the test tools missing ($missing)"
else
    fail "test set: only the test tools missing" "$missing"
fi

run "$build_set" "$WORK/bin" deb
missing=$(sed -n 's/^Ontbrekende pakketten: //p' "$WORK/err")
if [ "$status" = 1 ] && [ "$(tr ' ' '\n' <<<"$missing" | sort | xargs)" = "build-essential debhelper dpkg-dev libgtest-dev python3" ]; then
    pass "deb set: dpkg-buildpackage with debhelper, the build-essential tools and the unit tests' tools"
else
    fail "deb set: dpkg-buildpackage with debhelper, the build-essential tools and the unit tests' tools" "$missing"
fi

# The source package builds from the build set: its Build-Depends name the
# same packages, less those of build-essential (g++, make), which Debian's
# package builds always have and lintian refuses to see named; those marked
# <!nocheck>, for the tests at build time, belong to the deb set.
all_depends=$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$ROOT/debian/control" | sed '$d' | sed 's/^Build-Depends://' \
    | tr ',' '\n' | sed 's/(.*)//; s/ //g' | grep -v '^$' | grep -vx 'debhelper-compat')
build_depends=$(grep -v '<!nocheck>' <<<"$all_depends")
check_depends=$(grep '<!nocheck>' <<<"$all_depends" | sed 's/<!nocheck>//')
expected=$(tr ' ' '\n' <<<"$build_set" | grep -vx 'g++' | grep -vx make | sort | xargs)
if [ "$(sort <<<"$build_depends" | xargs)" = "$expected" ]; then
    pass "debian/control's Build-Depends: the build set ($expected)"
else
    fail "debian/control's Build-Depends: the build set" "$(xargs <<<"$build_depends") is not $expected"
fi
deb_set=$(sed -n 's/^deb="\(.*\)"$/\1/p' "$ROOT/scripts/install-deps.sh")
outside=""
for p in $check_depends; do grep -qw -- "$p" <<<"$deb_set" || outside="$outside $p"; done
if [ -n "$check_depends" ] && [ -z "$outside" ]; then
    pass "debian/control's <!nocheck> Build-Depends are in the deb set ($(xargs <<<"$check_depends"))"
else
    fail "debian/control's <!nocheck> Build-Depends are in the deb set" "not there:$outside"
fi

run "" "$WORK/bin" bogus
if [ "$status" = 2 ] && grep -q "onbekende groep" "$WORK/err"; then pass "an unknown set: 2"; else fail "an unknown set: 2" "$status"; fi

echo "install-deps: $PASSED passed, $FAILED failed"
[ "$FAILED" -eq 0 ]
