#!/usr/bin/env bash
# Makes the inputs of the whole-conversion benchmarks in FOLDER: ENTRIES pubs over
# Great Britain as MapSource text (bench/make_pois.py), and the same pubs as
# .ov2, .mxf, .asc, GPX, KML, CSV, GeoJSON and KMZ written from it by CONVERTER, beside a file
# "entries" that holds the count.
# Usage: bench/make_inputs.sh CONVERTER FOLDER ENTRIES
set -euo pipefail
convert=$1 folder=$2 entries=$3
python3 "$(dirname "$0")/make_pois.py" "$entries" "$folder/pois.txt"
echo "$entries" >"$folder/entries"
for e in ov2 mxf asc gpx kml csv geojson kmz; do
  "$convert" --max-entries "$((entries > 10000 ? entries : 10000))" "$folder/pois.txt" "$folder/pois.$e" >/dev/null
done
