#!/usr/bin/env bash
# The converter's behaviour on record: runs waymarkshift-convert for every case of
# tests/golden/cases.txt and compares its exit status, standard output, standard
# error and every file it wrote, byte for byte, with what tests/golden/expected/
# holds for that case (expected/CASE/run.txt: the command, the status and both
# streams; expected/CASE/files/: what the run wrote into its out/ folder).
#
# Usage: golden.sh CONVERT FIXED_CLOCK_LIBRARY [CASE_PATTERN]
#   CASE_PATTERN (an extended regular expression) runs only the matching cases.
#   With WMS_GOLDEN_RECORD=1 the cases are recorded instead of checked: each runs
#   twice, must give the same bytes both times, and replaces its record (a full
#   record also removes the records of cases no longer listed). Use
#   scripts/record-golden.sh BUILD rather than calling this by hand.
#
# Each case runs in a folder of its own that holds only the links "examples" and
# "fixtures" (to examples/ and tests/fixtures/) and an empty "out", with the
# relative paths of the case, so the logs name the same paths in every checkout
# and build folder. The clock stands still at WMS_FIXED_TIME in UTC (through the
# preloaded library) and the locale is C.
set -uo pipefail
shopt -s nullglob

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 CONVERT FIXED_CLOCK_LIBRARY [CASE_PATTERN]" >&2
  exit 2
fi
convert=$(realpath "$1")
clock_library=$(realpath "$2")
pattern=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
source_root=$(cd "$here/../.." && pwd)
cases_file=$here/cases.txt
expected_root=$here/expected
record=${WMS_GOLDEN_RECORD:-0}

# 2024-02-29 23:59:58 UTC: a leap day, two seconds before the date turns.
fixed_time=1709251198

work=$(mktemp -d "${TMPDIR:-/tmp}/wms-golden.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

# The folder the cases run in: the two links, and out/ made afresh for each case.
place=$work/place
mkdir -p "$place"
ln -s "$source_root/examples" "$place/examples"
ln -s "$source_root/tests/fixtures" "$place/fixtures"
export TZ=UTC LC_ALL=C LANG=C LANGUAGE=
export WMS_FIXED_TIME=$fixed_time
# Under AddressSanitizer the clock library is loaded before the sanitizer's own.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0

# One stream in the record: its bytes, and a mark where the last line has no line end.
append_stream() {
  printf -- '--- %s\n' "$1"
  cat "$2"
  # read stops at a NUL byte, which only moves this mark; cat copies the bytes.
  local text=
  IFS= read -r -d '' text <"$2"
  if [ -n "$text" ] && [ "${text: -1}" != $'\n' ]; then
    printf '\n\\ no line end\n'
  fi
}

# Runs one case into the folder $3 (run.txt, and files/ with what it wrote).
run_case() {
  local name=$1 args=$2 into=$3
  local -a words
  read -r -a words <<<"$args"
  mkdir -p "$place/out" "$into"
  (cd "$place" && LD_PRELOAD=$clock_library${LD_PRELOAD:+:$LD_PRELOAD} \
    exec "$convert" "${words[@]}" </dev/null >"$work/stdout" 2>"$work/stderr")
  local status=$?
  {
    printf 'waymarkshift-convert %s\n' "$args"
    printf 'exit status %s\n' "$status"
    append_stream "standard output" "$work/stdout"
    append_stream "standard error" "$work/stderr"
  } >"$into/run.txt"
  # git keeps no empty folder, so a run that writes nothing has no files/ on either side.
  rmdir "$place/out" 2>/dev/null || mv "$place/out" "$into/files"
}

# Says what differs between the record $2 and this run $3 of case $1.
describe_difference() {
  local name=$1 wanted=$2 got=$3 file
  echo "FAIL $name: $(sed -n 1p "$got/run.txt")"
  while IFS= read -r file; do
    if [ ! -e "$got/$file" ]; then
      echo "  $file: recorded, but not written by this run"
    elif [ ! -e "$wanted/$file" ]; then
      echo "  $file: written by this run, but not recorded"
    elif ! cmp -s "$wanted/$file" "$got/$file"; then
      echo "  $file differs: $(cmp "$wanted/$file" "$got/$file" 2>&1 |
        sed -e "s|$wanted/$file|recorded|" -e "s|$got/$file|this run|" \
        -e 's|^cmp: ||' -e 's|^recorded this run differ: char|at byte|' -e 's|^recorded this run differ: byte|at byte|')"
      if grep -Iq . "$wanted/$file" 2>/dev/null || [ ! -s "$wanted/$file" ]; then
        diff -u --label "recorded $file" --label "this run $file" "$wanted/$file" "$got/$file" |
          head -n 40 | sed 's/^/    /'
      else
        cmp -l "$wanted/$file" "$got/$file" 2>&1 | head -n 10 |
          awk '{ if (NF == 3) printf "    byte %s: recorded %s, this run %s (octal)\n", $1, $2, $3; else print "    " $0 }'
      fi
    fi
  done < <( (cd "$wanted" && find . -type f; cd "$got" && find . -type f) | sed 's|^\./||' | sort -u)
}

declare -A listed=()
failures=0
count=0
while IFS= read -r line || [ -n "$line" ]; do
  case "$line" in '' | '#'*) continue ;; esac
  name=${line%%[[:space:]]*}
  args=${line#"$name"}
  args=${args#"${args%%[![:space:]]*}"}
  if [ -n "${listed[$name]:-}" ]; then
    echo "FAIL $name: listed twice in tests/golden/cases.txt"
    failures=$((failures + 1))
    continue
  fi
  listed[$name]=1
  if [ -n "$pattern" ] && ! [[ $name =~ $pattern ]]; then continue; fi
  count=$((count + 1))
  run_case "$name" "$args" "$work/got/$name"
  if [ "$record" = 1 ]; then
    run_case "$name" "$args" "$work/again/$name"
    if ! diff -r "$work/got/$name" "$work/again/$name" >/dev/null; then
      echo "NOT RECORDED $name: two runs gave different bytes"
      describe_difference "$name" "$work/got/$name" "$work/again/$name"
      failures=$((failures + 1))
      continue
    fi
    rm -rf "${expected_root:?}/$name"
    mkdir -p "$expected_root"
    cp -R "$work/got/$name" "$expected_root/$name"
  elif [ ! -f "$expected_root/$name/run.txt" ]; then
    echo "FAIL $name: no record in tests/golden/expected/$name (scripts/record-golden.sh BUILD records it)"
    failures=$((failures + 1))
  else
    if ! diff -r "$expected_root/$name" "$work/got/$name" >/dev/null 2>&1; then
      describe_difference "$name" "$expected_root/$name" "$work/got/$name"
      failures=$((failures + 1))
    fi
  fi
done <"$cases_file"

# With every case run, a record with no case is stale.
if [ -z "$pattern" ] && [ -d "$expected_root" ]; then
  for folder in "$expected_root"/*/; do
    name=$(basename "$folder")
    [ -n "${listed[$name]:-}" ] && continue
    if [ "$record" = 1 ]; then
      rm -rf "${expected_root:?}/$name"
    else
      echo "FAIL $name: recorded in tests/golden/expected/ but not listed in tests/golden/cases.txt"
      failures=$((failures + 1))
    fi
  done
fi

if [ "$count" = 0 ]; then
  echo "no case of tests/golden/cases.txt matches ${pattern:-anything}"
  exit 1
fi
verb=checked
[ "$record" = 1 ] && verb=recorded
if [ "$failures" -gt 0 ]; then
  if [ "$record" = 1 ]; then
    echo "$failures of $count cases could not be recorded"
  else
    echo "$failures of $count cases differ from their record (scripts/record-golden.sh BUILD records a change made on purpose)"
  fi
  exit 1
fi
echo "$count cases $verb"
