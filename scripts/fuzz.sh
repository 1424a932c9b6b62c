#!/bin/bash
# Builds the libFuzzer targets in build-fuzz (clang, ASan + UBSan) and runs each one for the
# given number of seconds, starting from its seed corpus in tests/fixtures/fuzz/<target>.
# Fails when any target finds a crash, a hang or a broken check; the input is kept in
# build-fuzz/fuzz-artifacts/<target>/ (copy it into tests/fixtures/fuzz/crashes/<target>/ and it
# becomes a regression case of tests/hostile).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     (default 60 seconds, every target)
#
# Environment: FUZZ_JOBS targets run at once (default: all, up to the cores);
# FUZZ_NO_BUILD=1 skips the build; FUZZ_BUILD the build folder (default build-fuzz).
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
SECONDS_EACH=${1:-60}
shift || true
BUILD=${FUZZ_BUILD:-build-fuzz}
ALL_TARGETS=(plg envmap_read rdc_decompress rdc_roundtrip filler line frame)
# The import's targets, where its libraries are installed.
if pkg-config --exists assimp 2>/dev/null && [ -f /usr/include/meshoptimizer.h ]; then
    ALL_TARGETS+=(import_plg import_mesh)
fi
TARGETS=("$@")
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=("${ALL_TARGETS[@]}")

# Longest input each target takes: a few KB of model, a whole env.map, one 64 KB block.
max_len() {
    case $1 in
        plg) echo 4096 ;;
        envmap_read) echo 80000 ;;
        rdc_decompress) echo 20000 ;;
        rdc_roundtrip) echo 65535 ;;
        filler) echo 64 ;;
        line) echo 32 ;;
        frame) echo 512 ;;
        import_plg) echo 4096 ;;
        import_mesh) echo 2048 ;;
    esac
}

if [ "${FUZZ_NO_BUILD:-0}" != 1 ]; then
    # Only the fuzz targets are built; the window front end stays configured (as everywhere
    # else) because the tests' folder list expects it.
    mkdir -p "$BUILD"
    cmake --preset fuzz -B "$BUILD" >"$BUILD/fuzz-build.log" 2>&1 &&
    cmake --build "$BUILD" -j "$(nproc)" --target "${TARGETS[@]/#/fuzz_}" >>"$BUILD/fuzz-build.log" 2>&1 ||
        { tail -30 "$BUILD/fuzz-build.log"; echo "fuzz: the build failed"; exit 1; }
fi

JOBS=${FUZZ_JOBS:-$(nproc)}
LOGS="$BUILD/fuzz-logs"
mkdir -p "$LOGS"

run_target() {
    local t=$1
    local corpus="$BUILD/fuzz-corpus/$t" artifacts="$BUILD/fuzz-artifacts/$t/"
    mkdir -p "$corpus" "$artifacts"
    # New inputs go into the build's corpus; the committed seeds are read, never written.
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$BUILD/bin/fuzz_$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
        -max_len="$(max_len "$t")" -print_final_stats=1 -artifact_prefix="$artifacts" \
        "$corpus" "$ROOT/tests/fixtures/fuzz/$t" $(ls -d "$ROOT/tests/fixtures/fuzz/crashes/$t" 2>/dev/null) \
        >"$LOGS/$t.log" 2>&1
    local status=$?
    local runs
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$LOGS/$t.log" | grep -o '[0-9]*$')
    local cov
    cov=$(grep -o 'cov: [0-9]*' "$LOGS/$t.log" | tail -1)
    if [ $status -eq 0 ]; then
        echo "fuzz $t: ok, ${runs:-?} executions, ${cov:-cov: ?} edges"
    else
        echo "fuzz $t: FAILED (status $status), see $LOGS/$t.log; input in $artifacts"
        grep -m3 -E 'ERROR|fuzz check failed|runtime error|Test unit written' "$LOGS/$t.log"
    fi
    return $status
}

pids=()
names=()
failed=0
for t in "${TARGETS[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do sleep 1; done
    run_target "$t" &
    pids+=($!)
    names+=("$t")
done
for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || failed=1
done
exit $failed
