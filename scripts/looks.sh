#!/bin/sh
# The knot under every bundled look, side by side: scripts/looks.sh BUILD [OUT] writes OUT
# (default docs/looks.png) from the build's glintorb-thumbnailer, one picture a look in the
# order glintorb-mkenv --list-looks gives, each labelled with its name (ImageMagick's montage).
set -eu
build=${1:-build}
out=${2:-docs/looks.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pictures=""
for look in $("$build/bin/glintorb-mkenv" --list-looks | cut -d' ' -f1); do
    "$build/bin/glintorb-thumbnailer" --map "$look" -s 200 "$build/share/glintorb/knot.plg" "$work/$look.png"
    pictures="$pictures $work/$look.png"
done
# shellcheck disable=SC2086 # the pictures' names hold no spaces: the folder is mktemp's
montage -label '%t' $pictures -tile 4x -geometry +6+6 -background white "$out"
echo "$out"
