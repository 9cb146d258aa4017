# End-to-end cases of the table's limit (--max-entries), indexed overlays
# (--ov2-index) and the answers given before any parsing (--version).
set(WMS_LARGE_OUT ${WMS_CLI_OUT}/large)
file(MAKE_DIRECTORY ${WMS_LARGE_OUT})

wms_cli_case(large.version_alone 0 ARGS --version LOG "^Waymarkshift version [^\n]+\n$")

# A limit below the file's ten entries: the box names it, exit 1, nothing saved.
wms_cli_refused(large.limit_named 1 ${WMS_EXAMPLES}/pubs.asc ARGS --max-entries 4 OUTPUT ${WMS_LARGE_OUT}/four.ov2
  ERROR "^[^\n]*pubs\\.asc:7: Storage limit: Too many POI entries in file\\.\nMaximum is     4\n$")
wms_cli_case(large.limit_out_of_range 2 ARGS --max-entries 0 ${WMS_EXAMPLES}/pubs.asc ${WMS_LARGE_OUT}/zero.ov2
  ERROR "--max-entries must be a whole number from 1 to 10000000"
  OUTPUT ${WMS_LARGE_OUT}/zero.ov2 NO_OUTPUT)

# An indexed overlay of the pubs, with the largest limit (which costs no memory
# until entries are read).
wms_cli_case(large.indexed 0 ARGS --max-entries 10000000 --ov2-index ${WMS_EXAMPLES}/pubs.asc
  ${WMS_LARGE_OUT}/pubs_indexed.ov2
  LOG "\n10 POI entries written\n$" OUTPUT ${WMS_LARGE_OUT}/pubs_indexed.ov2)

# Speed cameras as a device's overlay holds them, among them positions that
# single precision cannot give back (east of 128 degrees): read and written
# again, the file is unchanged; indexed, and the indexed file indexed again, the
# same bytes (the input's index is dropped on reading and only the new one is
# written); and without the option the original file comes back (twelve entries
# make one group, which keeps the table's order).
set(WMS_CAMERAS ${WMS_FIXTURES}/overlay/cameras.ov2)
wms_cli_case(large.cameras_again 0 ARGS ${WMS_CAMERAS} ${WMS_LARGE_OUT}/cameras_again.ov2
  LOG "\n12 POI entries written\n$" OUTPUT ${WMS_LARGE_OUT}/cameras_again.ov2 EXPECTED ${WMS_CAMERAS})
wms_cli_case(large.cameras_indexed 0 ARGS --ov2-index ${WMS_CAMERAS} ${WMS_LARGE_OUT}/cameras_indexed.ov2
  LOG "\n12 POI entries written\n$" OUTPUT ${WMS_LARGE_OUT}/cameras_indexed.ov2 SETUP large_cameras_indexed)
wms_cli_case(large.cameras_reindexed 0
  ARGS --ov2-index ${WMS_LARGE_OUT}/cameras_indexed.ov2 ${WMS_LARGE_OUT}/cameras_reindexed.ov2
  LOG "\n12 POI entries written\n$"
  OUTPUT ${WMS_LARGE_OUT}/cameras_reindexed.ov2 EXPECTED ${WMS_LARGE_OUT}/cameras_indexed.ov2
  REQUIRES large_cameras_indexed)
wms_cli_case(large.cameras_unindexed 0 ARGS ${WMS_LARGE_OUT}/cameras_indexed.ov2 ${WMS_LARGE_OUT}/cameras_plain.ov2
  LOG "\n12 POI entries written\n$"
  OUTPUT ${WMS_LARGE_OUT}/cameras_plain.ov2 EXPECTED ${WMS_CAMERAS} REQUIRES large_cameras_indexed)
