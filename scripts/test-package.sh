#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh), checks it with lintian,
# installs it with dpkg, runs the installed programs, checks the manual pages,
# the completion, the desktop entry and the AppStream metadata where they were
# installed, removes and purges the package and checks that nothing of it
# remains. Runs as root (CI does); installs the tools it needs.
set -euo pipefail
cd "$(dirname "$0")/.."
as_root=()
if [ "$(id -u)" != 0 ]; then as_root=(sudo); fi

deb=$(bash scripts/package.sh | tail -n 1)
package=waymarkshift
failures=0 passes=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; passes=$((passes + 1)); }

echo "== lintian $deb"
# Errors fail the test; warnings and the rest are listed.
lintian_status=0
lintian --display-info --fail-on error "$deb" || lintian_status=$?
[ $lintian_status = 0 ] && pass "lintian: no errors" || fail "lintian reports errors"

if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q installed; then
    echo "Removing the $package package left by an earlier run"
    "${as_root[@]}" dpkg -P "$package" >/dev/null
fi
work=$(mktemp -d)
cleanup() {
    # Whatever happened, leave the machine without the package.
    if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q installed; then
        "${as_root[@]}" dpkg -P "$package" >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

echo "== dpkg -i $deb"
"${as_root[@]}" dpkg -i "$deb"
dpkg-query -L "$package" | sort > "$work/files"
echo "The package holds:"
sed 's/^/  /' "$work/files"

echo "== the installed programs"
hash -r
[ "$(command -v waymarkshift-convert)" = /usr/bin/waymarkshift-convert ] &&
    pass "waymarkshift-convert is /usr/bin/waymarkshift-convert" || fail "waymarkshift-convert is not on PATH in /usr/bin"
version=$(/usr/bin/waymarkshift-convert --version) && [ -n "$version" ] &&
    pass "--version: $version" || fail "waymarkshift-convert --version"
if /usr/bin/waymarkshift-convert examples/pubs.asc "$work/pubs.ov2" >"$work/log" 2>&1 &&
   [ -s "$work/pubs.ov2" ] && [ -s "$work/pubs.bmp" ]; then
    pass "converted examples/pubs.asc to .ov2, with the symbol bitmap beside it"
else
    fail "conversion from /usr/bin"; cat "$work/log"
fi
# --list prints one line per entry, starting with its number.
read_back=$(/usr/bin/waymarkshift-convert --list "$work/pubs.ov2" | grep -cE '^ +[0-9]+ ' || true)
original=$(/usr/bin/waymarkshift-convert --list examples/pubs.asc | grep -cE '^ +[0-9]+ ' || true)
[ "$read_back" = "$original" ] && [ "$original" -gt 0 ] &&
    pass "the overlay reads back with all $original entries" || fail "read back $read_back of $original entries"
# The package's description names every format the installed converter knows.
described=$(dpkg-query -W -f='${Description}\n' "$package")
unnamed=$(/usr/bin/waymarkshift-convert --formats | awk '$2 != "-" { print $2 }' | sort -u |
    while read -r extension; do grep -qF "(.$extension)" <<<"$described" || echo ".$extension"; done)
[ -z "$unnamed" ] && pass "the package's description names every format" ||
    fail "the package's description does not name" $unnamed
if missing=$(ldd /usr/libexec/waymarkshift/waymarkshift | grep "not found"); then
    fail "the desktop program misses libraries: $missing"
else
    pass "every library of the desktop program is found"
fi

echo "== manual pages"
page=/usr/share/man/man1/waymarkshift-convert.1.gz
if [ -e "$page" ]; then
    [ "$(man -w waymarkshift-convert)" = "$page" ] && pass "man -w waymarkshift-convert: $page" ||
        fail "man -w waymarkshift-convert gives '$(man -w waymarkshift-convert 2>&1)'"
    [ "$(man -w waymarkshift)" = /usr/share/man/man1/waymarkshift.1.gz ] && pass "man -w waymarkshift" ||
        fail "man -w waymarkshift"
else
    # Debian's container images tell dpkg not to install manual pages.
    exclude=$(grep -rhs '^path-exclude.*/usr/share/man' /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/ || true)
    if [ -n "$exclude" ] && grep -qx "$page" "$work/files"; then
        echo "dpkg here excludes manual pages ($exclude): checking the pages inside the package"
        dpkg-deb -x "$deb" "$work/unpacked"
        man -w -l "$work/unpacked$page" >/dev/null &&
            MANWIDTH=80 man -l "$work/unpacked$page" 2>/dev/null | grep -q -- '--maptech-symbol' &&
            pass "the package's manual page reads with man" || fail "the package's manual page"
    else
        fail "$page was not installed"
    fi
fi

echo "== bash completion, desktop entry, AppStream metadata, icons"
completion=/usr/share/bash-completion/completions/waymarkshift-convert
if [ -f "$completion" ] && bash -c "source '$completion' && complete -p waymarkshift-convert" >/dev/null; then
    pass "bash completion installed and loads"
else
    fail "bash completion"
fi
desktop-file-validate /usr/share/applications/waymarkshift.desktop && pass "desktop-file-validate" ||
    fail "desktop-file-validate"
metainfo=$(ls /usr/share/metainfo/*.metainfo.xml 2>/dev/null | grep -i waymarkshift || true)
[ -n "$metainfo" ] && appstreamcli validate --no-net "$metainfo" && pass "appstreamcli validate $metainfo" ||
    fail "appstreamcli validate"
icons_ok=1
for size in 16 32 48 64 128 256; do
    icon=/usr/share/icons/hicolor/${size}x${size}/apps/waymarkshift.png
    [ -f "$icon" ] || { fail "no $icon"; icons_ok=0; continue; }
    # Width and height are the big-endian words at bytes 16 and 20 of a PNG.
    read -r width height < <(od -An -tu1 -j16 -N8 "$icon" |
        awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
    [ "$width" = "$size" ] && [ "$height" = "$size" ] || { fail "$icon is ${width}x$height"; icons_ok=0; }
done
[ -f /usr/share/icons/hicolor/scalable/apps/waymarkshift.svg ] || { fail "no scalable icon"; icons_ok=0; }
[ $icons_ok = 1 ] && pass "icons at 16, 32, 48, 64, 128 and 256 pixels and as SVG"

echo "== dpkg -r, dpkg -P"
"${as_root[@]}" dpkg -r "$package" >/dev/null
# The package has no configuration files, so removing it takes everything; purge
# whatever dpkg may still keep.
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -qv 'not-installed'; then
    "${as_root[@]}" dpkg -P "$package" >/dev/null
fi
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -qv 'not-installed'; then
    fail "dpkg still knows $package: $(dpkg-query -W -f='${Status}' "$package")"
fi
left=0
while IFS= read -r path; do
    if [ -L "$path" ] || [ -f "$path" ]; then
        fail "$path is still there"; left=1
    elif [ -d "$path" ] && [ -z "$(ls -A "$path")" ] && ! dpkg-query -S "$path" >/dev/null 2>&1; then
        fail "the empty folder $path is still there"; left=1
    fi
done < "$work/files"
if ls /var/lib/dpkg/info/"$package".* >/dev/null 2>&1; then fail "dpkg's records of $package remain"; left=1; fi
[ $left = 0 ] && pass "nothing of the package remains"

echo "package: $passes passed, $failures failed"
[ $failures = 0 ]
