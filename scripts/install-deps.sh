#!/usr/bin/env bash
# Installs the Debian packages Waymarkshift needs to build, test and run.
# Installs only what is missing; runs apt-get as root (or through sudo).
set -euo pipefail

packages=(
  build-essential cmake pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libexpat1-dev
  libsimdjson-dev libzip-dev  # GeoJSON parsing; KMZ archives
  gpsbabel gdal-bin unzip  # peers in tests: GPSBabel and ogr2ogr read and write; unzip tests our archives
  qt6-base-dev libgl1-mesa-dev
  libnetcdf-dev gmt-gshhg-low  # the map's base map: shorelines read through netCDF
  xvfb xauth
  man-db desktop-file-utils appstream  # checks of the manual pages, desktop entry and metadata
)
if [ "${WMS_WITH_FUZZ:-0}" = 1 ]; then packages+=(clang libclang-rt-14-dev); fi
# The GeoJSON benchmark sets the codec beside the other JSON libraries Debian offers.
if [ "${WMS_WITH_BENCH:-0}" = 1 ]; then packages+=(rapidjson-dev nlohmann-json3-dev); fi
# Making the Debian package (dpkg-shlibdeps; file, which CPack runs on each file)
# and checking it (scripts/test-package.sh).
if [ "${WMS_WITH_PACKAGING:-0}" = 1 ]; then
  packages+=(dpkg-dev file lintian)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" != 0 ]; then as_root=(sudo); fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
