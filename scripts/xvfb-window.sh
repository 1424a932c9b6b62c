#!/bin/sh
# Runs the window front end on a virtual X server and steers it as a user would: mode 1, the
# camera turning under a held key and under a mouse drag, the wheel's zoom, the wireframe,
# F12 screenshots, then Escape. Shows that the
# window works on a machine without a display. Needs xvfb (xvfb-run) and xdotool.
set -eu
build=$(cd "${1:-build}" && pwd)
model=${2:-knot}
if [ "${GLINTORB_IN_XVFB:-}" != 1 ]; then
    GLINTORB_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build" "$model"
fi
shots="$build/window-demo"
mkdir -p "$shots"
rm -f "$shots"/glintorb-*.png
cp "$build/share/glintorb/env.map" "$build/share/glintorb/$model.plg" "$shots/"
cd "$shots"
fifo=$(mktemp -u)
mkfifo "$fifo"
"$build/bin/glintorb" "$model" <"$fifo" &
viewer=$!
exec 3>"$fifo"
rm -f "$fifo"
printf '1 ' >&3
# By class: xdotool's search by name skips titles in UTF-8 (the menu's "1–5").
window=$(timeout 30 xdotool search --sync --onlyvisible --classname '^glintorb$' | head -n 1)
hold() { xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"; }
sleep 0.5
title=$(xdotool getwindowname "$window")
hold F12 0.1
hold Right 1
hold F12 0.1
xdotool mousemove --window "$window" 300 200 mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do xdotool mousemove_relative -- 0 8; sleep 0.03; done
xdotool mouseup 1 click 4 click 4 click 4
sleep 0.3
hold F12 0.1
hold w 0.1
sleep 0.3
hold F12 0.1
hold Escape 0.1
exec 3>&-
wait "$viewer"
echo
echo "Screenshots of the window \"$title\" are in $shots/"
