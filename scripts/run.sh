#!/usr/bin/env bash
# Sets up, builds and runs Waymarkshift: the desktop program where a display is
# available, otherwise a conversion of the bundled examples into every output format.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh

bin=${WMS_BUILD_DIR:-build}/bin
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$bin/waymarkshift" ]; then
  exec "$bin/waymarkshift"
fi

out=${WMS_OUT_DIR:-out}
mkdir -p "$out"
echo "No display: converting the bundled examples into $out/ with waymarkshift-convert"
# Every format the program writes, as its format table lists them.
mapfile -t writers < <("$bin/waymarkshift-convert" --formats | awk '$1 == "write" && $2 != "-" && !seen[$2]++ { print $2 }')
status=0
for input in examples/*.*; do  # the example files (examples/library is a program)
  stem=$(basename "${input%.*}")
  ext=${input##*.}
  for format in "${writers[@]}"; do
    [ "$format" = "$ext" ] && continue
    echo "== $input -> $out/$stem.$format"
    "$bin/waymarkshift-convert" "$input" "$out/$stem.$format" || status=$?
  done
done
echo "== $out/pubs-grid.asc (OSGB grid references)"
"$bin/waymarkshift-convert" --asc-grid examples/pubs.asc "$out/pubs-grid.asc" || status=$?
exit $status
