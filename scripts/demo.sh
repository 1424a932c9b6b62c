#!/bin/sh
# Runs the viewer headless on a bundled model in 640x480: it zooms out, turns under held
# keys, shows the wireframe for a while, then ends with Escape. Saves screenshots and says where.
set -eu
build=$(cd "${1:-build}" && pwd)
model=${2:-knot}
map=${3:-}   # a --map value (made absolute by the caller when it is a file), or none
cd "$build/share/glintorb"
shots="$build/demo"
mkdir -p "$shots"
set --
if [ -n "$map" ]; then set -- --map "$map"; fi
printf '3 ' | "$build/bin/glintorb-headless" "$@" \
    --keys "0:+v,0:+right,30:-v,60:+up,90:-up,150:+w,150+50ms:-w,210:+w,210+50ms:-w,300:+esc" \
    --shot "1:$shots/frame-001.png" --shot "100:$shots/frame-100.png" \
    --shot "180:$shots/frame-180-wireframe.png" --shot "299:$shots/frame-299.png" \
    -- "$model"
echo
echo "Screenshots of the demo are in $shots/"
