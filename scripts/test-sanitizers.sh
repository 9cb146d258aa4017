#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer
# in a second build folder (build-asan/) and runs it; then the sessions-on-threads
# test under ThreadSanitizer (build-tsan/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${WMS_ASAN_BUILD_DIR:-build-asan}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DWMS_SANITIZE=ON "$@" >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure -j"$(nproc 2>/dev/null || echo 2)"

# Sessions on several threads at once, under ThreadSanitizer: only that test is
# built, in its own folder (ThreadSanitizer cannot be mixed with the others).
tsan=${WMS_TSAN_BUILD_DIR:-build-tsan}
cmake -S . -B "$tsan" -DCMAKE_BUILD_TYPE=Debug -DWMS_SANITIZE_THREAD=ON -DWMS_BUILD_GUI=OFF >/dev/null
cmake --build "$tsan" -j"$(nproc 2>/dev/null || echo 2)" --target wms_thread_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 "$tsan/bin/wms_thread_tests"
