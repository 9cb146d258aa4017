# End-to-end cases of the overlay (.ov2) reader and writer and the pushpin (.psp)
# reader, run on the small files in tests/fixtures.
set(overlay_fixtures ${WMS_FIXTURES}/overlay)
set(overlay_out ${WMS_CLI_OUT}/overlay)
file(MAKE_DIRECTORY ${overlay_out})

wms_cli_case(overlay.to_csv 0 ARGS ${overlay_fixtures}/two_pubs.ov2 ${overlay_out}/two_pubs.csv
  LOG "^Reading from \\.\\.\\. [^\n]*two_pubs\\.ov2\nOutput to \\.\\.\\. [^\n]*two_pubs\\.csv\n2 POI entries written\n$"
  OUTPUT ${overlay_out}/two_pubs.csv EXPECTED ${overlay_fixtures}/expected/two_pubs.csv)

# Records of other types between the POIs are skipped.
wms_cli_listing(mixed_listing mixed_records.ov2
  "     1   1.50000   51.25000                                  -9999 -0.10000E+01    -1 \"Mill\" \"\""
  "     2  -0.00500    0.00000                                  -9999 -0.10000E+01    -1 \"Inn\" \"\"")
wms_cli_case(overlay.list 0 ARGS --list ${overlay_fixtures}/mixed_records.ov2 LOG "${mixed_listing}")

# The second pin's name holds a byte outside ASCII (an e with an acute accent).
wms_cli_case(pushpins.list 0 ARGS --list ${WMS_FIXTURES}/pushpins/two_pins.psp
  LOG "${WMS_LIST_HEAD}     1  -0\\.12032   51\\.49745                                  -9999 -0\\.10000E\\+01    -1 \"Red Lion\" \"Pub\"\n     2  -0\\.14324   51\\.50891                                  -9999 -0\\.10000E\\+01    -1 \"Caf.\" \"bar!\"\n$")

# Writing an overlay read from an overlay gives the same bytes, and the symbol
# bitmap lands beside it (both are removed first, so this run places them).
wms_cli_case(overlay.round_trip 0 ARGS ${overlay_fixtures}/two_pubs.ov2 ${overlay_out}/two_pubs.ov2
  LOG "^Reading from [^\n]*\nOutput to \\.\\.\\. [^\n]*two_pubs\\.ov2\n2 POI entries written\n$"
  OUTPUT ${overlay_out}/two_pubs.ov2 EXPECTED ${overlay_fixtures}/two_pubs.ov2
  ALSO_WRITES ${overlay_out}/two_pubs.bmp ${WMS_SYMBOL_BITMAP})

# Damaged files: reported, and the run ends with the data error status before
# anything is saved.
wms_cli_case(overlay.cut_short 1 ARGS ${overlay_fixtures}/cut_short.ov2 ${overlay_out}/cut_short.ov2
  LOG "^Reading from \\.\\.\\. [^\n]*cut_short\\.ov2\n$"
  ERROR "^[^\n]*/cut_short\\.ov2:2: Data Error: File ends inside a record:\n[^\n]*cut_short\\.ov2\nThe record starting at byte offset 18 is cut short at byte offset 33 and is left out\\.\n$"
  OUTPUT ${overlay_out}/cut_short.ov2 NO_OUTPUT ALSO_WRITES ${overlay_out}/cut_short.bmp -)
wms_cli_case(overlay.unsupported_type 1 ARGS ${overlay_fixtures}/unsupported_type.ov2 ${overlay_out}/unsupported_type.csv
  LOG "^Reading from \\.\\.\\. [^\n]*unsupported_type\\.ov2\n$"
  ERROR "^[^\n]*/unsupported_type\\.ov2:2: Pinrex Error: Unsupported record type: 7\nPlease inform the author\n$"
  OUTPUT ${overlay_out}/unsupported_type.csv NO_OUTPUT)
