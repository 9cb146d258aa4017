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
  "    1    1.50000   51.25000                                  -9999 -0.10000E+01    -1 \"Mill\" \"\" \"mixed_records\" \"\""
  "    2   -0.00500    0.00000                                  -9999 -0.10000E+01    -1 \"Inn\" \"\" \"mixed_records\" \"\"")
wms_cli_case(overlay.list 0 ARGS --list ${overlay_fixtures}/mixed_records.ov2 LOG "${mixed_listing}")

# The second pin's name holds a byte outside ASCII (an e with an acute accent).
wms_cli_case(pushpins.list 0 ARGS --list ${WMS_FIXTURES}/pushpins/two_pins.psp
  LOG "${WMS_LIST_HEAD}    1   -0\\.12032   51\\.49745                                  -9999 -0\\.10000E\\+01    -1 \"Red Lion\" \"Pub\" \"two_pins\" \"\"\n    2   -0\\.14324   51\\.50891                                  -9999 -0\\.10000E\\+01    -1 \"Caf.\" \"bar!\" \"two_pins\" \"\"\n$")

# Pins west of Greenwich, flagged 2 with their longitudes stored negative, stay
# west, and read back so from the overlay written from them.
wms_cli_case(pushpins.west_to_ov2 0
  ARGS ${WMS_FIXTURES}/pushpins/tennessee.psp ${WMS_CLI_OUT}/tennessee.ov2
  LOG "\n6 POI entries written\n$" SETUP pushpins_west)
wms_cli_case(pushpins.west_read_back 0 REQUIRES pushpins_west
  ARGS --list ${WMS_CLI_OUT}/tennessee.ov2
  LOG "\n    1  -86\\.774[45][0-9]   36\\.16270 [^\n]*\"Riverfront Park\" \"\" \"tennessee\" \"\"\n(    [2-5]  -[89][0-9]\\.[0-9]+   3[56]\\.[0-9]+ [^\n]*\n)+    6  -87\\.03530   35\\.61510 [^\n]*\"Duck River Bridge\" \"\" \"tennessee\" \"\"\n$")

# Writing an overlay read from an overlay gives the same bytes, and the symbol
# bitmap lands beside it (both are removed first, so this run places them).
wms_cli_case(overlay.round_trip 0 ARGS ${overlay_fixtures}/two_pubs.ov2 ${overlay_out}/two_pubs.ov2
  LOG "^Reading from [^\n]*\nOutput to \\.\\.\\. [^\n]*two_pubs\\.ov2\n2 POI entries written\n$"
  OUTPUT ${overlay_out}/two_pubs.ov2 EXPECTED ${overlay_fixtures}/two_pubs.ov2
  ALSO_WRITES ${overlay_out}/two_pubs.bmp ${WMS_SYMBOL_BITMAP})

# Damaged files: reported, and the run ends with the data error status before
# anything is saved.
wms_cli_refused(overlay.cut_short 1 ${overlay_fixtures}/cut_short.ov2
  OUTPUT ${overlay_out}/cut_short.ov2 ALSO_WRITES ${overlay_out}/cut_short.bmp -
  ERROR "^[^\n]*/cut_short\\.ov2:2: Data Error: File ends inside a record:\n[^\n]*cut_short\\.ov2\nThe record starting at byte offset 18 is cut short at byte offset 33 and is left out\\.\n$")
wms_cli_refused(overlay.unsupported_type 1 ${overlay_fixtures}/unsupported_type.ov2
  OUTPUT ${overlay_out}/unsupported_type.csv
  ERROR "^[^\n]*/unsupported_type\\.ov2:2: Pinrex Error: Unsupported record type: 7\nPlease inform the author\n$")
