#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh -DWMS_BUILD_TESTS=ON
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${WMS_BUILD_DIR:-build}" --output-on-failure -j"$(nproc 2>/dev/null || echo 2)"
