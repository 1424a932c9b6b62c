#!/bin/sh
# Runs the viewer headless on a bundled model: mode 1, the camera turning under held keys,
# then Escape; saves screenshots and says where.
set -eu
build=$(cd "${1:-build}" && pwd)
model=${2:-cube}
cd "$(dirname "$0")/../data"
shots="$build/demo"
mkdir -p "$shots"
printf '1 ' | "$build/glintorb-headless" \
    --keys "0:+right,0:+up,60:-up,100:+w,100+50ms:-w,160:+w,160+50ms:-w,240:+esc" \
    --shot "1:$shots/frame-001.png" --shot "60:$shots/frame-060.png" \
    --shot "130:$shots/frame-130-wire.png" --shot "239:$shots/frame-239.png" \
    -- "$model"
echo
echo "Screenshots of the demo are in $shots/"
