#!/usr/bin/env bash
# The bash completion of waymarkshift-convert, run as bash runs it on Tab:
# COMP_WORDS and COMP_CWORD set, the function called, COMPREPLY checked.
#
#   test_completion.sh COMPLETION_SCRIPT
set -uo pipefail

script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/maps"
touch "$work/pubs.asc" "$work/LONDON.OV2" "$work/walk.wpt" "$work/notes.md" "$work/out.csv" \
      "$work/two words.mxf" "$work/pubs.asc.bak"
cd "$work" || exit 1
# shellcheck source=/dev/null
source "$script"

failures=0
# expect WANTED WORD...: completing the last WORD offers exactly WANTED (|-separated, sorted).
expect() {
    local wanted=$1
    shift
    COMP_WORDS=(waymarkshift-convert "$@")
    COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
    COMPREPLY=()
    _waymarkshift_convert
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd'|')
    if [ "$got" != "$wanted" ]; then
        echo "FAIL: ${COMP_WORDS[*]}<Tab>: got '$got', wanted '$wanted'"
        failures=$((failures + 1))
    fi
}

readable='LONDON.OV2|maps|out.csv|pubs.asc|two words.mxf|walk.wpt'
everything='LONDON.OV2|maps|notes.md|out.csv|pubs.asc|pubs.asc.bak|two words.mxf|walk.wpt'
symbols='Boat|Camp|Car|Deer|Dot|First\ Aid|Fish|Flag|Fuel|House|Skull'

# Options.
expect '--maptech-prefix|--maptech-symbol' --maptech-
expect '--garmin-altitude|--garmin-date|--garmin-prefix|--garmin-proximity|--garmin-symbol|--garmin-time' --garmin
expect '--list' --li
# The fixed values of --maptech-symbol, letter case ignored, in each way of giving them.
expect "$symbols" --maptech-symbol ''
expect 'First\ Aid|Fish|Flag|Fuel' --maptech-symbol f
expect 'First\ Aid' --maptech-symbol 'first'
expect "$symbols" --maptech-symbol =
expect 'Deer|Dot' --maptech-symbol = d
expect '--maptech-symbol=Camp|--maptech-symbol=Car' --maptech-symbol=ca
# A free value is not completed, and is not taken for a file name.
expect '' --garmin-prefix ''
expect "$readable" --garmin-prefix ABC ''
expect "$readable" --garmin-prefix = ABC ''
# The first file is an input: only readable extensions, any letter case, and folders.
expect "$readable" ''
expect 'pubs.asc' pu
expect "$readable" --asc-grid ''
# A later file may be the output: any name.
expect "$everything" pubs.asc ''
expect 'out.csv' pubs.asc o
# With --list every file is an input.
expect "$readable" --list pubs.asc ''
expect "$readable" pubs.asc --list ''
# After --, a word starting with a dash is a file name.
expect '' -- pubs.asc -x

if [ $failures = 0 ]; then
    echo "completion: every case passed"
    exit 0
fi
exit 1
