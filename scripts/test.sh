#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite through CTest, then runs each
# GoogleTest program whole, in shuffled order, so that a test that leaves
# process-wide state behind for the next one fails.
# Usage: scripts/test.sh [BUILD_TYPE]: the project's RelWithDebInfo in build/ by
# default; another CMake build type (Release, Debug) in build-<type>/, so that
# results that hang on the optimisation level show.
set -euo pipefail
cd "$(dirname "$0")/.."
build_type=${1:-RelWithDebInfo}
default_dir=build
[ "$build_type" = RelWithDebInfo ] || default_dir=build-$(printf '%s' "$build_type" | tr '[:upper:]' '[:lower:]')
build_dir=${WMS_BUILD_DIR:-$default_dir}
bash scripts/install-deps.sh
WMS_BUILD_DIR=$build_dir bash scripts/build.sh -DWMS_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE="$build_type"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc 2>/dev/null || echo 2)"
bash scripts/test-shuffled.sh "$build_dir"
