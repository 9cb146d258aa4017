#!/usr/bin/env bash
# Fails when the engine's libraries hold a writable global that the one reset
# may have missed. Every global of namespace wms must either be compared by the
# reset test (named in tests/program_state_text.cpp) or be listed below with
# what it is and what restores it. A new global therefore fails this check until
# it joins the reset and the reset test, or is listed here with its reason.
#
#   scripts/check-globals.sh BUILD_FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: check-globals.sh BUILD_FOLDER}
state_text=$here/tests/program_state_text.cpp

# Writable data that is not program state a run leaves behind, or that the
# reset restores through a routine the reset test compares by its effect.
known=(
    'g_backend'                  # the toolkit backend a main routine installs
    'g_resources'                # the resources a main routine installs
    'g_arguments'                # the command arguments a main routine records
    'g_programFileForTesting'    # a test's program path, set and cleared by that test
    'g_held' 'g_heldNames'       # temporary files of a save under way (removed on a signal)
    'g_fixedMoment'              # the test clock: reset by SetClockForTesting (compared as "clock real")
    'g_listener'                 # the message-log listener: reset by SetMessageLogListener
    'g_reading'                  # the reader's input place, ends with its InputFile
    'g_recorded'                 # the recorded failure: reset by ClearRecordedFailure
    'g_trace'                    # the trace file: closed by CloseTraceLog
    'Converters()::converters'   # open iconv descriptors, reopened when the code page changes
    'CodePageIsUtf8()::checked' 'CodePageIsUtf8()::utf8'  # a cache keyed by the code page
    'ProgramResources()::resources'    # the program's resources, built once
    'DefaultSuffixOf(QString const&)::pattern'  # a regular expression compiled once
    'MaptechSymbolTable'         # a constant table (its pointers are relocated, so nm shows it as data)
    'HtmlText::endTag()::kBlockTags'  # a constant table
    'DateText[abi:cxx11](tm const&)::kMonths'  # a constant table
    'MapView::staticMetaObject'  # Qt's constant description of the map widget (relocated pointers)
)

libraries=()
for folder in toolkit core geo formats driver resources ui ui/qt cli; do
    for lib in "$build/$folder"/libwms_*.a; do
        [ -f "$lib" ] && libraries+=("$lib")
    done
done
if [ ${#libraries[@]} -eq 0 ]; then
    echo "check-globals: no libraries under $build (build first)" >&2
    exit 2
fi

status=0
while IFS= read -r symbol; do
    name=${symbol#wms::}
    name=${name#(anonymous namespace)::}
    case $name in
        *::*) short=$name ;;                 # a static inside a function or class
        *) short=${name%%[*} ;;              # a global, without an ABI tag
    esac
    listed=false
    for k in "${known[@]}"; do
        [ "$k" = "$short" ] && listed=true && break
    done
    $listed && continue
    if [[ $short != *::* ]] && grep -q -w -- "$short" "$state_text"; then
        continue
    fi
    echo "check-globals: $symbol is writable program data that the reset test does not compare" >&2
    echo "  add it to ResetProgramState() and tests/program_state_text.cpp, or list it in $0 with why" >&2
    status=1
done < <(nm -C --defined-only "${libraries[@]}" 2>/dev/null |
    awk '$2 ~ /^[BbDd]$/ { $1 = ""; $2 = ""; sub(/^  /, ""); print }' |
    grep -E '^wms::' |
    grep -v -E '^(typeinfo|vtable|guard variable)' |
    grep -v -E '(^|::)k[A-Z][A-Za-z0-9]*$' |
    sort -u)

[ $status = 0 ] && echo "check-globals: every writable global is compared by the reset test or listed with its reason"
exit $status
