#!/usr/bin/env bash
# Fails when code goes round one of the program's single seams:
#  - only PoiTable::clear() (core/state.cpp) empties the table;
#  - below the user interface, failures leave through the run's Reporter
#    (core/reporter.hpp): nothing there shows a box, and nothing but the
#    Reporter asks the run to stop;
#  - trimming, blank tests and ASCII case live in toolkit/text.hpp, and the
#    10-wide coordinate form in core/number_format.hpp.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
sources() { git ls-files -- '*.cpp' '*.hpp' 2>/dev/null || find . -name '*.cpp' -o -name '*.hpp'; }

# Lines that match `pattern` in files matching `where` (a regular expression of
# paths) other than `allowed`, reported with `why`.
refuse() {
    local pattern=$1 allowed=$2 why=$3 where=${4:-.} hits
    hits=$(sources | grep -E -e "$where" | grep -v -x -e "$allowed" | xargs -r grep -n -E -e "$pattern" || true)
    if [ -n "$hits" ]; then
        printf '%s\n' "$hits" | sed "s|\$|   <- $why|" >&2
        status=1
    fi
}

refuse 'setPoiCount\(0\)' core/state.cpp 'empty the table with PoiTable::clear()' '^(core|geo|formats|driver|cli)/'
refuse 'stop_[[:space:]]*=[[:space:]]*true' core/failure.cpp 'report it with Reporter::ReportFailure()' \
    '^(toolkit|core|geo|formats|driver|cli)/'
refuse 'ShowMessageBox|toolkit/dialogs/' '' 'report through the run'"'"'s Reporter, never a box' \
    '^(core|geo|formats|driver|cli)/'
refuse "find_(first|last)_not_of\\(' '\\)" toolkit/text.hpp 'trim with Trim/TrimLeft/TrimRight/IsBlank (toolkit/text.hpp)' \
    '^(toolkit|core|geo|formats|driver|resources|ui|cli|app)/'
refuse "(c|ch|byte) [-+] '[aA]' \\+ '[aA]'" toolkit/text.hpp 'fold case with AsciiLower/AsciiUpper (toolkit/text.hpp)' \
    '^(toolkit|core|geo|formats|driver|resources|ui|cli|app)/'
refuse 'FormatFixed\([^,]*, 10, 5\)' core/number_format.hpp 'write a coordinate with FormatDegrees()' \
    '^(toolkit|core|geo|formats|driver|resources|ui|cli|app)/'

[ $status = 0 ] && echo "seams: the table is emptied in one place, failures take one path, text helpers have one home"
exit $status
