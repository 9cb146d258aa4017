#!/usr/bin/env bash
# The example program of the engine's library converts each example file into
# GPX and KML with the bytes, log and exit status of the converter itself.
#   library_example.sh EXAMPLE CONVERTER EXAMPLES_FOLDER
set -euo pipefail
example=$1 convert=$2 examples=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for input in "$examples"/*.*; do
    for extension in gpx kml; do
        name=$(basename "$input").$extension
        set +e
        (cd "$work" && "$example" "$input" "lib-$name" > lib.log 2>&1); lib=$?
        (cd "$work" && "$convert" "$input" "cli-$name" > cli.log 2>&1); cli=$?
        set -e
        sed -i "s/lib-$name/OUT/" "$work/lib.log"; sed -i "s/cli-$name/OUT/" "$work/cli.log"
        if [ "$lib" != "$cli" ] || ! cmp -s "$work/lib-$name" "$work/cli-$name" || ! cmp -s "$work/lib.log" "$work/cli.log"; then
            echo "library example differs from the converter on $(basename "$input") -> .$extension (status $lib vs $cli)" >&2
            diff "$work/lib.log" "$work/cli.log" >&2 || true
            status=1
        fi
    done
done
[ $status = 0 ] && echo "library example: every example converted as the converter converts it"
exit $status
