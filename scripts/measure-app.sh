#!/usr/bin/env bash
# Measures how fast the application starts: a fresh process from exec to the first painted main
# window (best and median of several runs), then the in-process benchmarks of the start and of
# opening the find-trip dialog on a generated city of about 4,000 stops.
#
#   scripts/measure-app.sh [BUILD_FOLDER]     (default: build, a Release build with benchmarks)
#
# The start is measured on the offscreen platform and, when xvfb-run is there, on a real X
# display (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bench="$build/bin/bench_app"
cmake --build "$build" --target bench_app nalvo >/dev/null
runs=15

measure() {
  local times=()
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s%N)
    t1=$("$@" "$bench" --first-paint 2>/dev/null)
    times+=($(( (t1 - t0) / 1000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "best %.1f ms, median %.1f ms over %d runs\n", a[1]/1000, a[int((NR+1)/2)]/1000, NR}'
}

echo "== start to first painted main window, fresh process"
echo -n "offscreen: "
QT_QPA_PLATFORM=offscreen measure env
if command -v xvfb-run >/dev/null; then
  echo -n "X display (Xvfb): "
  # One X server for all runs, so its own start is not counted.
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$(declare -f measure); runs=$runs bench=$bench; QT_QPA_PLATFORM=xcb measure env"
fi

echo "== in-process benchmarks (offscreen)"
QT_QPA_PLATFORM=offscreen "$bench" --benchmark_min_time=0.5 2>/dev/null | grep -E '^(BM_|Benchmark|-)'
