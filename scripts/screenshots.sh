#!/bin/sh
# Makes the pictures of the desktop program in docs/: starts the program under
# a virtual X display (Xvfb), opens an example file, saves it, and opens the
# Garmin and Maptech option dialogs, saving a picture of each window.
#
#   scripts/screenshots.sh [BUILD_FOLDER]      (default: build)
#
# Needs xvfb (xvfb-run) and a configured build with the desktop program. When
# the openbox window manager is installed the pictures show window frames.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
cmake --build "$build" -j2 --target waymarkshift-screenshots

# A folder of the same name every time, since the log in the picture shows it.
work=${TMPDIR:-/tmp}/waymarkshift-screenshots
rm -rf "$work"
mkdir -p "$work/maps"
chmod 700 "$work"
trap 'rm -rf "$work"' EXIT
cp "$here/examples/pubs.asc" "$work/maps/pubs.asc"

cat > "$work/session.sh" <<SESSION
#!/bin/sh
if command -v openbox >/dev/null 2>&1; then
    openbox --config-file /dev/null >/dev/null 2>&1 &
    sleep 1
fi
exec "$build/bin/waymarkshift-screenshots" "$here/docs" "$work/maps/pubs.asc" "$work/maps/pubs.csv"
SESSION
chmod +x "$work/session.sh"

mkdir -p "$here/docs"
# A fixed, plain desktop so that the pictures come out the same every time.
env -u QT_QPA_PLATFORM -u QT_STYLE_OVERRIDE QT_QPA_PLATFORMTHEME= XDG_RUNTIME_DIR="$work" \
    xvfb-run -a -s "-screen 0 1280x900x24" "$work/session.sh"
