#!/bin/sh
# Runs the viewer in a window when there is a display, else the headless demo.
set -eu
build=$(cd "${1:-build}" && pwd)
model=${2:-knot}
here=$(cd "$(dirname "$0")" && pwd)
if [ -x "$build/glintorb" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    cd "$here/../data"
    exec "$build/glintorb" "$model"
fi
echo "No display found (or no window front end built): running the headless demo instead."
exec "$here/demo.sh" "$build" "$model"
