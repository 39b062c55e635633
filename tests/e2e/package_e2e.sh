#!/usr/bin/env bash
# The Debian packages as Debian and a player get them: built by make deb from
# this source tree, their fields and files checked; lintian, hardening-check
# and appstreamcli on what was built; a lower version installed, upgraded and
# at the end purged in a scratch root with dpkg --root; the installed game
# played there by a user who is not root (nobody, when this runs as root):
# zwerpel --version, then a tmux session started in an empty folder that
# finds the shipped table, plays a game to its end and saves the score.
#
#   tests/e2e/package_e2e.sh BUILD_DIR VERSION RULES_PROBE
set -u

BUILD=$(realpath "${1:?usage: package_e2e.sh BUILD_DIR VERSION RULES_PROBE}")
VERSION=${2:?usage: package_e2e.sh BUILD_DIR VERSION RULES_PROBE}
PROBE=$(realpath "${3:?usage: package_e2e.sh BUILD_DIR VERSION RULES_PROBE}")
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BIN=zwerpel  # found on the session's PATH, in the unpacked package

. "$HERE/tmux_lib.sh"

echo "the package"
# make deb as a packager runs it, with its results in this run's folder; and
# at the same time a second build in another folder, whose path has a space,
# which must give the very same files.
make_deb() { env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u DEBFULLNAME -u DEBEMAIL make -C "$ROOT" deb DEB_DIR="$1" JOBS=4; }
make_deb "$WORK/other place" >"$WORK/deb-other.log" 2>&1 &
other_build=$!
if ! make_deb "$WORK/pkg" >"$WORK/deb.log" 2>&1; then
    fail "make deb builds the packages" "$(tail -5 "$WORK/deb.log" | tr '\n' '|')"
    wait "$other_build"
    summary package
    exit
fi
wait "$other_build"
other_status=$?
deb=$(ls "$WORK"/pkg/zwerpel_*.deb)
field() { dpkg-deb -f "$deb" "$1"; }
if [ "$(field Package)" = zwerpel ] && [ "$(field Version)" = "$VERSION" ] && [ "$(field Section)" = games ]; then
    pass "$(basename "$deb"): zwerpel $VERSION in games"
else
    fail "package name, version, section" "$(field Package) $(field Version) $(field Section)"
fi
depends=$(field Depends)
if grep -q "libncursesw6" <<<"$depends" && grep -q "libc6" <<<"$depends" && ! grep -qi "sdl" <<<"$depends" \
    && [ "$(field Recommends)" = "libasound2, libsdl2-2.0-0" ]; then
    pass "Depends from the linked libraries ($depends), ALSA and SDL2 recommended"
else
    fail "Depends from the linked libraries; ALSA and SDL2 recommended" "Depends: $depends; Recommends: $(field Recommends)"
fi
# The second binary package of the same source: the world table's server,
# its unit (installed, not enabled or started) and its man page; the game's
# package holds none of it.
server_deb=$(ls "$WORK"/pkg/zwerpel-server_*.deb 2>/dev/null)
server_files=$([ -n "$server_deb" ] && dpkg-deb -c "$server_deb" | awk '{print $6}' | grep -v '/$' | sed 's|^\./||' | sort | xargs)
server_unit=$([ -n "$server_deb" ] && dpkg-deb --fsys-tarfile "$server_deb" | tar -xO ./lib/systemd/system/zwerpel-server.service)
server_depends=$([ -n "$server_deb" ] && dpkg-deb -f "$server_deb" Depends)
if [ "$server_files" = "lib/systemd/system/zwerpel-server.service usr/games/zwerpel-server usr/share/doc/zwerpel-server/changelog.gz usr/share/doc/zwerpel-server/copyright usr/share/doc/zwerpel-server/server.md.gz usr/share/lintian/overrides/zwerpel-server usr/share/man/man8/zwerpel-server.8.gz" ] \
    && grep -qx 'ExecStart=/usr/games/zwerpel-server $ZWERPEL_SERVER_OPTIONS ${ZWERPEL_SITE}' <<<"$server_unit" \
    && grep -qx 'DynamicUser=yes' <<<"$server_unit" && grep -qx 'ProtectSystem=strict' <<<"$server_unit" \
    && grep -q libmicrohttpd <<<"$server_depends" && grep -q libpq5 <<<"$server_depends" \
    && ! dpkg-deb --ctrl-tarfile "$server_deb" | tar -xO ./postinst | grep -q 'deb-systemd-invoke.*start' \
    && ! dpkg-deb -c "$deb" | grep -q zwerpel-server; then
    pass "zwerpel-server: a package of its own with its unit (not started) and man page ($server_depends)"
else
    fail "zwerpel-server: a package of its own with its unit and man page" "$server_files | $server_depends"
fi
# Nothing to ask at install: no debconf script or template, no maintainer
# script, and nothing pulled in that asks (console-data asks about keymaps;
# the package brings the one font of it the window reads).
control_files=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort | xargs)
if [ "$control_files" = "control md5sums" ] && ! grep -q console-data <<<"$depends $(field Recommends) $(field Suggests)"; then
    pass "nothing asks at install: control and md5sums only, no console-data"
else
    fail "nothing asks at install" "control files: $control_files; $(field Recommends)"
fi
if [ "$other_status" = 0 ] && cmp -s "$deb" "$WORK/other place/$(basename "$deb")" \
    && cmp -s "$WORK/pkg/zwerpel-dbgsym_${VERSION}_$(dpkg --print-architecture).deb" \
        "$WORK/other place/zwerpel-dbgsym_${VERSION}_$(dpkg --print-architecture).deb"; then
    pass "built in another folder (with a space in its path): the same .deb files, byte for byte"
else
    fail "built in another folder: the same .deb files" "status $other_status; $(tail -3 "$WORK/deb-other.log" | tr '\n' '|')"
fi
dpkg-deb -c "$deb" | awk '{print $6}' >"$WORK/contents"
missing=""
# dh compresses the man page and the documentation.
for path in ./usr/games/zwerpel ./usr/lib/games/zwerpel/zwerpel-window.so ./usr/share/games/zwerpel/ZWERPEL.HS \
    ./usr/share/games/zwerpel/default8x16.psf.gz ./usr/share/man/man6/zwerpel.6.gz \
    ./usr/share/applications/zwerpel.desktop ./usr/share/doc/zwerpel/README.md.gz ./usr/share/doc/zwerpel/quirks.md.gz \
    ./usr/share/doc/zwerpel/copyright ./usr/share/doc/zwerpel/changelog.gz; do
    grep -qx -- "$path" "$WORK/contents" || missing="$missing $path"
done
# Every icon of data/icons in its hicolor folder, by the size its path names.
for icon in "$ROOT"/data/icons/*/zwerpel.png; do
    [ -e "$icon" ] || continue
    size=$(basename "$(dirname "$icon")")
    grep -qx -- "./usr/share/icons/hicolor/$size/apps/zwerpel.png" "$WORK/contents" || missing="$missing icon:$size"
done
if [ -z "$missing" ] && ! grep -q "bin/ZWERPEL.HS" "$WORK/contents"; then pass "files in their places"
else fail "files in their places" "missing:$missing"; fi

arch=$(dpkg --print-architecture)
# The maintainer: the one who builds, from DEBFULLNAME and DEBEMAIL (or
# DEBEMAIL alone as "Name <address>"); without them the placeholder that
# names nobody, the one the package above was built and checked with.
maintainer_of() {
    local tree
    tree=$(env -u DEBFULLNAME -u DEBEMAIL "$@" "$ROOT/scripts/deb-tree.sh" "$WORK/trees") || return
    printf '%s|%s' "$(sed -n 's/^Maintainer: //p' "$tree/debian/control")" \
        "$(sed -n '0,/^ -- /s/^ -- \(.*\)  [A-Z][a-z][a-z], .*/\1/p' "$tree/debian/changelog")"
}
placeholder="Unnamed local builder <nobody@local-build.invalid>"
if [ "$(maintainer_of DEBFULLNAME='Jan de Bouwer' DEBEMAIL=jan@bouwer.example)" = "Jan de Bouwer <jan@bouwer.example>|Jan de Bouwer <jan@bouwer.example>" ] \
    && [ "$(maintainer_of DEBEMAIL='Jan de Bouwer <jan@bouwer.example>')" = "Jan de Bouwer <jan@bouwer.example>|Jan de Bouwer <jan@bouwer.example>" ] \
    && [ "$(maintainer_of DEBEMAIL=jan@bouwer.example)" = "$placeholder|$placeholder" ] \
    && [ "$(maintainer_of)" = "$placeholder|$placeholder" ] && [ "$(field Maintainer)" = "$placeholder" ]; then
    pass "the maintainer from DEBFULLNAME/DEBEMAIL in debian/control and the changelog; else the placeholder"
else
    fail "the maintainer from DEBFULLNAME/DEBEMAIL" "$(maintainer_of DEBFULLNAME='Jan de Bouwer' DEBEMAIL=jan@bouwer.example); $(maintainer_of)"
fi
# The unit tests run at build time (the build log shows ctest's count), but
# not with nocheck nor in a cross build, whose programs do not run here.
rules_test() { (cd "$ROOT" && env "$@" make -s -n -f debian/rules override_dh_auto_test 2>&1); }
if grep -q "^100% tests passed, 0 tests failed out of [1-9]" "$WORK/pkg/build.log" \
    && grep -q "ctest .*-L unit" <<<"$(rules_test)" \
    && ! grep -q "ctest\|smoke" <<<"$(rules_test DEB_BUILD_OPTIONS=nocheck)$(rules_test DEB_BUILD_PROFILES=nocheck)" \
    && ! grep -q "ctest\|smoke" <<<"$(rules_test DEB_HOST_GNU_TYPE=i686-linux-gnu DEB_HOST_ARCH=i386)"; then
    pass "the unit tests at build time ($(grep -o "out of [0-9]*" "$WORK/pkg/build.log" | tail -1)); none with nocheck or cross"
else
    fail "the unit tests at build time; none with nocheck or cross" "$(rules_test DEB_HOST_GNU_TYPE=i686-linux-gnu | tr '\n' '|')"
fi
echo "as Debian checks a package"
# lintian on the source and both binary packages: any tag that is not
# overridden (with its reason) in debian/ fails, down to the pedantic and
# experimental ones.
TMPDIR="$WORK" lintian --pedantic --display-info --display-experimental --show-overrides \
    "$WORK/pkg/zwerpel_${VERSION}_$arch.changes" >"$WORK/lintian.out" 2>"$WORK/lintian.err"
status=$?
tags=$(grep -E '^[EWIPX]: ' "$WORK/lintian.out")
if [ "$status" = 0 ] && [ -z "$tags" ] && grep -q '^O: zwerpel source: ' "$WORK/lintian.out"; then
    pass "lintian --pedantic: no tag but those overridden ($(grep -c '^O: ' "$WORK/lintian.out"))"
else
    fail "lintian --pedantic: no tag but those overridden" "status $status: $(tr '\n' '|' <<<"$tags")$(head -3 "$WORK/lintian.err" | tr '\n' '|')"
fi
dpkg -x "$deb" "$WORK/unpacked"
binary="$WORK/unpacked/usr/games/zwerpel"
module="$WORK/unpacked/usr/lib/games/zwerpel/zwerpel-window.so"
# Debian 12's C start files carry no IBT/SHSTK property, so no program linked
# there can show control-flow protection; every other check counts.
if why=$(hardening-check --nocfprotection "$binary" 2>&1); then
    pass "hardening-check: PIE, stack protector, fortify, RELRO, BIND_NOW"
else
    fail "hardening-check" "$(grep -i ': no' <<<"$why" | tr '\n' '|')"
fi
# The window's module is a shared object, so PIE does not apply. Its only
# calls that fortify could check are memcpy, memmove and memset into
# buffers whose size the compiler cannot see (SDL's surface, a vector's
# storage), so none becomes a checked call and hardening-check cannot tell;
# the build log shows instead that every one of its sources was compiled
# with _FORTIFY_SOURCE.
unfortified=$(grep -E -- ' -c [^ ]*/src/(platform/window|render)/[^ ]*\.cpp$' "$WORK/pkg/build.log" \
    | grep -v -- '-D_FORTIFY_SOURCE=2' | sed 's/.* -c //')
compiled=$(grep -cE -- ' -c [^ ]*/src/(platform/window|render)/[^ ]*\.cpp$' "$WORK/pkg/build.log")
if why=$(hardening-check --nocfprotection --nofortify "$module" 2>&1) && [ "$compiled" -ge 10 ] && [ -z "$unfortified" ]; then
    pass "hardening-check zwerpel-window.so: stack protector, RELRO, BIND_NOW; its $compiled sources compiled with fortify"
else
    fail "hardening-check zwerpel-window.so" "$(grep -i ': no' <<<"$why" | tr '\n' '|') $compiled sources; without fortify: $unfortified"
fi
dbgsym="$WORK/pkg/zwerpel-dbgsym_${VERSION}_$arch.deb"
dpkg-deb -c "$dbgsym" >"$WORK/dbgsym.contents"
for object in "$binary" "$module"; do
    build_id=$(readelf -n "$object" | sed -n 's/^ *Build ID: //p')
    if [ -n "$build_id" ] && ! readelf -S "$object" | grep -qE '\.symtab|\.debug_info' \
        && grep -q "/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug$" "$WORK/dbgsym.contents"; then
        pass "$(basename "$object") is stripped; its symbols are in zwerpel-dbgsym by its build id"
    else
        fail "$(basename "$object") is stripped; its symbols are in zwerpel-dbgsym" "build id '$build_id'"
    fi
done
# The program finds its module relative to its own place: started for the
# window without a display, it loads the module, whose start then refuses.
finds_module() {
    local out
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER HOME="$WORK" "$1" --window 2>&1 </dev/null)
    [ $? = 1 ] && grep -q "^zwerpel: kan geen venster openen: er is geen beeldscherm" <<<"$out" || { echo "$out"; return 1; }
}
if why=$(finds_module "$binary"); then pass "the unpacked program finds its window module"
else fail "the unpacked program finds its window module" "$why"; fi
# The packaged program holds no path of the folder it was built in.
if ! grep -rqF "$WORK/" "$WORK/unpacked"; then pass "no build path in the package's files"
else fail "no build path in the package's files" "$(grep -rlF "$WORK/" "$WORK/unpacked" | tr '\n' ' ')"; fi
# The window's font is console-data's, shipped beside the table; the window
# reads that copy before console-data's own, and ZWERPEL_FONT before both.
# Seen through a damaged copy: the window names the font it could not read
# (the driver named is none, so a font read whole ends at SDL instead).
font="$WORK/unpacked/usr/share/games/zwerpel/default8x16.psf.gz"
mkdir -p "$WORK/font-home"
window_says() {
    env -u DISPLAY -u WAYLAND_DISPLAY HOME="$WORK/font-home" SDL_VIDEODRIVER=zwerpel-none "$@" "$binary" --window 2>&1 </dev/null
}
# (dh_strip_nondeterminism rewrites the gzip header, so the fonts are compared unpacked.)
cmp -s <(zcat "$font") <(zcat /usr/share/consolefonts/default8x16.psf.gz) && shipped_same=yes || shipped_same=no
cp "$font" "$WORK/font.keep" && printf 'geen lettertype\n' >"$font"
damaged=$(window_says)
overridden=$(window_says ZWERPEL_FONT=/usr/share/consolefonts/default8x16.psf.gz)
cp "$WORK/font.keep" "$font"
whole=$(window_says)
if [ "$shipped_same" = yes ] && grep -qF "kan het lettertype $font niet lezen" <<<"$damaged" \
    && ! grep -q "lettertype" <<<"$overridden$whole" && [ -z "$(ls -A "$WORK/font-home")" ]; then
    pass "the window reads the font the package ships (console-data's), ZWERPEL_FONT before it"
else
    fail "the window reads the font the package ships" "same as console-data's: $shipped_same; damaged: $damaged; ZWERPEL_FONT: $overridden; whole: $whole"
fi
# A private library: no SONAME, not executable, no search path of its own;
# it exports its one entry and takes the rest from the program, which
# exports just that.
if [ "$(stat -c %a "$module")" = 644 ] && ! readelf -d "$module" | grep -qE 'SONAME|RPATH|RUNPATH' \
    && [ "$(nm -D --defined-only "$module" | awk '{print $3}')" = zwerpel_window_module ] \
    && [ -z "$(comm -23 <(nm -D --undefined-only "$module" | awk '$2 !~ /@/ && $2 ~ /7zwerpel/ {print $2}' | sort) \
        <(nm -D --defined-only "$binary" | awk '{print $3}' | sort))" ]; then
    pass "the window's module: 644, no SONAME or search path, one entry, the rest from the program"
else
    fail "the window's module: 644, no SONAME, one entry, the rest from the program" \
        "$(stat -c %a "$module"); $(readelf -d "$module" | grep -E 'SONAME|RPATH|RUNPATH'); $(nm -D --defined-only "$module" | tr '\n' ' ')"
fi
mkdir -p "$WORK/smoke"
if out=$(cd "$ROOT" && AUTOPKGTEST_TMP="$WORK/smoke" ZWERPEL="$binary" debian/tests/smoke 2>&1 </dev/null); then pass "the autopkgtest on the unpacked program"; else fail "the autopkgtest on the unpacked program" "$(tr '\n' '|' <<<"$out")"; fi
# A binNMU, an NMU, a backport, a derivative's or an epoch's version is this
# upstream version to the autopkgtest; another upstream version is not.
smoke_with() {
    local tree="$WORK/smoke-version"
    rm -rf "$tree" && mkdir -p "$tree/debian" "$tree/tmp"
    printf 'zwerpel (%s) unstable; urgency=medium\n' "$1" >"$tree/debian/changelog"
    (cd "$tree" && AUTOPKGTEST_TMP="$tree/tmp" ZWERPEL="$binary" "$ROOT/debian/tests/smoke" >/dev/null 2>&1 </dev/null)
}
wrong=""
for v in "$VERSION+b1" "$VERSION-1" "$VERSION-1ubuntu1" "1:$VERSION-2" "$VERSION~bpo12+1" "$VERSION+nmu1"; do
    smoke_with "$v" || wrong="$wrong $v(refused)"
done
for v in "$VERSION.1" "9$VERSION" "$VERSION""1-1"; do
    smoke_with "$v" && wrong="$wrong $v(taken)"
done
if [ -z "$wrong" ]; then pass "the autopkgtest takes $VERSION's binNMU, NMU, backport, epoch and revisions, and no other version"
else fail "the autopkgtest compares the upstream version" "$wrong"; fi

# The scratch root: a dpkg database that knows this machine's packages (so
# the dependencies are checked as on a real system) and no files of theirs.
root="$WORK/root"
admin="$root/var/lib/dpkg"
rdpkg() { dpkg --root="$root" --log=/dev/null "$@"; }
if [ "$(id -u)" = 0 ]; then
    echo "install, upgrade and purge in a scratch root"
    mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
    cp /var/lib/dpkg/status "$admin/status"
    touch "$admin/available"
    dpkg-query -W -f '${binary:Package}\n' | while IFS= read -r p; do : >"$admin/info/$p.list"; done
    (cd "$root" && find . | sort) >"$WORK/before"
    # The previous build: a lower version of the same files in the layout
    # of the CPack package (program in /usr/bin, table in /usr/share/zwerpel).
    dpkg-deb -R "$deb" "$WORK/old"
    sed -i "s/^Version: .*/Version: 0.9/" "$WORK/old/DEBIAN/control"
    mkdir -p "$WORK/old/usr/bin" "$WORK/old/usr/share/zwerpel"
    mv "$WORK/old/usr/games/zwerpel" "$WORK/old/usr/bin/"
    mv "$WORK/old/usr/share/games/zwerpel/ZWERPEL.HS" "$WORK/old/usr/share/zwerpel/"
    rm "$WORK/old/usr/share/games/zwerpel/default8x16.psf.gz"  # it read console-data's own
    rmdir "$WORK/old/usr/games" "$WORK/old/usr/share/games/zwerpel" "$WORK/old/usr/share/games"
    # ... and the window inside the program, with no module of its own.
    rm -r "$WORK/old/usr/lib/games"
    rmdir "$WORK/old/usr/lib" 2>/dev/null
    (cd "$WORK/old" && find usr -type f -exec md5sum {} + >DEBIAN/md5sums)
    dpkg-deb --root-owner-group -b "$WORK/old" "$WORK/zwerpel_0.9.deb" >/dev/null
    if rdpkg -i "$WORK/zwerpel_0.9.deb" >"$WORK/dpkg.log" 2>&1 && [ -x "$root/usr/bin/zwerpel" ]; then
        pass "zwerpel 0.9 installs"
    else
        fail "zwerpel 0.9 installs" "$(tail -3 "$WORK/dpkg.log" | tr '\n' '|')"
    fi
    rdpkg -i "$deb" >"$WORK/dpkg.log" 2>&1
    status=$?
    (cd "$root" && find . | sort) >"$WORK/after"
    (dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|/$||'; cat "$WORK/before") | sort -u >"$WORK/expected"
    if [ "$status" = 0 ] && [ "$(dpkg-query --admindir="$admin" -W -f '${Version} ${Status}' zwerpel)" = "$VERSION install ok installed" ] \
        && diff <(grep -v '^./var/lib/dpkg' "$WORK/expected") <(grep -v '^./var/lib/dpkg' "$WORK/after") >"$WORK/diff"; then
        pass "upgraded to $VERSION: exactly the package's files, none of 0.9's left"
    else
        fail "upgraded to $VERSION: exactly the package's files" "status $status; $(tail -3 "$WORK/dpkg.log" | tr '\n' '|') $(tr '\n' ' ' <"$WORK/diff")"
    fi
else
    echo "install, upgrade and purge in a scratch root: skipped (dpkg --root needs root); unpacked instead"
    dpkg -x "$deb" "$root"
fi
# One launcher: the window, with an action that starts the game in a
# terminal; each named in English and Dutch.
desktop="$WORK/root/usr/share/applications/zwerpel.desktop"
entries=$(ls "$WORK/root/usr/share/applications")
main=$(sed -n '/^\[Desktop Entry\]/,/^\[/p' "$desktop")
action=$(sed -n '/^\[Desktop Action terminal\]/,$p' "$desktop")
if [ "$entries" = zwerpel.desktop ] && grep -qx "Exec=/usr/games/zwerpel --window" <<<"$main" \
    && grep -qx "Terminal=false" <<<"$main" && grep -qx "Actions=terminal;" <<<"$main" \
    && grep -qx "Categories=Game;ArcadeGame;" <<<"$main" && grep -qx "Icon=zwerpel" <<<"$main" \
    && grep -q "^Comment=.*window" <<<"$main" && grep -q "^Comment\[nl\]=.*venster" <<<"$main" \
    && grep -qx "Exec=x-terminal-emulator -e /usr/games/zwerpel --terminal" <<<"$action" \
    && grep -q "^Name=.*terminal" <<<"$action" && grep -q "^Name\[nl\]=.*terminal" <<<"$action"; then
    pass "one desktop entry: the window, and an action for the terminal, in English and Dutch"
else
    fail "one desktop entry: the window, and an action for the terminal" "$entries: $(tr '\n' '|' <"$desktop")"
fi
if why=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$why" ]; then
    pass "desktop entry valid"
else
    fail "desktop entry valid" "$why"
fi
# The software centres' record: valid to the last pedantic warning, this
# version among its releases, the desktop entry as its launchable.
metainfo=$(ls "$WORK"/root/usr/share/metainfo/*.metainfo.xml)
id=$(sed -n 's|^ *<id>\(.*\)</id>$|\1|p' "$metainfo")
why=$(appstreamcli validate --pedantic --no-color "$metainfo" 2>&1)
status=$?
if [ "$status" = 0 ] && ! grep -qE '^[EW]: ' <<<"$why" && [ "$(basename "$metainfo")" = "$id.metainfo.xml" ] \
    && grep -q "<release version=\"$VERSION\"" "$metainfo" \
    && grep -q '<launchable type="desktop-id">zwerpel.desktop</launchable>' "$metainfo" \
    && grep -q '<binary>zwerpel</binary>' "$metainfo"; then
    pass "AppStream metainfo $id: appstreamcli validate --pedantic, no error or warning"
else
    fail "AppStream metainfo" "status $status: $(tr '\n' '|' <<<"$why")"
fi
man_text=$(zcat "$WORK/root/usr/share/man/man6/zwerpel.6.gz" | groff -man -Tutf8 -ww -P-cbou 2>"$WORK/man.err")
if [ ! -s "$WORK/man.err" ] && grep -q "^FILES" <<<"$man_text" && grep -q "ZWERPEL.HS" <<<"$man_text" \
    && grep -qF ".local/share}/zwerpel" <<<"$man_text" && grep -q "^EXIT STATUS" <<<"$man_text" \
    && grep -q "ZWERPEL_FONT" <<<"$man_text" && grep -qF "/usr/share/games/zwerpel/default8x16.psf.gz" <<<"$man_text"; then
    pass "man page: renders without warnings, FILES names the table, the font and the data folder, ZWERPEL_FONT is there"
else
    fail "man page" "$(head -3 "$WORK/man.err")"
fi

echo "install and uninstall under another prefix, staged"
stage="$WORK/stage"
if DESTDIR="$stage" cmake --install "$BUILD" --prefix /opt/zwerpel >"$WORK/install.log" 2>&1 \
    && [ -x "$stage/opt/zwerpel/games/zwerpel" ] && [ -f "$stage/opt/zwerpel/share/games/zwerpel/ZWERPEL.HS" ] \
    && [ -f "$stage/opt/zwerpel/lib/games/zwerpel/zwerpel-window.so" ] \
    && [ -f "$stage/opt/zwerpel/share/man/man6/zwerpel.6" ]; then
    pass "cmake --install with DESTDIR and a prefix"
else
    fail "cmake --install with DESTDIR and a prefix" "$(tail -3 "$WORK/install.log" | tr '\n' '|')"
fi
if why=$(finds_module "$stage/opt/zwerpel/games/zwerpel"); then pass "the staged copy finds its window module in lib/games/zwerpel"
else fail "the staged copy finds its window module in lib/games/zwerpel" "$why"; fi
# The staged copy in a terminal: once its screen is open it fills the new
# data folder with the table it found (a start that cannot open its screen
# makes no folder at all).
start_shell HOME="$WORK/staged-home"
type_line "'$stage/opt/zwerpel/games/zwerpel' 2>'$WORK/staged.err'"
if eventually 5 cmp -s "$WORK/staged-home/.local/share/zwerpel/ZWERPEL.HS" "$ROOT/data/ZWERPEL.HS"; then
    pass "the staged copy finds the table in its own share/games/zwerpel"
else
    fail "the staged copy finds the table in its own share/games/zwerpel" "$(tr '\n' '|' <"$WORK/staged.err" 2>&1)"
fi
kill "$(zwerpel_pid)" 2>/dev/null
wait_game_end
tm kill-server 2>/dev/null
mkdir -p "$stage/opt/zwerpel/share/man/man6" && touch "$stage/opt/zwerpel/share/man/man6/other.6"
DESTDIR="$stage" "$ROOT/scripts/uninstall.sh" "$BUILD/install_manifest.txt" >/dev/null
left=$(cd "$stage" && find ./opt/zwerpel -mindepth 1 \( -type f -o -type d -name zwerpel \))
if [ "$left" = "./opt/zwerpel/share/man/man6/other.6" ]; then pass "uninstall.sh: ours gone, the rest left"
else fail "uninstall.sh: ours gone, the rest left" "$(tr '\n' ' ' <<<"$left")"; fi

# The player: nobody when this runs as root, else the user running it. The
# work folder becomes theirs; the unpacked package stays root's.
if [ "$(id -u)" = 0 ]; then
    AS=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
    chown -R nobody:nogroup "$WORK"
    chown -R root:root "$WORK/root"
else
    AS=()
fi
# The player's own tmux server, on the same socket, ended by the clean-up.
TMUX_AS=("${AS[@]}")
"${AS[@]}" mkdir "$WORK/home" "$WORK/anywhere" "$WORK/tools"
# Copied by the one running the test: the checkout may sit where the player
# cannot read (a clone under /root).
cp "$HERE/play_game.py" "$ROOT/drive/steer.py" "$ROOT/drive/screens.py" "$PROBE" "$WORK/tools/"
[ "$(id -u)" = 0 ] && chown -R nobody:nogroup "$WORK/tools"

out=$("${AS[@]}" env HOME="$WORK/home" "$WORK/root/usr/games/zwerpel" --version 2>&1)
if [ "$out" = "zwerpel $VERSION" ]; then pass "zwerpel --version as $("${AS[@]}" id -un)"
else fail "zwerpel --version as $("${AS[@]}" id -un)" "$out"; fi

start_shell HOME="$WORK/home" PATH="$WORK/root/usr/games:/usr/bin:/bin"
type_line "clear; echo USER=\$(id -un) AT=\$(command -v zwerpel)"
if wait_for_line "USER=$("${AS[@]}" id -un) AT=$WORK/root/usr/games/zwerpel" 5; then pass "the session: the player's shell finds zwerpel"
else fail "the session: the player's shell finds zwerpel"; fi

shows_both() { shows "$1" && shows "$2"; }
editor_ready() { shows "HOOGSTE SCORES" && hides "Druk op een toets" && cursor_shown; }
start_game "$WORK/anywhere"
if to_menu "installed"; then
    keys 3
    if eventually 3 table_ready "Kees Kronkel"; then pass "first start in an empty folder: the shipped table"
    else fail "first start in an empty folder: the shipped table"; fi
    keys Space
    wait_for "HOOFDMENU" 3 && keys 1
    if wait_for "Beurt" 5 && result=$("${AS[@]}" /usr/bin/python3 "$WORK/tools/play_game.py" "$WORK/tools/$(basename "$PROBE")" "$WORK/tmux.sock" e2e 50 300 2>&1); then
        pass "a whole game ($result)"
        keys Space
        if eventually 5 editor_ready; then
            pass "the score enters the table: the name editor"
            keys -l "Pakket Proef"
            keys Enter
            if eventually 5 shows_both "Pakket Proef" "Druk op een toets"; then pass "the table shows the name"
            else fail "the table shows the name"; fi
            keys Space
        else
            fail "the score enters the table: the name editor"
        fi
    else
        fail "a whole game" "${result:-}"
        keys Escape
    fi
    wait_for "HOOFDMENU" 5 && keys 9
fi
finish_game
if wait_exit && [ "$(exit_line)" = 0 ]; then pass "ends with 0 from the menu"; else fail "ends with 0 from the menu" "EXIT=$(exit_line)"; fi

table="$WORK/home/.local/share/zwerpel/ZWERPEL.HS"
if grep -q "Pakket Proef" "$table" 2>/dev/null && [ "$(stat -c %s "$table")" = 114 ] \
    && [ "$(stat -c %U "$table")" = "$("${AS[@]}" id -un)" ] && [ -z "$(ls -A "$WORK/anywhere")" ] \
    && cmp -s "$WORK/root/usr/share/games/zwerpel/ZWERPEL.HS" "$ROOT/data/ZWERPEL.HS"; then
    pass "the score kept in the player's ~/.local/share/zwerpel, nothing in the start folder or the package"
else
    fail "the score kept in the player's ~/.local/share/zwerpel" "$(ls -la "$(dirname "$table")" "$WORK/anywhere" 2>&1 | tr '\n' '|')"
fi

if [ "$(id -u)" = 0 ]; then
    rdpkg --purge zwerpel >"$WORK/dpkg.log" 2>&1
    status=$?
    (cd "$root" && find . | sort) >"$WORK/purged"
    # Outside dpkg's own database the tree is as before; inside it no
    # record of the package is left.
    if [ "$status" = 0 ] && diff <(grep -v '^./var/lib/dpkg/' "$WORK/before") <(grep -v '^./var/lib/dpkg/' "$WORK/purged") >"$WORK/diff" \
        && ! ls "$admin/info" | grep -q '^zwerpel[.:]' && ! dpkg-query --admindir="$admin" -W zwerpel >/dev/null 2>&1; then
        pass "purged: no file of the package left, dpkg knows it no more"
    else
        fail "purged: no file of the package left" "status $status; $(tail -3 "$WORK/dpkg.log" | tr '\n' '|') $(tr '\n' ' ' <"$WORK/diff")"
    fi
fi

summary package
