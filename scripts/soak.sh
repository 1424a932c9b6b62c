#!/bin/bash
# Long key-script runs of glintorb-headless under AddressSanitizer + UndefinedBehaviorSanitizer
# and under ThreadSanitizer: thousands of frames with every key, W toggles released from the
# timer thread while the loop waits on the flag, and zoom held to both ends with V and Space,
# in the VGA mode and in 1024 x 768, on a small and a large model, each frame drawn by four
# workers (SOAK_THREADS). Each run must end with status 0 and no sanitizer report.
#
#   scripts/soak.sh [ASAN_BUILD] [TSAN_BUILD] [FRAMES]
#       (defaults build-asan, build-tsan, 3000; a build folder that does not exist yet is
#       configured with its sanitizers; pass - to skip one)
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
ASAN_BUILD=${1:-build-asan}
TSAN_BUILD=${2:-build-tsan}
FRAMES=${3:-3000}
THREADS=${SOAK_THREADS:-4}   # workers drawing each frame: the pool's threads run under the sanitizers too

configure_and_build() {   # folder, configure preset; the output goes to soak-build.log there
    mkdir -p "$1"
    if [ ! -f "$1/CMakeCache.txt" ]; then
        cmake --preset "$2" -B "$1" >"$1/soak-build.log" 2>&1 || { tail -20 "$1/soak-build.log"; return 1; }
    fi
    cmake --build "$1" -j "$(nproc)" --target glintorb-headless default_envmap \
        >>"$1/soak-build.log" 2>&1 || { tail -20 "$1/soak-build.log"; return 1; }
}

# The key script for a run of N frames: the movement keys held in turns of 100 frames, V
# held for the first quarter (zoom out to the limit) and Space for the second (zoom in to
# its limit), the same again at the other end, W pressed every 250 frames and released
# 20 ms later (the loop waits on the flag meanwhile), and Escape after the last frame.
key_script() {
    local n=$1 k s="" keys=(left up right down left down up)
    for ((k = 1; k < n; k += 100)); do
        # Turns of different lengths, so that the camera ends far from where it started.
        local key=${keys[$(((k / 100) % 7))]} hold=$((30 + (k / 100) % 7 * 10))
        s+="$k:+$key,$((k + hold)):-$key,"
        # Opposite keys held together in every fifth turn.
        if (((k / 100) % 5 == 4)); then s+="$((k + 10)):+left,$((k + 10)):+right,$((k + 50)):-left,$((k + 50)):-right,"; fi
    done
    s+="1:+v,$((n / 4)):-v,$((n / 4)):+space,$((n / 2)):-space,"
    s+="$((n / 2 + 1)):+space,$((3 * n / 4)):-space,$((3 * n / 4)):+v,$((n - 10)):-v,"
    for ((k = 125; k < n; k += 250)); do s+="$k:+w,$k+20ms:-w,"; done
    s+="$n:+esc"
    echo "$s"
}

failed=0
soak_run() {   # build, label, menu key, frames, program arguments...
    local build=$1 label=$2 menu=$3 n=$4
    shift 4
    local dir="$build/soak/$label"
    rm -rf "$dir" && mkdir -p "$dir"
    cp "$ROOT/$build"/share/glintorb/env.map "$ROOT/$build"/share/glintorb/*.plg "$dir"/
    local start=$SECONDS
    (cd "$dir" && printf '%s  ' "$menu" |
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        timeout 900 "$ROOT/$build/bin/glintorb-headless" --threads "$THREADS" --ticks-per-frame 1 --keys "$(key_script "$n")" "$@" \
        >stdout.txt 2>stderr.txt)
    local status=$?
    if [ $status -ne 0 ] || grep -qE 'Sanitizer|runtime error' "$dir/stderr.txt" ||
        ! grep -q 'Rendering speed' "$dir/stdout.txt"; then
        echo "soak $label: FAILED (status $status); see $dir/stderr.txt"
        head -20 "$dir/stderr.txt"
        failed=1
    else
        echo "soak $label: ok, $n frames in $((SECONDS - start)) s; $(grep 'Distance' "$dir/stdout.txt")"
    fi
}

for pair in "$ASAN_BUILD:asan" "$TSAN_BUILD:tsan"; do
    IFS=: read -r build tag <<<"$pair"
    [ "$build" = - ] && continue
    configure_and_build "$build" "$tag" || { echo "soak: cannot build $build"; failed=1; continue; }
    soak_run "$build" "$tag-vga-knot" 1 "$FRAMES" knot.plg 3 2 20
    soak_run "$build" "$tag-vga-cube-big-steps" 1 "$FRAMES" cube.plg 1000 -725 -100000
    soak_run "$build" "$tag-1024-torus" 5 $((FRAMES / 3)) torus.plg 5 5 10
done
exit $failed
