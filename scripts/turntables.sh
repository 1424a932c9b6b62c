#!/bin/sh
# A turntable GIF of every bundled model: scripts/turntables.sh BUILD [OUT] writes
# OUT/MODEL.gif (OUT defaults to BUILD/turntables) with the build's glintorb-turntable.
set -eu
build=${1:-build}
out=${2:-$build/turntables}
mkdir -p "$out"
for model in "$build"/share/glintorb/*.plg; do
    name=$(basename "$model" .plg)
    "$build/bin/glintorb-turntable" "$model" "$out/$name.gif" --size 320
    echo "$out/$name.gif"
done
