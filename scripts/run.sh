#!/bin/sh
# Runs the viewer in a window when a display can show one, else the headless demo.
set -eu
build=$(cd "${1:-build}" && pwd)
model=${2:-knot}
map=${3:-}
# A model file of the caller's (any format: the front end imports it) and a map file of the
# caller's (--map: an env.map or a picture; else a look's name) keep their place when the
# viewer runs in the share folder.
absolute() {
    case $1 in
        /*) echo "$1" ;;
        *) if [ -f "$1" ]; then echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; else echo "$1"; fi ;;
    esac
}
model=$(absolute "$model")
map=$(absolute "$map")
here=$(cd "$(dirname "$0")" && pwd)
if [ -x "$build/bin/glintorb" ] && "$build/bin/glintorb" --check-display 2>/dev/null; then
    cd "$build/share/glintorb"
    if [ -n "$map" ]; then exec "$build/bin/glintorb" --map "$map" "$model"; fi
    exec "$build/bin/glintorb" "$model"
fi
echo "No display can show the window here: running the headless demo instead."
echo "(To see the window without a display: cd build/share/glintorb && xvfb-run -a ../../bin/glintorb $model)"
exec "$here/demo.sh" "$build" "$model" "$map"
