#!/bin/sh
# Runs every benchmark against the build in $1 (default build-bench) and
# prints one table. The terminal figures come from the real zwerpel in a
# pseudo-terminal; python3-pyte rebuilds its screen, so Debian's own python
# runs the harness.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build-bench}" && pwd)
shift || true
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Every part runs whatever the others gave; a part that misses a target (or
# fails) makes the whole run fail, after all the tables are printed.
status=0
echo "Headless simulation (Google Benchmark)..."
"$build/bench/sim_bench" --benchmark_out="$out/sim.json" --benchmark_out_format=json || status=1
echo "Demos flat out (Google Benchmark)..."
"$build/bench/demo_bench" --benchmark_out="$out/demo.json" --benchmark_out_format=json || status=1
echo "Terminal, pacing, start-up, memory and tones (about three minutes)..."
/usr/bin/python3 "$here/bench.py" "$build" --sim-json "$out/sim.json" --demo-json "$out/demo.json" "$@" || status=1
echo "zwerpel-server: replays, GET latency under 200 clients, memory (about a minute)..."
"$build/bench/server_bench" "$build/zwerpel-server" || status=1
echo "Window under Xvfb at scale x2 (about a minute)..."
/usr/bin/python3 "$here/window_bench.py" "$build" || status=1
if [ -f "${ZWERPEL_SITE:-}/index.html" ]; then
  echo "Browser build: sizes, first frame, Chromium's CPU (about a minute)..."
  # The earlier page (ZWERPEL_PREVIOUS_PAGE names its commit), for the rows
  # that compare against it in the same run.
  previous=$build/previous-page
  if "$here/previous_site.sh" "$previous" ${ZWERPEL_PREVIOUS_PAGE:+"$ZWERPEL_PREVIOUS_PAGE"}; then
    node "$here/web_bench.js" "$ZWERPEL_SITE" "$previous/site" "$previous/src" || status=1
  else
    node "$here/web_bench.js" "$ZWERPEL_SITE" || status=1
  fi
fi
[ "$status" = 0 ] || echo "run_bench.sh: a target was missed or a part failed (see above)" >&2
exit "$status"
