#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Lays out the tree that `make deb` hands to dpkg-buildpackage: a copy of this
# source tree (without .git and the build folders) in DEST/zwerpel-VERSION,
# since dpkg-buildpackage writes its results into the folder above the tree
# it builds. The maintainer of debian/control and of the changelog's latest
# entry becomes the one who builds, as Debian's own tools take it: DEBFULLNAME
# with DEBEMAIL, or DEBEMAIL as "Name <address>"; without them the tree's
# placeholder stays, which names nobody. Prints the copy's folder.
#   deb-tree.sh DEST
set -eu
dest=${1:?gebruik: deb-tree.sh DOEL}
top=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n '1s/^zwerpel (\([^)]*\)).*/\1/p' "$top/debian/changelog")
tree="$dest/zwerpel-$version"
rm -rf "$tree"
mkdir -p "$tree"
tar -C "$top" --exclude=./.git --exclude=./build --exclude='./build-*' --exclude='__pycache__' \
  --exclude='*.swp' -cf - . | tar -C "$tree" -xf -

maintainer=""
if [ -n "${DEBFULLNAME:-}" ] && [ -n "${DEBEMAIL:-}" ]; then
  maintainer="$DEBFULLNAME <$DEBEMAIL>"
else
  case ${DEBEMAIL:-} in *?" <"?*@?*">") maintainer=$DEBEMAIL ;; esac
fi
if [ -n "$maintainer" ]; then
  quoted=$(printf '%s' "$maintainer" | sed 's/[\\|&]/\\&/g')
  sed -i "s|^Maintainer: .*|Maintainer: $quoted|" "$tree/debian/control"
  sed -i "0,/^ -- .*>  /s|^ -- .*>  | -- $quoted  |" "$tree/debian/changelog"
fi
echo "$tree"
