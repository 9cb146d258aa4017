#!/usr/bin/env bash
# Runs every GoogleTest program of a build whole, in shuffled order: CTest runs
# each test in a process of its own, so only this shows a test that depends on
# what an earlier one left in the few process-wide values (the test clock, the
# program folder, the installed toolkit backend). A run's own state lives in the
# fresh Session each test gets, so one shuffled pass is enough.
# Usage: test-shuffled.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-${WMS_BUILD_DIR:-build}}
status=0
for program in "$build_dir"/bin/wms_*_tests; do
  case $(basename "$program") in wms_qt_*) continue ;; esac  # Qt Test, not GoogleTest
  echo "== $(basename "$program") --gtest_shuffle"
  if ! "$program" --gtest_shuffle --gtest_brief=1; then
    status=1
  fi
done
exit $status
