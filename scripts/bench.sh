#!/usr/bin/env bash
# Builds and runs every benchmark in build folder BUILD and writes bench/RESULTS.md: the
# micro-benchmarks (glintorb-bench), the whole program's throughput through glintorb-headless
# for every bundled model, mode and view, the comparison renderer (glintorb-osmesa), and the
# targets as ratios measured in this one run.
#
#   scripts/bench.sh BUILD            (make bench BUILD=...)
# BENCH_QUICK=1 runs shorter measurements, for trying the script out; its figures are rough.
set -euo pipefail

BUILD=${1:-build}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake --preset release -B "$BUILD"
fi
targets="glintorb-headless glintorb-bench default_envmap"
if grep -q '^OSMESA_FOUND:INTERNAL=1' "$BUILD/CMakeCache.txt"; then
  targets="$targets glintorb-osmesa"
fi
# shellcheck disable=SC2086
cmake --build "$BUILD" -j "$(nproc)" --target $targets

exec python3 "$ROOT/scripts/bench.py" "$ROOT" "$BUILD"
