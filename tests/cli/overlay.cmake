# End-to-end cases of the overlay (.ov2) reader and writer and the pushpin (.psp)
# reader, run on the small files in tests/fixtures.
set(WMS_BINARY_FIXTURES ${PROJECT_SOURCE_DIR}/tests/fixtures)
set(WMS_OVERLAY_OUT ${WMS_CLI_OUT}/overlay)

add_test(NAME cli.overlay.to_csv
  COMMAND ${WMS_CONVERT} ${WMS_BINARY_FIXTURES}/overlay/two_pubs.ov2 ${WMS_CLI_OUT}/two_pubs.csv)
set_tests_properties(cli.overlay.to_csv PROPERTIES PASS_REGULAR_EXPRESSION "2 POI entries written")

add_test(NAME cli.overlay.list COMMAND ${WMS_CONVERT} --list ${WMS_BINARY_FIXTURES}/overlay/mixed_records.ov2)
set_tests_properties(cli.overlay.list PROPERTIES
  PASS_REGULAR_EXPRESSION "1   1\\.50000   51\\.25000 [^\n]*\"Mill\" \"\"\n +2  -0\\.00500    0\\.00000 [^\n]*\"Inn\" \"\"\n$")

add_test(NAME cli.pushpins.list COMMAND ${WMS_CONVERT} --list ${WMS_BINARY_FIXTURES}/pushpins/two_pins.psp)
set_tests_properties(cli.pushpins.list PROPERTIES
  PASS_REGULAR_EXPRESSION "1  -0\\.12032   51\\.49745 [^\n]*\"Red Lion\" \"Pub\"\n +2  -0\\.14324   51\\.50891 [^\n]*\"bar!\"")

# Pins west of Greenwich, flagged 2 with their longitudes stored negative, stay
# west, and read back so from the overlay written from them.
wms_cli_case(pushpins.west_to_ov2 0
  ARGS ${WMS_BINARY_FIXTURES}/pushpins/tennessee.psp ${WMS_CLI_OUT}/tennessee.ov2
  LOG "\n6 POI entries written\n$" SETUP pushpins_west)
wms_cli_case(pushpins.west_read_back 0 REQUIRES pushpins_west
  ARGS --list ${WMS_CLI_OUT}/tennessee.ov2
  LOG "\n     1 -86\\.774[45][0-9]   36\\.16270 [^\n]*\"Riverfront Park\" \"\"\n(     [2-5] -[89][0-9]\\.[0-9]+   3[56]\\.[0-9]+ [^\n]*\n)+     6 -87\\.03530   35\\.61510 [^\n]*\"Duck River Bridge\" \"\"\n$")

# Writing an overlay read from an overlay gives the same bytes, and the symbol
# bitmap lands beside it. The output folder starts empty so that the bitmap is
# placed by this run.
add_test(NAME cli.overlay.clean COMMAND ${CMAKE_COMMAND} -E rm -rf ${WMS_OVERLAY_OUT})
add_test(NAME cli.overlay.make_folder COMMAND ${CMAKE_COMMAND} -E make_directory ${WMS_OVERLAY_OUT})
add_test(NAME cli.overlay.round_trip
  COMMAND ${WMS_CONVERT} ${WMS_BINARY_FIXTURES}/overlay/two_pubs.ov2 ${WMS_OVERLAY_OUT}/two_pubs.ov2)
add_test(NAME cli.overlay.round_trip_bytes
  COMMAND ${CMAKE_COMMAND} -E compare_files ${WMS_BINARY_FIXTURES}/overlay/two_pubs.ov2 ${WMS_OVERLAY_OUT}/two_pubs.ov2)
add_test(NAME cli.overlay.bitmap_placed
  COMMAND ${CMAKE_COMMAND} -E compare_files $<TARGET_FILE_DIR:waymarkshift-convert>/default_symbol.bmp
          ${WMS_OVERLAY_OUT}/two_pubs.bmp)
set_tests_properties(cli.overlay.clean PROPERTIES FIXTURES_SETUP overlay_clean)
set_tests_properties(cli.overlay.make_folder PROPERTIES FIXTURES_SETUP overlay_folder FIXTURES_REQUIRED overlay_clean)
set_tests_properties(cli.overlay.round_trip PROPERTIES
  FIXTURES_SETUP overlay_written FIXTURES_REQUIRED overlay_folder PASS_REGULAR_EXPRESSION "2 POI entries written")
set_tests_properties(cli.overlay.round_trip_bytes cli.overlay.bitmap_placed PROPERTIES FIXTURES_REQUIRED overlay_written)

# Damaged files: reported, and the run ends with the data error status before anything is saved.
add_test(NAME cli.overlay.cut_short
  COMMAND ${WMS_CONVERT} ${WMS_BINARY_FIXTURES}/overlay/cut_short.ov2 ${WMS_CLI_OUT}/cut_short.csv)
set_tests_properties(cli.overlay.cut_short PROPERTIES
  PASS_REGULAR_EXPRESSION "Data Error: File ends inside a record:\n[^\n]*cut_short\\.ov2\nThe record starting at byte offset 18")
add_test(NAME cli.overlay.unsupported_type
  COMMAND ${WMS_CONVERT} ${WMS_BINARY_FIXTURES}/overlay/unsupported_type.ov2 ${WMS_CLI_OUT}/unsupported_type.csv)
set_tests_properties(cli.overlay.unsupported_type PROPERTIES
  PASS_REGULAR_EXPRESSION "Pinrex Error: Unsupported record type: 7\nPlease inform the author")
add_test(NAME cli.overlay.cut_short_status
  COMMAND ${WMS_CONVERT} ${WMS_BINARY_FIXTURES}/overlay/cut_short.ov2 ${WMS_CLI_OUT}/cut_short.csv)
set_tests_properties(cli.overlay.cut_short_status PROPERTIES WILL_FAIL TRUE)
