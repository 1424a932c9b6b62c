#!/bin/sh
# Benchmarks glintorb-import on a 250 000-triangle model on one core (simplification
# included) and writes bench/IMPORT.md: the pipeline alone, and whole binary STL and OBJ
# files imported as glintorb-import does, in its limited child. Run by `make bench` after bench.sh.
#
#   scripts/bench-import.sh BUILD
set -eu
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if ! cmake --build "$build" -j "$(nproc)" --target glintorb-import-bench >/dev/null 2>&1; then
    echo "bench-import: glintorb-import-bench is not built (needs assimp, meshoptimizer, Google Benchmark)"
    exit 0
fi
core=$(( $(nproc) - 1 ))
out=$(taskset -c "$core" "$build/bin/glintorb-import-bench" --benchmark_min_time=1 --benchmark_repetitions=3 \
      --benchmark_report_aggregates_only=true 2>/dev/null)
{
    echo "# Import benchmark"
    echo
    echo "Written by \`scripts/bench-import.sh\` (\`make bench\`): \`glintorb-import-bench\` pinned to one"
    echo "core, on a bumpy sphere of 250 000 triangles simplified to 15 000. BM_Pipeline/1 is the mesh"
    echo "pipeline alone (BM_Pipeline/0: plain simplification, without undoing folds); BM_ImportStl and"
    echo "BM_ImportObj import a whole file as glintorb-import does, read and simplified into the PLG text"
    echo "in its child process (whose time is not in CPU, which counts this process only)."
    echo
    echo "- Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
    echo "- Date: $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo
    echo '```'
    echo "$out" | grep -E '^(Benchmark|BM_|-)'
    echo '```'
} > bench/IMPORT.md
echo "wrote bench/IMPORT.md"
