#!/usr/bin/env bash
# Fails when code goes round one of the program's single seams:
#  - only ClearTable() (core/state.cpp) empties the table.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
sources() { git ls-files -- '*.cpp' '*.hpp' 2>/dev/null || find . -name '*.cpp' -o -name '*.hpp'; }

# Lines outside `allowed` that match `pattern`, reported with `why`.
refuse() {
    local pattern=$1 allowed=$2 why=$3 hits
    hits=$(sources | grep -v -x -e "$allowed" | xargs grep -n -E -e "$pattern" || true)
    if [ -n "$hits" ]; then
        printf '%s\n' "$hits" | sed "s|\$|   <- $why|" >&2
        status=1
    fi
}

refuse 'PoiCount[[:space:]]*=[[:space:]]*0([^0-9.]|$)' core/state.cpp 'empty the table with ClearTable()'
refuse 'PoiTable\.clear\(\)' core/state.cpp 'empty the table with ClearTable()'

[ $status = 0 ] && echo "seams: the table is emptied in one place"
exit $status
