#!/usr/bin/env bash
# Fails when the engine's libraries hold writable global data beyond the short
# list below. A run's table, settings, file names, failure record and log live
# in its Session and are passed by hand; what is left here is process-wide by
# nature, each entry with its reason. A new global therefore fails this check
# until it moves into the Session (or the object that owns it) or is listed
# here with why it must be shared.
#
# It also fails when any of the names that once held a run's state shows up as
# writable data again.
#
#   scripts/check-globals.sh BUILD_FOLDER
set -euo pipefail
build=${1:?usage: check-globals.sh BUILD_FOLDER}

known=(
    'g_backend'                  # the toolkit backend the desktop's main routine installs (dialogs layer)
    'g_resources'                # the resources the desktop's main routine installs
    'g_arguments'                # the command arguments a main routine records, read-only afterwards
    'g_programFileForTesting'    # a test's program path, set and cleared by that test
    'g_held' 'g_heldNames' 'g_heldLock'  # temporary files of saves under way: the signal handler removes them
    'g_fixedMoment'              # the test clock, set by a test before it starts any run
    'g_trace'                    # the trace file (debug.txt): opened once at start-up, off unless TraceFlags says
    'TraceFlags'                 # the trace switch, set before start-up
    'ProgramFolder'              # the folder of the program file, set once by a main routine before any run
    'Converters(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&)::converters'
                                 # iconv descriptors of the code page last used, one set per thread (thread_local)
    'ProgramResources()::resources'    # the program's resources, built once
    'NewCreationTime()::lastGiven'     # the last creation time given to a .gpi file: no two files of a process share one
    'DefaultSuffixOf(QString const&)::pattern'  # a regular expression compiled once
    'NetCdfLock()::lock'         # netCDF allows one thread at a time: base map loads take turns
    'Zip()::functions'           # libzip's functions, looked up once on first use (the converter's deferred loading)
    'ActiveJson()::getter' 'ActiveJson()::unavailable' 'ActiveJson()::fallback'
                                 # simdjson's entry, looked up once on first use, and its stand-in when it cannot be opened
    'MaptechSymbolTable'         # a constant table (its pointers are relocated, so nm shows it as data)
    'HtmlText::endTag()::kBlockTags'  # a constant table
    'DateText[abi:cxx11](tm const&)::kMonths'  # a constant table
    'MapView::staticMetaObject'  # Qt's constant description of the map widget (relocated pointers)
    'PoiTableModel::staticMetaObject'  # the same for the table's model, its view, the table panel and
    'PoiTableView::staticMetaObject'   # the Tools dialogs
    'TablePanel::staticMetaObject'
    'ToolDialog::staticMetaObject'
)

# Names that held a run's state before the Session: none may come back.
forbidden=(PoiTable PoiCount AscCoordMode GarminOptions MaptechOptions InputFileName OutputFileName
           QuitRequested CoordinateSlots DataAltered OverlayIndex TextCodePage MessageLog ExtensionCode
           ChangedTextEntries WriterChanges)

libraries=()
for folder in toolkit core geo formats formats/deferred driver resources ui ui/qt cli; do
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
    for f in "${forbidden[@]}"; do
        if [ "$f" = "$short" ]; then
            echo "check-globals: $symbol holds a run's state as a global: it belongs to the Session" >&2
            status=1
        fi
    done
    listed=false
    for k in "${known[@]}"; do
        [ "$k" = "$short" ] && listed=true && break
    done
    $listed && continue
    echo "check-globals: $symbol is writable global data" >&2
    echo "  move it into the Session (or the object that owns it), or list it in $0 with why it is shared" >&2
    status=1
done < <(nm -C --defined-only "${libraries[@]}" 2>/dev/null |
    awk '$2 ~ /^[BbDdVv]$/ { $1 = ""; $2 = ""; sub(/^  /, ""); print }' |
    grep -E '^wms::' |
    grep -v -E '^(typeinfo|vtable|guard variable|TLS init|TLS wrapper)' |
    grep -v -E '(^|::)k[A-Z][A-Za-z0-9]*$' |
    sort -u)

[ $status = 0 ] && echo "check-globals: the engine holds no writable global beyond the ${#known[@]} listed with their reasons"
exit $status
