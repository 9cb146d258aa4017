#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite through CTest, then runs each
# GoogleTest program whole, in shuffled order and twice, so that a test that
# leaves state behind for the next one fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh -DWMS_BUILD_TESTS=ON
export QT_QPA_PLATFORM=offscreen
build_dir=${WMS_BUILD_DIR:-build}
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc 2>/dev/null || echo 2)"
bash scripts/test-shuffled.sh "$build_dir"
