#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Removes what one `cmake --install` put in place, from its install manifest,
# under DESTDIR when that is set as it was for the install; then the folders
# of this program (named zwerpel) once they are empty. Shared folders stay.
# A player's own table (${XDG_DATA_HOME:-~/.local/share}/zwerpel/ZWERPEL.HS)
# is never removed, even when an older install's manifest lists it (the table
# was once installed to PREFIX/share/zwerpel, which is that file for the
# prefix ~/.local).
#   uninstall.sh build/install_manifest.txt
set -eu
manifest=${1:?gebruik: uninstall.sh INSTALL_MANIFEST}
[ -f "$manifest" ] || { echo "uninstall.sh: niets te verwijderen: $manifest ontbreekt" >&2; exit 1; }
destdir=${DESTDIR:-}
case ${XDG_DATA_HOME:-} in
  /*) scores="$XDG_DATA_HOME/zwerpel/ZWERPEL.HS" ;;
  *) scores="${HOME:-/nonexistent}/.local/share/zwerpel/ZWERPEL.HS" ;;
esac
count=0
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  if [ "$destdir$file" -ef "$scores" ]; then
    echo "$destdir$file blijft staan: het bevat uw scores" >&2
    continue
  fi
  rm -f -- "$destdir$file"
  count=$((count + 1))
done <"$manifest"
sed 's|/[^/]*$||' "$manifest" | sort -ru | grep '/zwerpel$' | while IFS= read -r folder; do
  [ ! -d "$destdir$folder" ] || rmdir --ignore-fail-on-non-empty -- "$destdir$folder"
done
echo "De $count bestanden uit $manifest zijn verwijderd${destdir:+ (onder $destdir)}"
