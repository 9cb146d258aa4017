#!/usr/bin/env bash
# Records the golden test's cases again (tests/golden/expected/) from the converter
# of the build folder BUILD (configured with -DWMS_BUILD_TESTS=ON), after a change of
# behaviour made on purpose or a change of tests/golden/cases.txt; review the
# difference with git before committing it. Usage: scripts/record-golden.sh BUILD [CASE_PATTERN]
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 BUILD [CASE_PATTERN]" >&2
  exit 2
fi
build=$(realpath "$1")
cd "$(dirname "$0")/.."
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target waymarkshift-convert wms_fixed_clock
WMS_GOLDEN_RECORD=1 bash tests/golden/golden.sh "$build/bin/waymarkshift-convert" \
  "$build/tests/libwms_fixed_clock.so" ${2:+"$2"}
