#!/bin/sh
# Builds the browser page of an earlier commit, for the benchmark to measure
# beside the page of the tree (bench/web_bench.js), in the same run:
#   bench/previous_site.sh OUT [COMMIT]
# writes OUT/src (that commit's files) and OUT/site (its site, as make web
# builds it). COMMIT defaults to the page before the first frame came ahead
# of the kept scores. Prints nothing but errors; exits 1 when the commit is
# not in the clone (a shallow one) or its build fails.
set -eu
out=$1
commit=${2:-49ad255}
here=$(cd "$(dirname "$0")/.." && pwd)
if ! git -C "$here" cat-file -e "$commit^{commit}" 2>/dev/null; then
  echo "previous_site.sh: commit $commit is not in this clone" >&2
  exit 1
fi
stamp="$out/commit"
if [ -f "$out/site/index.html" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$(git -C "$here" rev-parse "$commit")" ]; then
  exit 0
fi
rm -rf "$out"
mkdir -p "$out/src"
git -C "$here" archive "$commit" | tar -x -C "$out/src"
emcmake cmake -S "$out/src" -B "$out/build" -DCMAKE_BUILD_TYPE=Release >"$out/build.log" 2>&1 \
  && cmake --build "$out/build" -j "${JOBS:-4}" >>"$out/build.log" 2>&1 \
  || { tail -n 20 "$out/build.log" >&2; echo "previous_site.sh: the build of $commit failed" >&2; exit 1; }
cp -r "$out/build/site" "$out/site"
git -C "$here" rev-parse "$commit" >"$stamp"
