#!/usr/bin/env bash
# Builds the Debian package of Waymarkshift: configures and builds in a folder of
# its own (build-package/, or $WMS_PACKAGE_BUILD_DIR) without the tests, with
# Debian's hardening flags and the converter linked against the shared
# libraries, and runs CPack. Prints the path of the .deb as its last line.
#
#   bash scripts/package.sh [more cmake options]
set -euo pipefail
cd "$(dirname "$0")/.."
WMS_WITH_PACKAGING=1 bash scripts/install-deps.sh

build=${WMS_PACKAGE_BUILD_DIR:-build-package}
# The flags Debian builds its own packages with, all hardening on: stack
# protector, fortified functions, position-independent executables, read-only
# relocations, immediate binding.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
      -DWMS_BUILD_TESTS=OFF -DWMS_BUILD_GUI=ON -DWMS_STATIC_CONVERT=OFF \
      -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/*.deb)
echo "Built $deb:"
dpkg-deb --field "$deb" | sed "s/^/  /"
echo "$deb"
