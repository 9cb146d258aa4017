#!/usr/bin/env bash
# Checks one file made for installation; exits 77 (skipped) when the tool that
# checks it is not installed.
#
#   check.sh man-page PAGE CONVERTER   groff reads PAGE without a warning, and PAGE
#                                      shows every option and format CONVERTER has
#   check.sh package-description FILE CONVERTER
#                                      FILE (the Debian package's description)
#                                      lists every format CONVERTER reads or writes
#   check.sh desktop-entry FILE        desktop-file-validate
#   check.sh metainfo FILE             appstreamcli validate
set -euo pipefail

need() {
    command -v "$1" >/dev/null || { echo "skipped: $1 is not installed"; exit 77; }
}

case $1 in
man-page)
    page=$2 converter=$3
    need man
    # What lintian runs on every manual page: any output is a warning.
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
        echo "groff warns about $page:"; echo "$warnings"; exit 1
    fi
    shown=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | col -bx)
    status=0
    if [ "$(basename "$page")" = waymarkshift-convert.1 ]; then
        # Every option of the program, and each fixed value of an option.
        while IFS=$'\t' read -r kind names value_name description default values; do
            [ "$kind" = option ] || continue
            for name in ${names//,/ } ${values//|/ }; do
                grep -qF -- "$name" <<<"$shown" || { echo "$page does not show $name"; status=1; }
            done
        done < <("$converter" --help-data)
        grep -q "^EXIT STATUS" <<<"$shown" || { echo "$page has no EXIT STATUS"; status=1; }
    fi
    # Every format, in both pages.
    while IFS=$'\t' read -r kind extension description; do
        case $kind in read | write) ;; *) continue ;; esac
        grep -qE "^ +.*\\.$extension +(yes|no) +(yes|no) *\$" <<<"$shown" ||
            { echo "$page has no row for .$extension"; status=1; }
    done < <("$converter" --help-data)
    [ $status = 0 ] && echo "$page: no groff warnings; every option and format shown"
    exit $status
    ;;
package-description)
    file=$2 converter=$3
    status=0
    while IFS=$'\t' read -r kind extension description; do
        case $kind in read) use='read( and written)?' ;; write) use='(read and )?written' ;; *) continue ;; esac
        grep -qE "^ - .* \(\\.$extension\): $use\$" "$file" ||
            { echo "$file does not say that .$extension is $kind"; status=1; }
    done < <("$converter" --help-data)
    [ $status = 0 ] && echo "$file: every format named"
    exit $status
    ;;
desktop-entry)
    need desktop-file-validate
    desktop-file-validate "$2"
    echo "$2: valid"
    ;;
metainfo)
    need appstreamcli
    appstreamcli validate --no-net --pedantic "$2"
    ;;
*)
    echo "unknown check $1" >&2
    exit 2
    ;;
esac
