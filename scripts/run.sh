#!/bin/sh
# Runs the viewer in a window when a display can show one, else the headless demo.
set -eu
build=$(cd "${1:-build}" && pwd)
model=${2:-knot}
# A model file of the caller's (any format: the front end imports it) keeps its place when the
# viewer runs in the share folder.
case $model in
    /*) ;;
    *) [ -f "$model" ] && model="$(cd "$(dirname "$model")" && pwd)/$(basename "$model")" ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
if [ -x "$build/bin/glintorb" ] && "$build/bin/glintorb" --check-display 2>/dev/null; then
    cd "$build/share/glintorb"
    exec "$build/bin/glintorb" "$model"
fi
echo "No display can show the window here: running the headless demo instead."
echo "(To see the window without a display: cd build/share/glintorb && xvfb-run -a ../../bin/glintorb $model)"
exec "$here/demo.sh" "$build" "$model"
