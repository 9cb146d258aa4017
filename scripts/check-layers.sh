#!/usr/bin/env bash
# Fails when a folder includes a header of a layer above it. Layers, lowest first;
# a file may include headers of its own layer and of any layer before it.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(toolkit core geo formats driver resources toolkit/dialogs ui ui/qt cli app)

rank_of() {  # rank of the layer that holds a project path, or -1 for none
    local path=$1 best=-1 i
    for i in "${!layers[@]}"; do
        case $path in "${layers[$i]}"/*) best=$i ;; esac  # the longest match wins: ui/qt after ui
    done
    echo "$best"
}

status=0
for i in "${!layers[@]}"; do
    folder=${layers[$i]}
    while IFS= read -r file; do
        [ "$(rank_of "$file")" = "$i" ] || continue  # ui/qt files are checked as ui/qt, not ui
        while IFS= read -r header; do
            rank=$(rank_of "$header")
            if [ "$rank" -gt "$i" ]; then
                echo "$file includes $header: ${layers[$rank]} is a layer above ${folder}" >&2
                status=1
            fi
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    done < <(find "$folder" -type f \( -name '*.cpp' -o -name '*.hpp' \) | sort)
done
# The command line drives the engine through its Session: it shows no dialog and
# runs no command of the desktop program.
while IFS= read -r line; do
    echo "$line: the command line must not use the dialogs or the desktop program" >&2
    status=1
done < <(grep -n -E '#[[:space:]]*include[[:space:]]*"(toolkit/dialogs|ui)/' cli/*.cpp cli/*.hpp || true)
[ $status = 0 ] && echo "layers: every include points to the same layer or one below"
exit $status
