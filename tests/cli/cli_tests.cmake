# End-to-end cases of waymarkshift-convert, run on the bundled examples and on
# small files made here. Every case goes through wms_cli_case (cli_case.cmake).
set(WMS_CONVERT $<TARGET_FILE:waymarkshift-convert>)
set(WMS_SYMBOL_BITMAP $<TARGET_FILE_DIR:waymarkshift-convert>/default_symbol.bmp)
set(WMS_EXAMPLES ${PROJECT_SOURCE_DIR}/examples)
set(WMS_CLI_OUT ${CMAKE_CURRENT_BINARY_DIR}/cli-out)
set(WMS_FIXTURES ${PROJECT_SOURCE_DIR}/tests/fixtures)
file(MAKE_DIRECTORY ${WMS_CLI_OUT})
include(${CMAKE_CURRENT_LIST_DIR}/cli_case.cmake)

set(usage_hint "\nRun with --help for usage\\.\n$")

wms_cli_case(help 0 ARGS --help
  LOG "^Converts files of points of interest[^\n]*\nUsage: waymarkshift-convert .*\n  --formats .*--asc-grid .*--garmin-prefix .*--maptech-symbol .*\nFormats read \\(NAME, extensions, description\\):\n  tomtom-asc  \\.asc  TomTom Text \\(\\*\\.asc\\)\n.*\n  geojson  \\.geojson \\.json  GeoJSON [^\n]*\n  garmin-gpi  \\.gpi  Garmin custom POIs [^\n]*\nFormats written:\n  tomtom-ov2  \\.ov2 .*\nExit status:\n  0  done\n.*  2  usage error.*\n  3  an input could not be read[^\n]*\n.*  4  saved, but something was changed on the way.*$")
wms_cli_case(version 0 ARGS --version LOG "^Waymarkshift version 1\\.00\n$")
# The format table for scripts: readers, then writers, one extension a line with the format's name.
wms_cli_case(formats 0 ARGS --formats
  LOG "^read asc tomtom-asc TomTom Text \\(\\*\\.asc\\)\n(read [a-z0-9]+ [a-z0-9-]+ [^\n]+\n)+write ov2 tomtom-ov2 TomTom Overlay \\(\\*\\.ov2\\)\n(write (-|[a-z0-9]+) [a-z0-9-]+ [^\n]+\n)+$")

# The failing exit statuses: 2 for usage, checked before anything is read or
# written; 3 for a file that cannot be read or written.
wms_cli_case(no_arguments 2 ERROR "^waymarkshift-convert: files is required${usage_hint}")
wms_cli_case(unknown_output_extension 2 ARGS ${WMS_EXAMPLES}/pubs.asc ${WMS_CLI_OUT}/pubs.xyz
  ERROR "^waymarkshift-convert: no writer for the extension \"xyz\" of [^\n]*pubs\\.xyz \\(--output-format chooses one\\)${usage_hint}"
  OUTPUT ${WMS_CLI_OUT}/pubs.xyz NO_OUTPUT)
wms_cli_refused(missing_input 3 ${WMS_CLI_OUT}/no-such-file.asc OUTPUT ${WMS_CLI_OUT}/from-missing.csv
  ERROR "^File Error: Cannot open [^\n]*no-such-file\\.asc\nNo such file or directory\n$")
wms_cli_case(output_folder_missing 3 ARGS ${WMS_EXAMPLES}/pubs.asc ${WMS_CLI_OUT}/no-such-folder/pubs.csv
  LOG "^Reading from [^\n]*\nOutput to \\.\\.\\. [^\n]*pubs\\.csv\n$"
  ERROR "^File Error: Cannot create [^\n]*no-such-folder/pubs\\.csv\nNo such file or directory\n$"
  OUTPUT ${WMS_CLI_OUT}/no-such-folder/pubs.csv NO_OUTPUT)

# Each format adds its own end-to-end cases in tests/cli/<format>.cmake.
file(GLOB WMS_CLI_CASE_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cli/*.cmake)
list(REMOVE_ITEM WMS_CLI_CASE_FILES ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_tests.cmake
  ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli_case.cmake)
foreach(case_file IN LISTS WMS_CLI_CASE_FILES)
  include(${case_file})
endforeach()
